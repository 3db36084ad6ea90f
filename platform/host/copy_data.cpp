// A file's data and extended attributes, copied as faithfully as the two
// file systems allow: shared extents where the target can share them, holes
// kept as holes, and every attribute the target can hold.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/host/copy_internal.h"
#include "platform/host/entry_status.h"
#include "platform/host/host_errors.h"

namespace hostfs {
namespace {

// The kernel's copies are asked for in requests that start at FIRST_REQUEST and
// double up to LARGEST_REQUEST: a small file takes one call, one of 4 GiB 260,
// and a signal cuts a request short at once, so a large one costs the wait box
// and the signal handler nothing. Reads and writes through the
// program's own memory go a buffer of COPY_BUFFER at a time.
constexpr size_t FIRST_REQUEST = size_t(1) << 20;
constexpr size_t LARGEST_REQUEST = size_t(16) << 20;
constexpr size_t COPY_BUFFER = size_t(128) << 10;

size_t nextRequest(size_t request) { return std::min(request * 2, LARGEST_REQUEST); }

// The copy's data goes to the disk as it is written, a step of WRITEBACK_STEP
// at a time: each step is started on its way when it is whole, and once the
// step after it is whole too it is waited for and let go of from memory. So
// the copy of a big file holds two steps of it in memory, not the whole file:
// it pushes no one's cached data out, it reuses the same memory step after
// step (a virtual machine that hands free memory back to its host makes every
// page taken afresh cost many times its copy), and all but its last two steps
// are on the disk when it is whole. A write the disk refuses meanwhile fails
// the copy rather than being let go of. A file of less than two steps is left
// to the kernel as any file is. The wait cannot be cut short, but it is for
// the rest of one step only: a signal waits no longer than the disk takes to
// write 16 MiB.
constexpr off_t WRITEBACK_STEP = off_t(16) << 20;

struct Writeback {
    int out;
    off_t started;   // the data before this is on its way to the disk
    off_t released;  // the data before this is on the disk and let go of
};

Writeback writebackFrom(int out, off_t at) { return Writeback{out, at, at}; }

// Whether a failure of sync_file_range means only that the file cannot be
// written back so (a pipe, a file system without it), which changes nothing.
bool writebackUnsupported(int error) {
    return error == EINVAL || error == ESPIPE || error == ENOSYS || error == EOPNOTSUPP;
}

// The data of the copy up to end is written; a failure of the disk to take
// what was written is returned.
USHORT wroteUpTo(Writeback& writeback, off_t end) {
    if (end - writeback.started < WRITEBACK_STEP) return NO_ERROR;
    // A hint: where it fails, the wait below still writes the data.
    sync_file_range(writeback.out, writeback.started, end - writeback.started, SYNC_FILE_RANGE_WRITE);
    off_t from = writeback.released, to = writeback.started;
    writeback.started = end;
    if (to <= from) return NO_ERROR;
    if (USHORT f = platformFault("copy.writeback")) return f;
    constexpr unsigned WRITE_AND_WAIT =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    int waited = sync_file_range(writeback.out, from, to - from, WRITE_AND_WAIT);
    if (waited != 0 && !writebackUnsupported(errno)) return errorFromErrno(errno);
    writeback.released = to;
    // Only data known to be on the disk is let go of (a hint: it may stay).
    if (waited == 0) posix_fadvise(writeback.out, from, to - from, POSIX_FADV_DONTNEED);
    return NO_ERROR;
}

constexpr char ACCESS_LIST[] = "system.posix_acl_access";
constexpr char DEFAULT_LIST[] = "system.posix_acl_default";

// The room for reading and writing a file in pieces, where the kernel cannot
// copy it: at most COPY_BUFFER, and no more than the size asks for. It starts
// on a page boundary, as the kernel's copies into and out of the program's
// memory are slower from one that is not (a copy of 1 GiB into /dev/shm took
// 2% longer from the heap's 16-byte boundary). It belongs to the one copy
// that uses it.
constexpr size_t ROOM_ALIGNMENT = 4096;

struct CopyRoom {
    struct Release {
        void operator()(char* data) const { ::operator delete[](data, std::align_val_t(ROOM_ALIGNMENT)); }
    };
    std::unique_ptr<char[], Release> data;
    size_t size = 0;
};

void makeRoom(CopyRoom& room, uint64_t size) {
    size_t wanted = size > 0 && size < COPY_BUFFER ? size_t(size) : COPY_BUFFER;
    if (room.size >= wanted) return;
    room.data.reset(static_cast<char*>(::operator new[](wanted, std::align_val_t(ROOM_ALIGNMENT))));
    room.size = wanted;
}

USHORT writeAll(int out, const char* data, size_t length, off_t* at) {
    for (size_t written = 0; written < length;) {
        ssize_t part = at ? pwrite(out, data + written, length - written, *at + off_t(written))
                          : write(out, data + written, length - written);
        if (part < 0) {
            if (errno == EINTR) continue;
            return errorFromErrno(errno);
        }
        written += size_t(part);
    }
    if (at) *at += off_t(length);
    return NO_ERROR;
}

// The data of in to out from where both stand: by the kernel's copy in
// growing requests where the two files allow it, else by reads and writes
// (between file systems, where they are quicker than sendfile's page-by-page
// writes).
USHORT copyStream(int in, int out, uint64_t size, bool kernelCopy) {
    uint64_t copied = 0;
    size_t request = FIRST_REQUEST;
    Writeback writeback = writebackFrom(out, 0);
    CopyRoom room;
    for (;;) {
        if (USHORT f = platformFault("copy.write")) return f;
        ssize_t done = -1;
        if (kernelCopy) {
            done = copy_file_range(in, nullptr, out, nullptr, request, 0);
            if (done < 0 && copied == 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            makeRoom(room, size);
            done = read(in, room.data.get(), room.size);
            if (done > 0) {
                if (USHORT error = writeAll(out, room.data.get(), size_t(done), nullptr)) return error;
            }
        }
        if (done < 0) {
            if (errno == EINTR) continue;
            return errorFromErrno(errno);
        }
        if (done == 0) return NO_ERROR;
        copied += uint64_t(done);
        if (USHORT error = wroteUpTo(writeback, off_t(copied))) return error;
        request = nextRequest(request);
        // The size read at the start ends the copy without one more call; a
        // file that reports no size (as some special files do) is read to its end.
        if (size > 0 && copied >= size) return NO_ERROR;
    }
}

// The bytes from..to of in to the same place of out; written is set to the
// end of what was written, which is short of to when in was cut meanwhile.
USHORT copyRange(int in, int out, off_t from, off_t to, bool& kernelCopy, off_t& written) {
    off_t inAt = from, outAt = from;
    written = from;
    size_t request = FIRST_REQUEST;
    Writeback writeback = writebackFrom(out, from);
    CopyRoom room;
    while (inAt < to) {
        if (USHORT f = platformFault("copy.write")) return f;
        size_t want = size_t(std::min<off_t>(to - inAt, off_t(request)));
        ssize_t done = -1;
        if (kernelCopy) {
            done = copy_file_range(in, &inAt, out, &outAt, want, 0);
            if (done < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            makeRoom(room, uint64_t(to - from));
            done = pread(in, room.data.get(), std::min(want, room.size), inAt);
            if (done > 0) {
                if (USHORT error = writeAll(out, room.data.get(), size_t(done), &outAt)) return error;
                inAt += done;
            }
        }
        if (done < 0) {
            if (errno == EINTR) continue;
            return errorFromErrno(errno);
        }
        if (done == 0) break;  // the file was cut shorter meanwhile
        written = outAt;
        if (USHORT error = wroteUpTo(writeback, outAt)) return error;
        request = nextRequest(request);
    }
    return NO_ERROR;
}

// The size the copy of a sparse file is given once its data is written: that
// of the source when the copy began, or less when the source was cut shorter
// meanwhile, but never less than the data written. So a hole at the end stays
// one, and a source that shrank is never padded back to its old size.
USHORT endSparseCopy(int in, int out, off_t size, off_t written) {
    struct stat now {};
    if (fstat(in, &now) != 0) return errorFromErrno(errno);
    off_t end = std::max(written, std::min(size, now.st_size));
    if (ftruncate(out, end) != 0) return errorFromErrno(errno);
    return NO_ERROR;
}

// The data extents of in, each to the same place of out, and the size last so
// that a hole at the end stays one too.
USHORT copySparse(int in, int out, const struct stat& source, bool kernelCopy) {
    off_t size = source.st_size;
    off_t written = 0;  // the end of the data written so far
    for (off_t at = 0; at < size;) {
        off_t data = lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break;  // nothing but a hole to the end
            // A file system that cannot tell holes: the whole file, as data.
            if (at == 0 && (errno == EINVAL || errno == EOPNOTSUPP)) {
                if (lseek(in, 0, SEEK_SET) != 0) return errorFromErrno(errno);
                return copyStream(in, out, uint64_t(size), kernelCopy);
            }
            return errorFromErrno(errno);
        }
        off_t hole = lseek(in, data, SEEK_HOLE);
        if (hole < 0) return errorFromErrno(errno);
        if (hole > size) hole = size;
        off_t end = data;
        USHORT error = copyRange(in, out, data, hole, kernelCopy, end);
        if (end > written) written = end;
        if (error) return error;
        if (end < hole) break;  // cut shorter meanwhile: nothing more to read
        at = hole;
    }
    return endSparseCopy(in, out, size, written);
}

// Whether a failure to give an attribute means only that the target cannot
// hold it or may not be given it, which leaves it out as cp -a does.
bool attributeMayBeLeftOut(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EACCES ||
           error == E2BIG || error == ERANGE || error == EINVAL || error == ENODATA;
}

// The path of a link or special file for the attribute calls, which have no
// form relative to a folder descriptor.
std::string procPath(const EntryRef& entry) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d/", entry.folder);
    return path + std::string(entry.name);
}

ssize_t listAttributes(const EntryRef& entry, char* list, size_t size) {
    if (entry.fd >= 0) return flistxattr(entry.fd, list, size);
    return llistxattr(procPath(entry).c_str(), list, size);
}

ssize_t getAttribute(const EntryRef& entry, const char* name, void* value, size_t size) {
    if (entry.fd >= 0) return fgetxattr(entry.fd, name, value, size);
    return lgetxattr(procPath(entry).c_str(), name, value, size);
}

int setAttribute(const EntryRef& entry, const char* name, const void* value, size_t size) {
    if (entry.fd >= 0) return fsetxattr(entry.fd, name, value, size, 0);
    return lsetxattr(procPath(entry).c_str(), name, value, size, 0);
}

int removeAttribute(const EntryRef& entry, const char* name) {
    if (entry.fd >= 0) return fremovexattr(entry.fd, name);
    return lremovexattr(procPath(entry).c_str(), name);
}

// Reads a list or a value by its call, growing the buffer when the entry's
// attributes grew meanwhile. The length, or -1 with errno set.
template <typename Read>
ssize_t readGrowing(std::vector<char>& buffer, Read read) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        ssize_t length = read(buffer.data(), buffer.size());
        if (length >= 0 || errno != ERANGE) return length;
        ssize_t needed = read(nullptr, 0);
        if (needed < 0) return -1;
        buffer.resize(size_t(needed) + 64);
    }
    errno = ERANGE;
    return -1;
}

