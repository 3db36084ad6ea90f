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

// What a folder the copy writes into makes of the entries made in it.
struct TargetFolder {
    int fd = -1;
    bool givesAccessLists = false;  // a default access list, inherited by new entries
    bool fresh = false;             // made by this copy: nothing was there before
    dev_t device = 0;
};

// The permission bits a new file is made with: the source's, narrowed by the
// creation mask. A folder's default access list takes the place of the mask
// and gives its users what the group bits allow, so there the file is made
// open to its owner only until the source's own permissions are given.
mode_t createdMode(const struct stat& source, const TargetFolder& folder) {
    mode_t bits = source.st_mode & 0777 & ~creationMask();
    return folder.givesAccessLists ? (bits & 0700) : bits;
}

// Whether the copier gives the copy the source's owner: root gives any owner,
// a user the group of a file of their own (where they are in it).
bool mayGiveOwner(const struct stat& source) {
    static const uid_t user = geteuid();
    static const gid_t group = getegid();
    return (source.st_uid != user || source.st_gid != group) && (user == 0 || source.st_uid == user);
}
uid_t givenOwner(const struct stat& source) { return geteuid() == 0 ? source.st_uid : uid_t(-1); }

// Owner (where the user may give it), extended attributes, permissions and
// times of the source, for an entry made with the permission bits `made`.
// The owner goes first, as a new owner takes capabilities off a file.
USHORT copyAttributes(int in, int out, const struct stat& source, mode_t made, bool givesAccessLists) {
    if (USHORT f = platformFault("copy.attributes")) return f;
    mode_t wanted = source.st_mode & 07777;
    // Keeping the copier's group where the source's cannot be given is no failure.
    bool owned = mayGiveOwner(source) && fchown(out, givenOwner(source), source.st_gid) == 0;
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

// The text of a link, or nothing when it cannot be read.
std::string linkText(int folder, const std::string& name, const struct stat& link) {
    std::string text(size_t(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
    for (;;) {
        ssize_t length = readlinkat(folder, name.c_str(), text.data(), text.size());
        if (length < 0) return std::string();
        if (size_t(length) < text.size()) {
            text.resize(size_t(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// Whether the source would be written onto itself: the target is the same
// entry (a second hard link of it), or either is a link that reaches the
// other (absolute or relative, followed from its own folder). A link copied
// onto a link of the same text (a tree copied again) only writes what is
// there already.
bool reachesItsTarget(int sourceFolder, const std::string& sourceName, const struct stat& source,
                      int targetFolder, const std::string& targetName, const struct stat& target) {
    if (sameEntry(source, target)) return true;
    if (!S_ISLNK(source.st_mode) && !S_ISLNK(target.st_mode)) return false;
    if (S_ISLNK(source.st_mode) && S_ISLNK(target.st_mode)) {
        std::string text = linkText(sourceFolder, sourceName, source);
        if (!text.empty() && text == linkText(targetFolder, targetName, target)) return false;
    }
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

// A new file under a fresh temporary name, for a copy that replaces its
// target, locked as a temporary being written (lockTemporary) before its name
// appears where the folder can make unnamed files, else at once after.
int openTemporaryFile(const TargetFolder& folder, mode_t mode, std::string& temporary) {
    Fd unnamed(openUnnamed(folder, mode));
    if (unnamed.valid()) {
        lockTemporary(unnamed.get());
        if (makeTemporary(folder.fd, temporary, [&](const char* name) {
                return nameUnnamed(unnamed.get(), folder, name);
            }) == 0) {
            return unnamed.release();
        }
    }
    int fd = makeTemporary(folder.fd, temporary, [&](const char* name) {
        return openat(folder.fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    });
    if (fd >= 0) lockTemporary(fd);
    return fd;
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
        Fd unnamed(openUnnamed(folder, createdMode(source, folder)));
        if (unnamed.valid()) {
            USHORT error = copyFileData(in.get(), unnamed.get(), source, folder.device);
            if (!error) {
                error = copyAttributes(in.get(), unnamed.get(), source, createdMode(source, folder),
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
    Fd out(openTemporaryFile(folder, createdMode(source, folder), temporary));
    if (!out.valid()) return errorFromErrno(errno);
    USHORT error = copyFileData(in.get(), out.get(), source, folder.device);
    if (!error) {
        error = copyAttributes(in.get(), out.get(), source, createdMode(source, folder), folder.givesAccessLists);
    }
    // The lock stays with a second descriptor until the file has its name,
    // so that no sweep takes the whole file for one left behind; the first is
    // closed before, as a file system may report a failed write only then.
    Fd locked(fcntl(out.get(), F_DUPFD_CLOEXEC, 0));
    if (::close(out.release()) != 0 && !error) error = errorFromErrno(errno);
    return placeTemporary(folder, temporary, targetName, error);
}

// Owner (where the user may give it), extended attributes, permissions and
// times of the source, for a link or special file made as name, which is
// given them by its name (it has no descriptor to give them by; every call
// acts on the entry itself, never through a link put in its place).
USHORT copyAttributesByName(int sourceFolder, const std::string& sourceName, const struct stat& source,
                            const TargetFolder& folder, const char* name) {
    if (USHORT f = platformFault("copy.attributes")) return f;
    // Keeping the copier's group where the source's cannot be given is no failure.
    bool owned = mayGiveOwner(source) &&
                 fchownat(folder.fd, name, givenOwner(source), source.st_gid, AT_SYMLINK_NOFOLLOW) == 0;
    bool hadAccessList = false, hadDefaultList = false;
    EntryRef made{-1, folder.fd, name};
    if (USHORT error = copyExtendedAttributes(EntryRef{-1, sourceFolder, sourceName.c_str()}, made,
                                              hadAccessList, hadDefaultList)) {
        return error;
    }
    // A link has no permissions of its own.
    if (!S_ISLNK(source.st_mode)) {
        // The list the folder handed down goes before the permissions, which
        // would open it to its users.
        if (folder.givesAccessLists && !hadAccessList) dropInheritedAccessLists(made, true, false);
        // Made with no permissions; a new owner takes the set-id bits too.
        mode_t wanted = source.st_mode & 07777;
        if ((wanted != 0 || owned) && fchmodat(folder.fd, name, wanted, AT_SYMLINK_NOFOLLOW) != 0) {
            return errorFromErrno(errno);
        }
    }
    timespec times[2] = {source.st_atim, source.st_mtim};
    utimensat(folder.fd, name, times, AT_SYMLINK_NOFOLLOW);
    return NO_ERROR;
}

// Makes an entry under a temporary name with make, gives it the source's
// owner, extended attributes, permissions and times and puts it in place of
// the target.
template <typename Make>
USHORT placeMadeEntry(int sourceFolder, const std::string& sourceName, const struct stat& source,
                      const TargetFolder& folder, const std::string& targetName, Make make) {
    std::string temporary;
    if (makeTemporary(folder.fd, temporary, make) != 0) return errorFromErrno(errno);
    USHORT error = copyAttributesByName(sourceFolder, sourceName, source, folder, temporary.c_str());
    return placeTemporary(folder, temporary, targetName, error);
}

USHORT copyLink(int sourceFolder, const std::string& sourceName, const struct stat& source,
                const TargetFolder& folder, const std::string& targetName) {
    std::string text = linkText(sourceFolder, sourceName, source);
    if (text.empty()) return errorFromErrno(errno);
    return placeMadeEntry(sourceFolder, sourceName, source, folder, targetName, [&](const char* name) {
        return symlinkat(text.c_str(), folder.fd, name);
    });
}

// Pipes, devices and sockets are made anew with the source's kind, and with
// no permissions at all until they have the source's owner and its own: a
// device is never open to anyone its source is not open to, not even for a
// moment.
USHORT copySpecial(int sourceFolder, const std::string& sourceName, const struct stat& source,
                   const TargetFolder& folder, const std::string& targetName) {
    return placeMadeEntry(sourceFolder, sourceName, source, folder, targetName, [&](const char* name) {
        return mknodat(folder.fd, name, source.st_mode & S_IFMT, source.st_rdev);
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

// One entry of an open source folder into an open target folder.
USHORT copyFolderEntry(TreeCopy& tree, int from, const std::string& name, unsigned char kind,
                       const TargetFolder& to, MergeTargets& targets) {
    // A file is opened at once and its status taken from what was opened;
    // anything else (or a file changed into something else) by its name.
    struct stat entry;
    Fd opened;
    if (kind == DT_REG) {
        opened.reset(openSourceFile(from, name));
        if (!opened.valid() && errno == ENOENT) return NO_ERROR;  // gone meanwhile
        if (opened.valid() && (fstat(opened.get(), &entry) != 0 || !S_ISREG(entry.st_mode))) opened.reset();
    }
    if (!opened.valid() && fstatat(from, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return NO_ERROR;  // gone meanwhile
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
    return copyEntry(tree, from, name, entry, to, targetName, targetExists ? &existing : nullptr,
                     std::move(opened));
}

// The entries of an open source folder into an open target folder. An entry
// that is refused or fails is left out and every other one is still copied,
// so that what is missing never depends on the order of the folder; the
// first failure is what is returned.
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
    USHORT first = NO_ERROR;
    for (size_t i = 0; i < names.size(); ++i) {
        USHORT error = copyFolderEntry(tree, from, names[i], kinds[i], to, targets);
        if (error && !first) first = error;
    }
    return first;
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

// The targets the calls of one Copy command have written or begun to write:
// the target folder and the name, its letter case ignored, as the old file
// system told names apart.
struct CommandTarget {
    EntryIdentity folder;
    std::string foldedName;
    bool operator==(const CommandTarget&) const = default;
};
std::vector<CommandTarget> commandTargets;

// Whether a call of a Copy command may write this target; it is the
// command's from now on. A call outside a command writes any target.
bool claimCommandTarget(ULONG flags, const struct stat& folder, const std::string& name) {
    if (!(flags & COPY_OF_COMMAND)) return true;
    CommandTarget target{identityOf(folder), upperCased(name)};
    if (std::find(commandTargets.begin(), commandTargets.end(), target) != commandTargets.end()) return false;
    commandTargets.push_back(std::move(target));
    return true;
}

}  // namespace
}  // namespace hostfs

using namespace hostfs;

USHORT DosCopy(const CHAR* pszSrc, const CHAR* pszDst, USHORT usOpt, ULONG ulReserved) {
    // A new command, whatever becomes of its first call.
    if (ulReserved & COPY_COMMAND_BEGINS) commandTargets.clear();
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
    if (!claimCommandTarget(ulReserved, folder, targetName)) return ERROR_ACCESS_DENIED;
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
