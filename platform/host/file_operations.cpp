// Making and removing directories, deleting files, and moving entries.
//
// Every name is acted on relative to an open folder descriptor, never by a
// path, so a folder renamed or swapped for a link meanwhile cannot redirect
// a deletion.
#include "platform/host/file_operations.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/backend.h"
#include "platform/host/deferred_close.h"
#include "platform/host/entry_status.h"
#include "platform/host/host_errors.h"
#include "platform/host/searches.h"
#include "platform/host/short_names.h"

namespace hostfs {

// Moves an entry without ever choosing to overwrite: it tries the kernel's no-replace rename, then
// a hard link plus unlink for non-directories, then a lookup followed by a plain rename. Returns
// 0, or -1 with errno set, which DosMove turns into an error number.
int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
#ifdef SYS_renameat2
    long result = syscall(SYS_renameat2, fromFolder, from, toFolder, to, RENAME_NOREPLACE);
    if (result == 0) return 0;
    // Only these two errors lead on to the fallbacks. Others are final, such as EEXIST when the
    // new name is taken.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // EINVAL also means "a directory into itself"; tell that apart below.
    int first = errno;
#else
    int first = ENOSYS;
#endif
    // A file system without the flag: a hard link never replaces either.
    struct stat source;
    if (fstatat(fromFolder, from, &source, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    // Directories cannot be hard-linked, so they go straight to the lookup and renameat below.
    if (!S_ISDIR(source.st_mode)) {
        if (linkat(fromFolder, from, toFolder, to, 0) == 0) {
            if (unlinkat(fromFolder, from, 0) == 0) return 0;
            int error = errno;
            // The new link is taken back so the file does not keep two names. The saved errno
            // reports why the old name could not be removed, since this unlinkat may change it.
            unlinkat(toFolder, to, 0);
            errno = error;
            return -1;
        }
        // EPERM and EOPNOTSUPP can mean that the file system has no hard links, so the plain
        // rename is still worth trying.
        if (errno != EPERM && errno != EOPNOTSUPP) return -1;
    }
    struct stat existing;
    // Plain renameat would replace a file, so a name already present ends here. Links are not
    // followed, so even a dangling one counts as present.
    if (fstatat(toFolder, to, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (renameat(fromFolder, from, toFolder, to) == 0) return 0;
    if (errno == ENOSYS) errno = first;
    return -1;
}

// Picks the host name a move should write to. If the target folder already holds a match, that
// entry's own spelling is returned, so renameNoReplace meets it and fails with EEXIST instead of
// creating a second spelling beside it. An empty result comes with error set.
std::string targetHostName(const ResolvedPath& target, const FoundEntry& source, USHORT& error) {
    error = NO_ERROR;
    std::string folded = upperCased(target.lastName);
    if (target.lastName.empty() || folded == source.shortName) {
        // The source's own name: the entry of the target folder whose host
        // name differs from it only in letter case is that same target.
        NameLookup twin = lookupHostName(folderFd(target), source.hostName, folderTableSlot(target));
        if (twin.error == NO_ERROR) return twin.hostName;
        if (twin.error != ERROR_FILE_NOT_FOUND) {
            error = twin.error;
            return std::string();
        }
        // Naming the target by the source's short name keeps the full host name: with short name
        // "ABC", a target of "abc" folds to "ABC" and matches.
        return source.hostName;
    }
    NameLookup existing = lookupName(folderFd(target), target.lastName, folderTableSlot(target));
    if (existing.error == NO_ERROR) return existing.hostName;
    if (existing.error != ERROR_FILE_NOT_FOUND) {
        error = existing.error;
        return std::string();
    }
    // The test uses the upper-cased name, but the name returned below keeps the caller's letter
    // case.
    if (!isOldFormName(folded)) {
        error = ERROR_INVALID_NAME;
        return std::string();
    }
    return target.lastName;
}

}  // namespace hostfs

using namespace hostfs;

USHORT DosMkDir(const CHAR* pszDirName, ULONG) {
    if (USHORT f = platformFault("DosMkDir")) return f;
    ResolvedPath path = resolveParent(pszDirName);
    if (path.error) return path.error;
    if (path.lastName.empty()) return ERROR_ACCESS_DENIED;  // a folder that exists
    int folder = folderFd(path);
    NameLookup existing = lookupName(folder, path.lastName, folderTableSlot(path));
    if (existing.error == NO_ERROR || existing.error == ERROR_ACCESS_DENIED) return ERROR_ACCESS_DENIED;
    if (existing.error != ERROR_FILE_NOT_FOUND) return existing.error;
    if (!isOldFormName(upperCased(path.lastName))) return ERROR_INVALID_NAME;
    if (mkdirat(folder, path.lastName.c_str(), 0777) != 0) return errorFromErrno(errno);
    noteAdded(folder, path.lastName, folderTableSlot(path));
    return NO_ERROR;
}

USHORT DosRmDir(const CHAR* pszDirName, ULONG) {
    if (USHORT f = platformFault("DosRmDir")) return f;
    ResolvedPath path = resolveParent(pszDirName);
    if (path.error) return path.error;
    if (path.lastName.empty()) {
        struct stat folder {};
        fstat(folderFd(path), &folder);
        return isCurrentDirectoryOfADrive(folder) ? ERROR_CURRENT_DIRECTORY : ERROR_ACCESS_DENIED;
    }
    FoundEntry entry = findEntry(path);
    if (entry.error) return entry.error;
    if (!S_ISDIR(entry.own.st_mode)) return ERROR_PATH_NOT_FOUND;
    if (isCurrentDirectoryOfADrive(entry.own)) return ERROR_CURRENT_DIRECTORY;
    int folder = folderFd(path);
    if (unlinkat(folder, entry.hostName.c_str(), AT_REMOVEDIR) != 0) return errorFromErrno(errno);
    noteRemoved(folder, entry.hostName, folderTableSlot(path));
    return NO_ERROR;
}

USHORT DosDelete(const CHAR* pszFileName, ULONG) {
    if (USHORT f = platformFault("DosDelete")) return f;
    ResolvedPath path = resolveParent(pszFileName);
    if (path.error) return path.error;
    if (path.lastName.empty()) return ERROR_ACCESS_DENIED;
    FoundEntry entry = findEntryName(path);
    if (entry.error) return entry.error;
    int folder = folderFd(path);
    // The file a search has just delivered needs no second look.
    if (!takeDeliveredStatus(*folderTableSlot(path), entry.index, entry.own) &&
        fstatat(folder, entry.hostName.c_str(), &entry.own, AT_SYMLINK_NOFOLLOW) != 0)
        return errorFromErrno(errno);
    // A link goes itself, whatever it points to; a directory needs RmDir.
    bool link = S_ISLNK(entry.own.st_mode);
    if (!link && S_ISDIR(entry.own.st_mode)) return ERROR_ACCESS_DENIED;
    if (!link && isReadOnly(entry.own)) return ERROR_ACCESS_DENIED;
    // In a walk, the file is held across the delete and freed by a closer
    // while the walk goes on (its last search waits for the closers).
    int held = walkInProgress() ? holdForDelete(folder, entry.hostName.c_str(), entry.own) : -1;
    if (unlinkat(folder, entry.hostName.c_str(), 0) != 0) {
        int error = errno;
        if (held >= 0) close(held);
        return errorFromErrno(error);
    }
    closeLater(held);
    noteRemoved(folder, entry.hostName, folderTableSlot(path));
    return NO_ERROR;
}

USHORT DosMove(const CHAR* pszOldName, const CHAR* pszNewName, ULONG) {
    if (USHORT f = platformFault("DosMove")) return f;
    ResolvedPath source = resolveParent(pszOldName);
    if (source.error) return source.error;
    ResolvedPath target = resolveParent(pszNewName);
    if (target.error) return target.error;
    if (source.driveIndex != target.driveIndex) return ERROR_NOT_SAME_DEVICE;
    if (source.lastName.empty() || target.lastName.empty()) return ERROR_ACCESS_DENIED;
    FoundEntry entry = findEntry(source);
    if (entry.error) return entry.error;
    USHORT error = NO_ERROR;
    std::string targetName = targetHostName(target, entry, error);
    if (error) return error;
    int from = folderFd(source);
    int to = folderFd(target);
    if (renameNoReplace(from, entry.hostName.c_str(), to, targetName.c_str()) != 0) {
        // Moving a directory below itself.
        return errno == EINVAL ? USHORT(ERROR_ACCESS_DENIED) : errorFromErrno(errno);
    }
    noteRemoved(from, entry.hostName, folderTableSlot(source));
    noteAdded(to, targetName, folderTableSlot(target));
    return NO_ERROR;
}
