// Copying files and directory trees.
//
// Every entry that is not a folder is written under a temporary name beside
// its target, with its data, extended attributes, owner, permissions and
// times, and only then renamed to its name: a copy that fails or is cut short
// leaves an existing target as it was and never a half file. A tree is read
// once per folder and copied with links as links and hard links as one file.
// Each entry of a tree is checked against its own target as the picked entry
// is: a target that differs only in letter case is the same target, and an
// entry that is its target or reaches it is refused.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unordered_map>

#include "platform/backend.h"
#include "platform/host/copy_internal.h"
#include "platform/host/entry_status.h"
#include "platform/host/file_operations.h"
#include "platform/host/host_errors.h"
#include "platform/host/paths.h"
#include "platform/host/short_names.h"

namespace hostfs {
namespace {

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

// What a folder the copy writes into makes of the entries made in it.
struct TargetFolder {
    int fd = -1;
    bool givesAccessLists = false;  // a default access list, inherited by new entries
    bool fresh = false;             // made by this copy: nothing was there before
    dev_t device = 0;
};

// Owner (where the user may give it), extended attributes, permissions and
// times of the source, for an entry made with the permission bits `made`.
// The owner goes first, as a new owner takes capabilities off a file.
USHORT copyAttributes(int in, int out, const struct stat& source, mode_t made, bool givesAccessLists) {
    if (USHORT f = platformFault("copy.attributes")) return f;
    static const uid_t user = geteuid();
    static const gid_t group = getegid();
    mode_t wanted = source.st_mode & 07777;
    bool owned = false;
    if ((source.st_uid != user || source.st_gid != group) && (user == 0 || source.st_uid == user)) {
        // Keeping the copier's group where the source's cannot be given is no failure.
        owned = fchown(out, user == 0 ? source.st_uid : uid_t(-1), source.st_gid) == 0;
    }
    bool hadAccessList = false, hadDefaultList = false;
    if (USHORT error = copyExtendedAttributes(EntryRef{in}, EntryRef{out}, hadAccessList, hadDefaultList)) {
        return error;
    }
    bool folder = S_ISDIR(source.st_mode);
    if (givesAccessLists && (!hadAccessList || (folder && !hadDefaultList))) {
        // The lists the folder handed down are not the source's; without
        // them the permissions are the source's bits alone.
        dropInheritedAccessLists(EntryRef{out}, !hadAccessList, folder && !hadDefaultList);
        made = mode_t(-1);
    }
    if (made != wanted || (owned && (wanted & 07000))) {
        if (fchmod(out, wanted) != 0) return errorFromErrno(errno);
    }
    timespec times[2] = {source.st_atim, source.st_mtim};
    if (futimens(out, times) != 0) return errorFromErrno(errno);
    return NO_ERROR;
}

// Whether the target slot may take an entry that is not a folder: nothing
// there, or (when replacing is allowed) a file or link that is not read-only.
USHORT checkFileTarget(const struct stat* existing, bool mayReplace) {
    if (!existing) return NO_ERROR;
    if (!mayReplace) return ERROR_ACCESS_DENIED;  // kept: replacing was not asked for
    if (S_ISDIR(existing->st_mode)) return ERROR_ACCESS_DENIED;
    if (!S_ISLNK(existing->st_mode) && isReadOnly(*existing)) return ERROR_ACCESS_DENIED;
    return NO_ERROR;
}

// Whether the source would be written onto itself: the target is the same
// entry (a second hard link of it), or either is a link that reaches the
// other (absolute or relative, followed from its own folder).
bool reachesItsTarget(int sourceFolder, const std::string& sourceName, const struct stat& source,
                      int targetFolder, const std::string& targetName, const struct stat& target) {
    if (sameEntry(source, target)) return true;
    if (!S_ISLNK(source.st_mode) && !S_ISLNK(target.st_mode)) return false;
    struct stat sourceData, targetData;
    return fstatat(sourceFolder, sourceName.c_str(), &sourceData, 0) == 0 &&
           fstatat(targetFolder, targetName.c_str(), &targetData, 0) == 0 && sameEntry(sourceData, targetData);
}

// Renames a finished temporary entry to its name; into a folder this copy
// made, without replacing anything that appeared there meanwhile.
int renameIntoPlace(const TargetFolder& folder, const std::string& temporary, const std::string& name) {
    if (folder.fresh) return renameNoReplace(folder.fd, temporary.c_str(), folder.fd, name.c_str());
    return renameat(folder.fd, temporary.c_str(), folder.fd, name.c_str());
}

// Puts a finished temporary entry in place of the target, or removes it.
USHORT placeTemporary(const TargetFolder& folder, const std::string& temporary, const std::string& name,
                      USHORT error) {
    if (!error && renameIntoPlace(folder, temporary, name) != 0) error = errorFromErrno(errno);
    if (error) unlinkat(folder.fd, temporary.c_str(), 0);
    finishTemporary();
    return error;
}

// The first copy of a source entry with more than one hard link: where it
// went (below the top target folder) and what it is there.
struct LinkedCopy {
    std::string path;
    EntryIdentity copy;
};

struct TreeCopy {
    bool replace = true;  // whether existing files may be replaced
    int topFolder = -1;   // the folder the picked entry goes into
    // The target names from topFolder down to the folder being written.
    std::vector<std::string> targetPath;
    // The folder being read and every folder above it, and the same for the
    // folder being written: no folder is copied into itself, nor merged onto
    // a folder that holds it.
    std::vector<EntryIdentity> sourceFolders;
    std::vector<EntryIdentity> targetFolders;
    std::unordered_map<EntryIdentity, LinkedCopy, EntryIdentityHash> links;
};

// The folder and every folder above it, up to the root.
std::vector<EntryIdentity> foldersUpFrom(int folder) {
    std::vector<EntryIdentity> chain;
    Fd current(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; current.valid() && depth < 4096; ++depth) {
        struct stat here;
        if (fstat(current.get(), &here) != 0) break;
        chain.push_back(identityOf(here));
        // A path handle: a folder on the way that may not be read still counts.
        Fd up(openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (!up.valid() || fstat(up.get(), &above) != 0 || sameEntry(above, here)) break;
        current = std::move(up);
    }
    return chain;
}

bool holds(const std::vector<EntryIdentity>& folders, const struct stat& entry) {
    return std::find(folders.begin(), folders.end(), identityOf(entry)) != folders.end();
}

std::string pathBelowTop(const TreeCopy& tree, const std::string& name) {
    std::string path;
    for (const std::string& part : tree.targetPath) path += part + "/";
    return path + name;
}

// A second hard link of a file this copy already made, instead of a second
// copy. False when no link could be made (the copy is then made as usual).
bool linkToEarlierCopy(TreeCopy& tree, const struct stat& source, const TargetFolder& folder,
                       const std::string& targetName, const struct stat* existing, USHORT& error) {
    auto earlier = tree.links.find(identityOf(source));
    if (earlier == tree.links.end()) return false;
    if (existing && identityOf(*existing) == earlier->second.copy) {
        error = NO_ERROR;  // the target is that file already
        return true;
    }
    // Where nothing is replaced the link goes straight to its name (a link
    // is whole or not there at all); else under a temporary name first.
    std::string linkName = targetName;
    const char* earlierPath = earlier->second.path.c_str();
    if (!existing) {
        if (linkat(tree.topFolder, earlierPath, folder.fd, linkName.c_str(), 0) != 0) return false;
    } else if (makeTemporary(folder.fd, linkName, [&](const char* name) {
                   return linkat(tree.topFolder, earlierPath, folder.fd, name, 0);
               }) != 0) {
        return false;
    }
    // The earlier copy may have been changed for another file meanwhile.
    struct stat linked;
    if (fstatat(folder.fd, linkName.c_str(), &linked, AT_SYMLINK_NOFOLLOW) != 0 ||
        identityOf(linked) != earlier->second.copy) {
        unlinkat(folder.fd, linkName.c_str(), 0);
        if (existing) finishTemporary();
        return false;
    }
    error = existing ? placeTemporary(folder, linkName, targetName, NO_ERROR) : USHORT(NO_ERROR);
    return true;
}

void rememberLinkedCopy(TreeCopy& tree, const struct stat& source, const TargetFolder& folder,
                        const std::string& targetName) {
    if (source.st_nlink < 2 || S_ISDIR(source.st_mode)) return;
    struct stat copy;
    if (fstatat(folder.fd, targetName.c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0) return;
    tree.links.emplace(identityOf(source), LinkedCopy{pathBelowTop(tree, targetName), identityOf(copy)});
}

// A device that refuses unnamed files (or leaves them unnameable) is not
// asked again for every file.
void refuseUnnamed(dev_t device) { fileSystemAnswers().unnamedFiles.keep(device, 0, false); }

// A file made without a name in the folder, or -1 where the file system
// cannot make one.
int openUnnamed(const TargetFolder& folder, mode_t mode) {
    if (fileSystemAnswers().unnamedFiles.find(folder.device)) return -1;
    int fd = openat(folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) refuseUnnamed(folder.device);
    return fd;
}

// Gives the unnamed file its name; never in place of an entry that appeared
// there meanwhile.
int nameUnnamed(int fd, const TargetFolder& folder, const std::string& name) {
    // Naming by the descriptor itself needs a privilege; the descriptor's
    // path in /proc does the same for anyone.
    static bool byDescriptor = true;
    if (byDescriptor) {
        if (linkat(fd, "", folder.fd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM) return -1;
        byDescriptor = false;
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, path, folder.fd, name.c_str(), AT_SYMLINK_FOLLOW);
}

// Opens a file of the source for reading; not blocking, so that a file
// swapped for a pipe meanwhile cannot hang the copy.
int openSourceFile(int folder, const std::string& name) {
    return openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

// A file that replaces nothing is written without a name and named when
// whole: a copy cut short, however hard, leaves nothing of it. One that
// replaces a file is written under a temporary name and renamed over it.
// opened, when valid, is the source already open, with its status in source.
USHORT copyRegularFile(int sourceFolder, const std::string& sourceName, Fd& opened,
                       struct stat source, const TargetFolder& folder, const std::string& targetName,
                       bool replacing) {
    Fd in = std::move(opened);
    if (!in.valid()) {
        in.reset(openSourceFile(sourceFolder, sourceName));
        if (!in.valid()) return errorFromErrno(errno);
        if (fstat(in.get(), &source) != 0) return errorFromErrno(errno);
    }
    if (!S_ISREG(source.st_mode)) return ERROR_ACCESS_DENIED;
    if (!replacing) {
        Fd unnamed(openUnnamed(folder, createdMode(source)));
        if (unnamed.valid()) {
            USHORT error = copyFileData(in.get(), unnamed.get(), source, folder.device);
            if (!error) {
                error = copyAttributes(in.get(), unnamed.get(), source, createdMode(source),
                                       folder.givesAccessLists);
            }
            // Without /proc an unprivileged user cannot name it: the file is
            // then written again under a temporary name.
            bool unnameable = false;
            if (!error && nameUnnamed(unnamed.get(), folder, targetName) != 0) {
                unnameable = errno == ENOENT && access("/proc/self/fd", F_OK) != 0;
                error = errorFromErrno(errno);
            }
            if (::close(unnamed.release()) != 0 && !error) {
                error = errorFromErrno(errno);
                unlinkat(folder.fd, targetName.c_str(), 0);
            }
            if (!unnameable) return error;
            refuseUnnamed(folder.device);
            if (lseek(in.get(), 0, SEEK_SET) != 0) return errorFromErrno(errno);
        }
    }
    std::string temporary;
    Fd out(makeTemporary(folder.fd, temporary, [&](const char* name) {
        return openat(folder.fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      createdMode(source));
    }));
    if (!out.valid()) return errorFromErrno(errno);
    USHORT error = copyFileData(in.get(), out.get(), source, folder.device);
    if (!error) error = copyAttributes(in.get(), out.get(), source, createdMode(source), folder.givesAccessLists);
    if (::close(out.release()) != 0 && !error) error = errorFromErrno(errno);
    return placeTemporary(folder, temporary, targetName, error);
}

// Makes an entry under a temporary name with make, gives it the source's
// extended attributes and times and puts it in place of the target.
template <typename Make>
USHORT placeMadeEntry(int sourceFolder, const std::string& sourceName, const struct stat& source,
                      const TargetFolder& folder, const std::string& targetName, Make make) {
    std::string temporary;
    if (makeTemporary(folder.fd, temporary, make) != 0) return errorFromErrno(errno);
    bool hadAccessList = false, hadDefaultList = false;
    USHORT error = copyExtendedAttributes(EntryRef{-1, sourceFolder, sourceName.c_str()},
                                          EntryRef{-1, folder.fd, temporary.c_str()}, hadAccessList,
                                          hadDefaultList);
    timespec times[2] = {source.st_atim, source.st_mtim};
    utimensat(folder.fd, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return placeTemporary(folder, temporary, targetName, error);
}

USHORT copyLink(int sourceFolder, const std::string& sourceName, const struct stat& source,
                const TargetFolder& folder, const std::string& targetName) {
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
    return placeMadeEntry(sourceFolder, sourceName, source, folder, targetName, [&](const char* name) {
        return symlinkat(text.c_str(), folder.fd, name);
    });
}

// Pipes, devices and sockets are made anew with the source's kind and mode.
USHORT copySpecial(int sourceFolder, const std::string& sourceName, const struct stat& source,
                   const TargetFolder& folder, const std::string& targetName) {
    return placeMadeEntry(sourceFolder, sourceName, source, folder, targetName, [&](const char* name) {
        return mknodat(folder.fd, name, source.st_mode, source.st_rdev);
    });
}

// Every name of a folder, read once, with the kinds the read gave when asked.
USHORT readFolder(int folder, std::vector<std::string>& names, std::vector<unsigned char>* kinds = nullptr) {
    Fd reader(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!reader.valid()) return errorFromErrno(errno);
    auto keep = [&](const char* name, unsigned char kind) {
        names.emplace_back(name);
        if (kinds) kinds->push_back(kind);
    };
    std::vector<char> buffer;
    if (readDirectoryEntries(reader.get(), buffer, keep) != 0) return errorFromErrno(errno);
    return NO_ERROR;
}

// The entries a merge found in a target folder, by their names with letter
// case ignored, as the folder held them before the merge began: the entry a
// source name means there, or that it means none, or two (ambiguous).
struct MergeTargets {
    std::vector<std::string> names;
    std::unordered_map<std::string, std::vector<uint32_t>> byFolded;
    std::vector<bool> taken;  // already the target of another source entry
};

void indexMergeTargets(MergeTargets& targets) {
    targets.byFolded.reserve(targets.names.size());
    for (uint32_t i = 0; i < targets.names.size(); ++i) {
        targets.byFolded[upperCased(targets.names[i])].push_back(i);
    }
    targets.taken.assign(targets.names.size(), false);
}

// The target name of a source entry in a merged folder. A second source
// entry for the same target (the source's own case twins) is refused, so
// that neither is written over the other.
USHORT mergeTargetName(MergeTargets& targets, const std::string& sourceName, std::string& targetName) {
    targetName = sourceName;
    auto found = targets.byFolded.find(upperCased(sourceName));
    if (found == targets.byFolded.end()) return NO_ERROR;
    if (found->second.size() > 1) return ERROR_ACCESS_DENIED;
    uint32_t index = found->second.front();
    if (targets.taken[index]) return ERROR_ACCESS_DENIED;
    targets.taken[index] = true;
    targetName = targets.names[index];
    return NO_ERROR;
}

USHORT copyEntry(TreeCopy& tree, int sourceFolder, const std::string& sourceName,
                 const struct stat& source, const TargetFolder& folder, const std::string& targetName,
                 const struct stat* existing, Fd opened = Fd());

// The entries of an open source folder into an open target folder.
USHORT copyFolderEntries(TreeCopy& tree, int from, const TargetFolder& to) {
    std::vector<std::string> names;
    std::vector<unsigned char> kinds;
    if (USHORT error = readFolder(from, names, &kinds)) return error;
    MergeTargets targets;
    if (!to.fresh) {
        if (USHORT error = readFolder(to.fd, targets.names)) return error;
        removeStaleTemporaries(to.fd, targets.names);
        indexMergeTargets(targets);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // A file is opened at once and its status taken from what was
        // opened; anything else (or a file changed into something else) by
        // its name.
        struct stat entry;
        Fd opened;
        if (kinds[i] == DT_REG) {
            opened.reset(openSourceFile(from, name));
            if (!opened.valid() && errno == ENOENT) continue;  // gone meanwhile
            if (opened.valid() && (fstat(opened.get(), &entry) != 0 || !S_ISREG(entry.st_mode))) opened.reset();
        }
        if (!opened.valid() && fstatat(from, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;  // gone meanwhile
            return errorFromErrno(errno);
        }
        std::string targetName = name;
        struct stat existing;
        bool targetExists = false;
        if (!to.fresh) {
            if (USHORT error = mergeTargetName(targets, name, targetName)) return error;
            targetExists = fstatat(to.fd, targetName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
            if (!targetExists && errno != ENOENT) return errorFromErrno(errno);
        }
        USHORT error = copyEntry(tree, from, name, entry, to, targetName, targetExists ? &existing : nullptr,
                                 std::move(opened));
        if (error) return error;
    }
    return NO_ERROR;
}

USHORT copyDirectory(TreeCopy& tree, int sourceFolder, const std::string& sourceName,
                     const struct stat& source, const TargetFolder& parent, const std::string& targetName,
                     const struct stat* existing) {
    // Never into itself, nor merged onto a folder that holds it: its own
    // folders would be written while they are read.
    if (holds(tree.targetFolders, source)) return ERROR_ACCESS_DENIED;
    if (existing) {
        // Merging goes into a real directory only, never through a link.
        if (!S_ISDIR(existing->st_mode)) return ERROR_ACCESS_DENIED;
        if (sameEntry(*existing, source) || holds(tree.sourceFolders, *existing)) return ERROR_ACCESS_DENIED;
    }
    Fd from(openat(sourceFolder, sourceName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!from.valid()) return errorFromErrno(errno);
    TargetFolder to;
    to.fresh = existing == nullptr;
    if (to.fresh && mkdirat(parent.fd, targetName.c_str(), 0700) != 0) return errorFromErrno(errno);
    Fd target(openat(parent.fd, targetName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!target.valid()) return errorFromErrno(errno);
    struct stat opened;
    if (fstat(target.get(), &opened) != 0) return errorFromErrno(errno);
    // The folder checked above, not one put in its place meanwhile.
    if (existing && !sameEntry(opened, *existing)) return ERROR_ACCESS_DENIED;
    to.fd = target.get();
    to.device = opened.st_dev;
    to.givesAccessLists = givesDefaultAccessList(to.fd);

    tree.sourceFolders.push_back(identityOf(source));
    tree.targetFolders.push_back(identityOf(opened));
    tree.targetPath.push_back(targetName);
    USHORT error = copyFolderEntries(tree, from.get(), to);
    tree.targetPath.pop_back();
    tree.targetFolders.pop_back();
    tree.sourceFolders.pop_back();
    // Permissions last, so that a read-only source folder can still be filled.
    USHORT finish = copyAttributes(from.get(), to.fd, source,
                                   to.fresh ? 0700 : mode_t(opened.st_mode & 07777), to.givesAccessLists);
    return error ? error : finish;
}

USHORT copyEntry(TreeCopy& tree, int sourceFolder, const std::string& sourceName,
                 const struct stat& source, const TargetFolder& folder, const std::string& targetName,
                 const struct stat* existing, Fd opened) {
    if (existing &&
        reachesItsTarget(sourceFolder, sourceName, source, folder.fd, targetName, *existing)) {
        return ERROR_ACCESS_DENIED;
    }
    if (S_ISDIR(source.st_mode)) {
        return copyDirectory(tree, sourceFolder, sourceName, source, folder, targetName, existing);
    }
    if (USHORT error = checkFileTarget(existing, tree.replace)) return error;
    USHORT error = NO_ERROR;
    if (source.st_nlink > 1 && linkToEarlierCopy(tree, source, folder, targetName, existing, error)) {
        return error;
    }
    if (S_ISREG(source.st_mode)) {
        error = copyRegularFile(sourceFolder, sourceName, opened, source, folder, targetName, existing != nullptr);
    } else if (S_ISLNK(source.st_mode)) {
        error = copyLink(sourceFolder, sourceName, source, folder, targetName);
    } else {
        error = copySpecial(sourceFolder, sourceName, source, folder, targetName);
    }
    if (!error) rememberLinkedCopy(tree, source, folder, targetName);
    return error;
}

}  // namespace
}  // namespace hostfs

using namespace hostfs;

USHORT DosCopy(const CHAR* pszSrc, const CHAR* pszDst, USHORT usOpt, ULONG) {
    if (USHORT f = platformFault("DosCopy")) return f;
    ResolvedPath source = resolveParent(pszSrc);
    if (source.error) return source.error;
    ResolvedPath target = resolveParent(pszDst);
    if (target.error) return target.error;
    if (source.lastName.empty()) return ERROR_ACCESS_DENIED;
    FoundEntry entry = findEntry(source);
    if (entry.error) return entry.error;
    USHORT error = NO_ERROR;
    // A target path that names a folder receives the entry under its own name.
    std::string targetName = targetHostName(target, entry, error);
    if (error) return error;

    int from = folderFd(source);
    TargetFolder to;
    to.fd = folderFd(target);
    struct stat existing;
    bool targetExists = fstatat(to.fd, targetName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!targetExists && errno != ENOENT) return errorFromErrno(errno);
    struct stat folder;
    if (fstat(to.fd, &folder) != 0) return errorFromErrno(errno);
    to.device = folder.st_dev;
    to.givesAccessLists = givesDefaultAccessList(to.fd);
    removeStaleTemporariesOnce(to.fd);

    TreeCopy tree;
    tree.replace = (usOpt & DCPY_EXISTING) != 0;
    tree.topFolder = to.fd;
    if (S_ISDIR(entry.own.st_mode)) {
        tree.sourceFolders = foldersUpFrom(from);
        tree.targetFolders = foldersUpFrom(to.fd);
    }
    error = copyEntry(tree, from, entry.hostName, entry.own, to, targetName, targetExists ? &existing : nullptr);
    if (!targetExists && fstatat(to.fd, targetName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        noteAdded(to.fd, targetName, folderTableSlot(target));
    } else if (targetExists) {
        noteChanged(to.fd, folderTableSlot(target));  // replaced, or merged into
    }
    return error;
}
