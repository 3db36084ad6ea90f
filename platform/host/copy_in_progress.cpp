// The temporary entry a copy is writing, known to the terminating-signal
// handler so that a copy cut short leaves nothing behind, and the sweep of
// temporaries that earlier runs, ended harder than that, left in a folder.
// A temporary file is known as one left behind by its name and by its lock:
// its writer holds an exclusive lock on it from before its name appears
// until it has its real name, and the kernel (or, on a shared file system,
// the server) lets go of the lock when the writer dies. A process number in
// the name tells nothing: it may be another PID namespace's or machine's.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <tuple>

#include "platform/host/copy_internal.h"
#include "platform/host/entry_status.h"
#include "platform/host/host_errors.h"
#include "platform/host/hostfs.h"

namespace hostfs {
namespace {

constexpr char TEMPORARY_PREFIX[] = ".korvanel-copy-";

// The entry in progress: its folder's descriptor (-1 when there is none) and
// its name. The handler reads the folder first and the name only when one is
// set, so the name is written while the folder reads -1.
volatile sig_atomic_t progressFolder = -1;
char progressName[TEMPORARY_NAME_SIZE];

unsigned temporaryCounter = 0;

}  // namespace

std::string nextTemporaryName() {
    char name[TEMPORARY_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s%ld-%u", TEMPORARY_PREFIX, long(getpid()), ++temporaryCounter);
    return name;
}

void startTemporary(int folder, const char* name) {
    progressFolder = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::snprintf(progressName, sizeof progressName, "%s", name);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    progressFolder = folder;
}

void finishTemporary() {
    progressFolder = -1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool isTemporaryName(const std::string& name) {
    constexpr size_t prefixLength = sizeof TEMPORARY_PREFIX - 1;
    if (name.compare(0, prefixLength, TEMPORARY_PREFIX) != 0) return false;
    // Digits, "-", digits, and nothing more.
    size_t at = prefixLength;
    size_t digits = at;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits == at || digits - at > 9 || digits >= name.size() || name[digits] != '-') return false;
    size_t counter = digits + 1;
    size_t end = counter;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    return end != counter && end == name.size() && end - counter <= 10;
}

bool lockTemporary(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

namespace {

// Removes name from folder when it is a temporary that its writer has left:
// a plain file of the user's own with one name, that no one holds locked.
// Every live writer, on this machine or another, holds its lock until the
// file has its real name, and a killed one holds none, so a file that can be
// locked is one left behind. Only a plain file is opened (opening a device
// can act on it); a link, a special file or another user's file stays.
bool removeIfLeft(int folder, const std::string& name) {
    static const uid_t user = geteuid();
    struct stat named;
    if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != user || named.st_nlink != 1) {
        return false;
    }
    Fd opened(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat held;
    if (!opened.valid() || fstat(opened.get(), &held) != 0 || !sameEntry(held, named)) return false;
    if (!lockTemporary(opened.get())) return false;
    // Still the file locked, not one put under the name meanwhile.
    struct stat again;
    if (fstatat(folder, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(again, held)) return false;
    return unlinkat(folder, name.c_str(), 0) == 0;
}

}  // namespace

void removeStaleTemporaries(int folder, std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size();) {
        if (isTemporaryName(names[i]) && removeIfLeft(folder, names[i])) {
            names.erase(names.begin() + long(i));
            continue;
        }
        ++i;
    }
}

void removeStaleTemporariesOnce(int folder) {
    // A folder by its device, inode and birth time: a folder made later under
    // a reused inode number is another folder.
    struct Key {
        dev_t device;
        ino_t inode;
        long long born;
        bool operator<(const Key& other) const {
            return std::tie(device, inode, born) < std::tie(other.device, other.inode, other.born);
        }
    };
    static std::set<Key> swept;
    struct statx status;
    if (statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &status) != 0) return;
    long long born = (status.stx_mask & STATX_BTIME)
                         ? (long long)status.stx_btime.tv_sec * 1'000'000'000 + status.stx_btime.tv_nsec
                         : 0;
    Key key{makedev(status.stx_dev_major, status.stx_dev_minor), ino_t(status.stx_ino), born};
    if (!swept.insert(key).second) return;
    Fd reader(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!reader.valid()) return;
    std::vector<std::string> names;
    std::vector<char> buffer;
    readDirectoryEntries(reader.get(), buffer, [&](const char* name, unsigned char) {
        if (std::strncmp(name, TEMPORARY_PREFIX, sizeof TEMPORARY_PREFIX - 1) == 0) names.emplace_back(name);
    });
    removeStaleTemporaries(folder, names);
}

}  // namespace hostfs

// Called from a signal handler: nothing but a system call on what is stored.
void removeCopyInProgress() {
    int folder = hostfs::progressFolder;
    if (folder >= 0) unlinkat(folder, hostfs::progressName, 0);
}
