// Copying files and directory trees.
//
// A file is written under a temporary name beside its target, with its data,
// permissions and modification time, and only then renamed over the target:
// a copy that fails leaves an existing target as it was and no half file.
// A tree is read once per folder and copied with links as links.
#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/backend.h"
#include "platform/host/hostfs_internal.h"

namespace hostfs {
namespace {

constexpr size_t COPY_CHUNK = 1 << 20;

unsigned temporaryCounter = 0;

std::string temporaryName() {
    char name[64];
    std::snprintf(name, sizeof name, ".korvanel-copy-%ld-%u", long(getpid()), ++temporaryCounter);
    return name;
}

// Makes an entry under a fresh temporary name with make(name), which returns
// what the making call returned; a name left behind by an earlier run is passed by.
template <typename Make>
int makeTemporary(std::string& name, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName();
        int result = make(name.c_str());
        if (result >= 0 || errno != EEXIST) return result;
    }
    return -1;
}

// The data of in to out, a chunk at a time, with the fastest call the two
// files allow.
USHORT copyData(int in, int out, uint64_t size) {
    enum class Way { Range, SendFile, ReadWrite } way = Way::Range;
    static thread_local std::vector<char> buffer;
    uint64_t copied = 0;
    for (;;) {
        if (USHORT f = platformFault("copy.write")) return f;
        ssize_t done = -1;
        if (way == Way::Range) {
            done = copy_file_range(in, nullptr, out, nullptr, COPY_CHUNK, 0);
            if (done < 0 && copied == 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                way = Way::SendFile;
                continue;
            }
        } else if (way == Way::SendFile) {
            done = sendfile(out, in, nullptr, COPY_CHUNK);
            if (done < 0 && copied == 0 && (errno == EINVAL || errno == ENOSYS)) {
                way = Way::ReadWrite;
                continue;
            }
        } else {
            buffer.resize(COPY_CHUNK);
            done = read(in, buffer.data(), buffer.size());
            for (ssize_t written = 0; done > 0 && written < done;) {
                ssize_t part = write(out, buffer.data() + written, size_t(done - written));
                if (part < 0) {
                    if (errno == EINTR) continue;
                    return errorFromErrno(errno);
                }
                written += part;
            }
        }
        if (done < 0) {
            if (errno == EINTR) continue;
            return errorFromErrno(errno);
        }
        if (done == 0) return NO_ERROR;
        copied += uint64_t(done);
        // The size read at the start ends the copy without one more call; a
        // file that reports no size (as some special files do) is read to its end.
        if (size > 0 && copied >= size) return NO_ERROR;
    }
}

mode_t creationMask() {
    static const mode_t mask = [] {
        mode_t current = umask(022);
        umask(current);
        return current;
    }();
    return mask;
}

// The permission bits a new entry gets when it is made with the source's.
mode_t createdMode(const struct stat& source) { return source.st_mode & 0777 & ~creationMask(); }

// Owner (where the user may give it), permissions and times of the source,
// for an entry made with the permission bits `made`.
USHORT copyAttributes(int fd, const struct stat& source, mode_t made) {
    mode_t wanted = source.st_mode & 07777;
    bool owned = false;
    if ((source.st_uid != geteuid() || source.st_gid != getegid()) &&
        (geteuid() == 0 || source.st_uid == geteuid())) {
        // Keeping the copier's group where the source's cannot be given is no failure.
        owned = fchown(fd, geteuid() == 0 ? source.st_uid : uid_t(-1), source.st_gid) == 0;
    }
    if (made != wanted || (owned && (wanted & 07000))) {
        if (fchmod(fd, wanted) != 0) return errorFromErrno(errno);
    }
    timespec times[2] = {source.st_atim, source.st_mtim};
    if (futimens(fd, times) != 0) return errorFromErrno(errno);
    return NO_ERROR;
}

// Whether the target slot may take a file: nothing there, or (when replacing
// is allowed) a file or link that is not read-only.
USHORT checkFileTarget(int folder, const std::string& name, bool mayReplace) {
    struct stat existing;
    if (fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? USHORT(NO_ERROR) : errorFromErrno(errno);
    }
    if (!mayReplace) return ERROR_ACCESS_DENIED;  // kept: replacing was not asked for
    if (S_ISDIR(existing.st_mode)) return ERROR_ACCESS_DENIED;
    if (!S_ISLNK(existing.st_mode) && isReadOnly(existing)) return ERROR_ACCESS_DENIED;
    return NO_ERROR;
}

// Puts a finished temporary entry in place of the target, or removes it.
USHORT placeTemporary(int folder, const std::string& temporary, const std::string& name,
                      USHORT error) {
    if (!error && renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        error = errorFromErrno(errno);
    }
    if (error) unlinkat(folder, temporary.c_str(), 0);
    return error;
}

// A file into a folder that this copy has just made needs no temporary name:
// there is nothing there to keep. The target was checked by copyEntry.
USHORT copyRegularFile(int sourceFolder, const std::string& sourceName, int targetFolder,
                       const std::string& targetName, bool freshFolder) {
    // Not blocking: a file swapped for a pipe meanwhile must not hang the copy.
    Fd in(openat(sourceFolder, sourceName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!in.valid()) return errorFromErrno(errno);
    struct stat source;
    if (fstat(in.get(), &source) != 0) return errorFromErrno(errno);
    if (!S_ISREG(source.st_mode)) return ERROR_ACCESS_DENIED;
    auto create = [&](const char* name) {
        return openat(targetFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      createdMode(source));
    };
    std::string written = targetName;
    Fd out(freshFolder ? create(written.c_str()) : makeTemporary(written, create));
    if (!out.valid()) return errorFromErrno(errno);
    USHORT error = copyData(in.get(), out.get(), uint64_t(source.st_size));
    if (!error) error = copyAttributes(out.get(), source, createdMode(source));
    if (::close(out.release()) != 0 && !error) error = errorFromErrno(errno);
    if (freshFolder) {
        if (error) unlinkat(targetFolder, written.c_str(), 0);
        return error;
    }
    return placeTemporary(targetFolder, written, targetName, error);
}

// Makes an entry under a temporary name with make, gives it the source's
// times and puts it in place of the target.
template <typename Make>
USHORT placeMadeEntry(const struct stat& source, int targetFolder, const std::string& targetName,
                      Make make) {
    std::string temporary;
    if (makeTemporary(temporary, make) != 0) return errorFromErrno(errno);
    timespec times[2] = {source.st_atim, source.st_mtim};
    utimensat(targetFolder, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return placeTemporary(targetFolder, temporary, targetName, NO_ERROR);
}

USHORT copyLink(int sourceFolder, const std::string& sourceName, const struct stat& source,
                int targetFolder, const std::string& targetName) {
    std::string text(size_t(source.st_size > 0 ? source.st_size : 255) + 1, '\0');
    for (;;) {
        ssize_t length = readlinkat(sourceFolder, sourceName.c_str(), text.data(), text.size());
        if (length < 0) return errorFromErrno(errno);
        if (size_t(length) < text.size()) {
            text.resize(size_t(length));
            break;
        }
        text.resize(text.size() * 2);
    }
    return placeMadeEntry(source, targetFolder, targetName, [&](const char* name) {
        return symlinkat(text.c_str(), targetFolder, name);
    });
}

// Pipes, devices and sockets are made anew with the source's kind and mode.
USHORT copySpecial(const struct stat& source, int targetFolder, const std::string& targetName) {
    return placeMadeEntry(source, targetFolder, targetName, [&](const char* name) {
        return mknodat(targetFolder, name, source.st_mode, source.st_rdev);
    });
}

// Every name of a folder, read once.
USHORT readFolder(int folder, std::vector<std::string>& names) {
    Fd reader(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!reader.valid()) return errorFromErrno(errno);
    auto keep = [&](const char* name, unsigned char) { names.emplace_back(name); };
    if (readDirectoryEntries(reader.get(), keep) != 0) return errorFromErrno(errno);
    return NO_ERROR;
}

struct TreeCopy {
    struct stat topTarget {};  // never copied into itself, even when it appears in the source
    bool replace = true;       // whether existing files may be replaced
};

USHORT copyEntry(TreeCopy& tree, int sourceFolder, const std::string& sourceName,
                 const struct stat& source, int targetFolder, const std::string& targetName,
                 bool freshFolder);

USHORT copyDirectory(TreeCopy& tree, int sourceFolder, const std::string& sourceName,
                     const struct stat& source, int targetFolder, const std::string& targetName,
                     bool freshFolder) {
    if (sameEntry(source, tree.topTarget)) return NO_ERROR;
    Fd from(openat(sourceFolder, sourceName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!from.valid()) return errorFromErrno(errno);
    bool fresh = freshFolder;
    struct stat existing;
    if (!fresh && fstatat(targetFolder, targetName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        // Merging goes into a real directory only, never through a link.
        if (!S_ISDIR(existing.st_mode)) return ERROR_ACCESS_DENIED;
    } else if (!fresh && errno != ENOENT) {
        return errorFromErrno(errno);
    } else if (mkdirat(targetFolder, targetName.c_str(), 0700) != 0) {
        return errorFromErrno(errno);
    } else {
        fresh = true;
    }
    Fd to(openat(targetFolder, targetName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!to.valid()) return errorFromErrno(errno);
    if (tree.topTarget.st_ino == 0) fstat(to.get(), &tree.topTarget);

    std::vector<std::string> names;
    USHORT error = readFolder(from.get(), names);
    for (size_t i = 0; !error && i < names.size(); ++i) {
        struct stat entry;
        if (fstatat(from.get(), names[i].c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone meanwhile
            error = errorFromErrno(errno);
            break;
        }
        error = copyEntry(tree, from.get(), names[i], entry, to.get(), names[i], fresh);
    }
    // Permissions last, so that a read-only source folder can still be filled.
    USHORT finish = copyAttributes(to.get(), source, fresh ? 0700 : mode_t(existing.st_mode & 07777));
    return error ? error : finish;
}

USHORT copyEntry(TreeCopy& tree, int sourceFolder, const std::string& sourceName,
                 const struct stat& source, int targetFolder, const std::string& targetName,
                 bool freshFolder) {
    if (S_ISDIR(source.st_mode)) {
        return copyDirectory(tree, sourceFolder, sourceName, source, targetFolder, targetName,
                             freshFolder);
    }
    // A file into a folder this copy has just made finds nothing there; links,
    // pipes and devices are checked all the same, as they replace by renaming.
    if (!freshFolder || !S_ISREG(source.st_mode)) {
        USHORT error = checkFileTarget(targetFolder, targetName, freshFolder || tree.replace);
        if (error) return error;
    }
    if (S_ISREG(source.st_mode)) {
        return copyRegularFile(sourceFolder, sourceName, targetFolder, targetName, freshFolder);
    }
    if (S_ISLNK(source.st_mode)) return copyLink(sourceFolder, sourceName, source, targetFolder, targetName);
    return copySpecial(source, targetFolder, targetName);
}

// Whether folder is the directory or lies below it.
bool folderLiesIn(int folder, const struct stat& directory) {
    Fd current(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; current.valid() && depth < 4096; ++depth) {
        struct stat here;
        if (fstat(current.get(), &here) != 0) return false;
        if (sameEntry(here, directory)) return true;
        // A path handle: a folder on the way that may not be read still counts.
        Fd up(openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (!up.valid() || fstat(up.get(), &above) != 0 || sameEntry(above, here)) return false;
        current = std::move(up);
    }
    return false;
}

}  // namespace
}  // namespace hostfs

using namespace hostfs;

USHORT DosCopy(const CHAR* pszSrc, const CHAR* pszDst, USHORT usOpt, ULONG) {
    if (USHORT f = platformFault("DosCopy")) return f;
    forgetDeliveredStatus();
    ResolvedPath source = resolveParent(pszSrc);
    if (source.error) return source.error;
    ResolvedPath target = resolveParent(pszDst);
    if (target.error) return target.error;
    if (source.lastName.empty()) return ERROR_ACCESS_DENIED;
    FoundEntry entry = findEntry(source);
    if (entry.error) return entry.error;
    USHORT error = NO_ERROR;
    // A target path that names a folder receives the entry under its own name.
    std::string targetName =
        target.lastName.empty() ? entry.hostName : targetHostName(target, entry, error);
    if (error) return error;

    int from = folderFd(source);
    int to = folderFd(target);
    struct stat existing;
    bool targetExists = fstatat(to, targetName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (targetExists) {
        // The same file, also when either name is a link to the other.
        struct stat sourceData, targetData;
        bool same = sameEntry(existing, entry.own);
        if (!same && fstatat(from, entry.hostName.c_str(), &sourceData, 0) == 0 &&
            fstatat(to, targetName.c_str(), &targetData, 0) == 0) {
            same = sameEntry(sourceData, targetData);
        }
        if (same) return ERROR_ACCESS_DENIED;
        if (!(usOpt & DCPY_EXISTING) && !S_ISDIR(entry.own.st_mode)) return ERROR_ACCESS_DENIED;
    }
    if (S_ISDIR(entry.own.st_mode) && folderLiesIn(to, entry.own)) return ERROR_ACCESS_DENIED;
    // Nor merged onto a folder that holds it: its own folders would be written
    // over while they are read.
    if (S_ISDIR(entry.own.st_mode) && targetExists && S_ISDIR(existing.st_mode)) {
        Fd sourceFolder(openat(from, entry.hostName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!sourceFolder.valid() || folderLiesIn(sourceFolder.get(), existing)) return ERROR_ACCESS_DENIED;
    }

    TreeCopy tree;
    tree.replace = (usOpt & DCPY_EXISTING) != 0;
    error = copyEntry(tree, from, entry.hostName, entry.own, to, targetName, false);
    if (!targetExists && fstatat(to, targetName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        noteAdded(to, targetName, folderTableSlot(target));
    }
    return error;
}
