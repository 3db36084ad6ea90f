// The ground floor of the host file system: an owned descriptor, an entry's
// status and identity, and what the old calls make of a status (its packed
// time, its attributes), and reading a folder's names.
#pragma once

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/os2.h"

namespace hostfs {

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// The status of an entry and, for a link, of its target (a dangling link
// stands for a file). False when the entry is gone.
bool statusOf(int folder, const char* hostName, struct stat& own, struct stat& kind, bool& link);

// Nanoseconds of CLOCK_MONOTONIC.
long long monotonicNow();
// The time of day (CLOCK_REALTIME), as the file times are kept.
timespec realtimeNow();

// Whether two statuses are of the same entry.
inline bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An entry's identity on the host (its device and inode), as a key of maps.
struct EntryIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const EntryIdentity&) const = default;
};
struct EntryIdentityHash {
    size_t operator()(const EntryIdentity& id) const {
        return std::hash<uint64_t>()(uint64_t(id.device) * 0x9E3779B97F4A7C15ull ^ uint64_t(id.inode));
    }
};
inline EntryIdentity identityOf(const struct stat& status) {
    return EntryIdentity{status.st_dev, status.st_ino};
}

// What file systems have answered once (whether they make unnamed files,
// share extents, free a deleted file on its last close), by device or by a
// pair of devices, so that they are not asked again for every file. Only the
// program's thread uses them. Beyond CAPACITY answers, a new one is not kept.
class DeviceAnswers {
public:
    static constexpr size_t CAPACITY = 64;
    // The answer kept for the device (or the pair), if any.
    const bool* find(dev_t device, dev_t second = 0) const;
    void keep(dev_t device, dev_t second, bool answer);

private:
    struct Answer {
        dev_t device;
        dev_t second;
        bool answer;
    };
    std::vector<Answer> answers_;
};

// What the file systems have answered so far, kept for the run and
// forgotten with the drive table (hostfsConfigure).
struct FileSystemAnswers {
    DeviceAnswers unnamedFiles;      // by device: false where unnamed files fail
    DeviceAnswers extentSharing;     // by source and target device: false where sharing fails
    DeviceAnswers freedOnLastClose;  // by device: whether a deleted file is freed on its last close
};
FileSystemAnswers& fileSystemAnswers();

// Packs a host time into the old date and time, in local time, clamped to the
// years the old fields can hold.
void packTime(time_t seconds, FDATE& date, FTIME& time);
// The attributes of an entry: kind from kindStatus (the target of a link),
// permissions from ownStatus.
USHORT attributesOf(std::string_view hostName, const struct stat& kindStatus,
                    const struct stat& ownStatus, bool link);
// Whether this process may not write to the entry.
bool isReadOnly(const struct stat& status);

// One record of a getdents64 read of a folder.
struct LinuxDirent {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Reads the open directory reader from where it stands to its end and calls
// visit(name, type) for each entry but "." and "..". Returns 0, or -1 with
// errno set. buffer is the caller's room for the reads, which a caller
// that reads many folders keeps from one to the next.
template <typename Visit>
int readDirectoryEntries(int reader, std::vector<char>& buffer, Visit visit) {
    // As large as the usual directory reads take; a folder of many entries
    // takes a few more calls, not more memory.
    buffer.resize(32 * 1024);
    for (;;) {
        long got = syscall(SYS_getdents64, reader, buffer.data(), buffer.size());
        if (got <= 0) return got < 0 ? -1 : 0;
        for (long offset = 0; offset < got;) {
            auto* entry = reinterpret_cast<LinuxDirent*>(buffer.data() + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            visit(name, entry->d_type);
        }
    }
}

}  // namespace hostfs