// Whether extents can be shared from one device to another: a pair that
// refused once is not asked again.
bool mayShareExtents(dev_t from, dev_t to) {
    const bool* known = fileSystemAnswers().extentSharing.find(from, to);
    return !known || *known;
}

}  // namespace

USHORT copyFileData(int in, int out, const struct stat& source, dev_t targetDevice) {
    // A fault put on "copy.kernel" refuses the kernel's sharing and copying,
    // as a pair of file systems the kernel cannot copy between does, so that
    // the reads and writes are taken on one file system too.
    bool kernelCopy = platformFault("copy.kernel") == NO_ERROR;
    // Shared extents keep the holes too and cost no data at all.
    if (kernelCopy && source.st_size > 0 && mayShareExtents(source.st_dev, targetDevice)) {
        if (ioctl(out, FICLONE, in) == 0) return NO_ERROR;
        if (errno == EOPNOTSUPP || errno == EXDEV || errno == ENOTTY || errno == ENOSYS)
            fileSystemAnswers().extentSharing.keep(source.st_dev, targetDevice, false);
    }
    // Fewer blocks than the size needs: there are holes to keep.
    if (source.st_size > 0 && uint64_t(source.st_blocks) * 512 < uint64_t(source.st_size)) {
        return copySparse(in, out, source, kernelCopy);
    }
    return copyStream(in, out, uint64_t(source.st_size), kernelCopy);
}

USHORT copyExtendedAttributes(const EntryRef& source, const EntryRef& target, bool& hadAccessList,
                              bool& hadDefaultList) {
    hadAccessList = false;
    hadDefaultList = false;
    std::vector<char> names(1024);
    std::vector<char> value(1024);
    ssize_t length = readGrowing(names, [&](char* list, size_t size) {
        return listAttributes(source, list, size);
    });
    if (length <= 0) return NO_ERROR;  // none, or a file system without them
    for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        ssize_t size = readGrowing(value, [&](char* data, size_t room) {
            return getAttribute(source, name, data, room);
        });
        if (size < 0) continue;  // gone meanwhile, or not to be read
        if (std::strcmp(name, ACCESS_LIST) == 0) hadAccessList = true;
        if (std::strcmp(name, DEFAULT_LIST) == 0) hadDefaultList = true;
        if (setAttribute(target, name, value.data(), size_t(size)) != 0 && !attributeMayBeLeftOut(errno)) {
            return errorFromErrno(errno);
        }
    }
    return NO_ERROR;
}

void dropInheritedAccessLists(const EntryRef& target, bool access, bool defaults) {
    if (access) removeAttribute(target, ACCESS_LIST);
    if (defaults) removeAttribute(target, DEFAULT_LIST);
}

bool givesDefaultAccessList(int folder) {
    return fgetxattr(folder, DEFAULT_LIST, nullptr, 0) > 0;
}

}  // namespace hostfs
