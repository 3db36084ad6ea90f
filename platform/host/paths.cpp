// Drives, their current directories and old-form paths.
//
// The process's own working directory is never moved. Each drive's current
// directory is a chain of open directory descriptors from the drive's root
// down, so that ".." returns to the folder the walk came from and every name
// is opened relative to a folder that cannot be swapped under it.
#include "platform/host/paths.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_errors.h"
#include "platform/host/name_text.h"

namespace hostfs {

namespace {

// The drives and which of them is current; the drives' levels point into
// the folder tables, so the two go together (see hostfsConfigure). Only the
// program's thread uses them.
DriveTable driveTableRecord;
std::vector<Drive>& drives = driveTableRecord.drives;

struct ParsedPath {
    USHORT error = NO_ERROR;
    int driveIndex = 0;
    bool absolute = false;
    std::vector<std::string_view> names;
};

}  // namespace

int driveIndexOf(char letter) {
    char upper = upperCharacter(letter);
    for (size_t i = 0; i < drives.size(); ++i) {
        if (drives[i].letter == upper) return int(i);
    }
    return -1;
}

int driveIndexOfNumber(USHORT number) {
    return number >= 1 && number <= 26 ? driveIndexOf(char('A' + number - 1)) : -1;
}

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

ParsedPath parsePath(const char* path) {
    ParsedPath parsed;
    parsed.driveIndex = driveTableRecord.current;
    if (!path) {
        parsed.error = ERROR_INVALID_PARAMETER;
        return parsed;
    }
    std::string_view text(path);
    if (text.size() >= 2 && text[1] == ':') {
        char letter = text[0];
        bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
        parsed.driveIndex = isLetter ? driveIndexOf(letter) : -1;
        if (parsed.driveIndex < 0) {
            parsed.error = ERROR_INVALID_DRIVE;
            return parsed;
        }
        text.remove_prefix(2);
    }
    parsed.absolute = !text.empty() && isSeparator(text[0]);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        if (end > start) parsed.names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parsed;
}

// How many levels at the end of a chain, besides its root, keep their
// descriptors: the current directory and those above it that a walk comes
// back to next (and ".." of a search of the current directory looks at).
constexpr size_t OPEN_CHAIN_LEVELS = 3;

// Opens level index of the chain anew through ".." of the level below it,
// which is opened anew first when it too was let go of (the last level never
// is). False, with errno set, when that is not the folder the level was.
bool reopenLevel(Drive& drive, size_t index) {
    Level& level = drive.current[index];
    if (level.fd.valid()) return true;
    if (index + 1 >= drive.current.size() || !reopenLevel(drive, index + 1)) return false;
    int below = drive.current[index + 1].fd.get();
    Fd fd(openat(below, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that may be passed through but not read, as when it was entered.
    if (!fd.valid() && errno == EACCES) fd.reset(openat(below, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return false;
    struct stat opened;
    if (fstat(fd.get(), &opened) != 0) return false;
    if (identityOf(opened) != level.identity) {
        errno = ENOENT;  // moved away, or another folder in its place
        return false;
    }
    level.fd = std::move(fd);
    return true;
}

const Level& topLevel(const Drive& drive, const ResolvedPath& path) {
    return path.opened.empty() ? drive.current[path.keptLevels - 1] : path.opened.back();
}

int topFd(const Drive& drive, const ResolvedPath& path) { return topLevel(drive, path).fd.get(); }

// Makes sure the chain level the path's folder borrows, if any, has its
// descriptor; the path's error otherwise.
bool openBorrowedTop(Drive& drive, ResolvedPath& result) {
    if (!result.opened.empty() || reopenLevel(drive, result.keptLevels - 1)) return true;
    result.error = errno == ENOENT ? USHORT(ERROR_PATH_NOT_FOUND) : errorFromErrno(errno);
    return false;
}

// Walks the first count names of parsed into result.
void walkNames(const ParsedPath& parsed, size_t count, bool noLinks, ResolvedPath& result) {
    Drive& drive = drives[size_t(parsed.driveIndex)];
    result.driveIndex = parsed.driveIndex;
    result.keptLevels = parsed.absolute ? 1 : drive.current.size();
    for (size_t i = 0; i < count; ++i) {
        std::string_view name = parsed.names[i];
        if (name == ".") continue;
        if (name == "..") {
            if (!result.opened.empty()) {
                result.opened.pop_back();
            } else if (result.keptLevels > 1) {
                --result.keptLevels;
            }
            continue;
        }
        if (!openBorrowedTop(drive, result)) return;
        const Level& parentLevel = topLevel(drive, result);
        int parent = parentLevel.fd.get();
        NameLookup found = lookupName(parent, name, &parentLevel.table);
        if (found.error) {
            result.error = found.error == ERROR_FILE_NOT_FOUND ? USHORT(ERROR_PATH_NOT_FOUND) : found.error;
            return;
        }
        int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0);
        Fd fd(openat(parent, found.hostName.c_str(), flags));
        if (!fd.valid() && errno == EACCES) {
            // A folder that may be passed through but not read, as chdir allows;
            // one that may not even be passed through is refused, as chdir does.
            if (faccessat(parent, found.hostName.c_str(), X_OK, 0) == 0) {
                fd.reset(openat(parent, found.hostName.c_str(), (flags & ~O_RDONLY) | O_PATH));
            } else {
                errno = EACCES;
            }
        }
        if (!fd.valid()) {
            int error = errno;
            result.error = error == ENOENT ? USHORT(ERROR_PATH_NOT_FOUND) : errorFromErrno(error);
            return;
        }
        result.opened.push_back(Level{std::move(fd), found.hostName, found.shortName});
    }
    openBorrowedTop(drive, result);
}

}  // namespace

int folderFd(const ResolvedPath& path) { return topFd(drives[size_t(path.driveIndex)], path); }

FolderTable** folderTableSlot(const ResolvedPath& path) {
    return &topLevel(drives[size_t(path.driveIndex)], path).table;
}

int parentFolderFd(const ResolvedPath& path) {
    size_t opened = path.opened.size();
    if (opened >= 2) return path.opened[opened - 2].fd.get();
    if (opened == 1) return chainLevelFd(path.driveIndex, path.keptLevels - 1);
    if (path.keptLevels >= 2) return chainLevelFd(path.driveIndex, path.keptLevels - 2);
    return -1;
}

void letGoOfFarLevels(Drive& drive) {
    if (drive.current.size() <= OPEN_CHAIN_LEVELS + 1) return;
    for (size_t index = drive.current.size() - OPEN_CHAIN_LEVELS - 1; index >= 1; --index) {
        Level& level = drive.current[index];
        if (!level.fd.valid()) break;  // and every level above it
        struct stat status;
        if (fstat(level.fd.get(), &status) != 0) break;  // kept: it cannot be known again
        level.identity = identityOf(status);
        level.fd.reset();
    }
}

uint64_t nextLevelSerial() {
    static uint64_t serial = 0;
    return ++serial;
}

int chainLevelFd(int driveIndex, size_t index) {
    Drive& drive = drives[size_t(driveIndex)];
    if (index >= drive.current.size()) {
        errno = ENOENT;
        return -1;
    }
    return reopenLevel(drive, index) ? drive.current[index].fd.get() : -1;
}

uint64_t chainLevelSerial(int driveIndex, size_t index) {
    if (driveIndex < 0 || size_t(driveIndex) >= drives.size()) return 0;
    const Drive& drive = drives[size_t(driveIndex)];
    return index < drive.current.size() ? drive.current[index].serial : 0;
}

namespace {

// Walks the path's folders; with lastNameApart, its last name (unless . or ..)
// is not walked but given back as lastName.
ResolvedPath resolvePath(const char* path, bool noLinks, bool lastNameApart) {
    ResolvedPath result;
    // The old calls' paths are CP437; the names inside are UTF-8, as the host's.
    std::string text = path ? nameFromCp437(path) : std::string();
    ParsedPath parsed = parsePath(path ? text.c_str() : nullptr);
    if (parsed.error) {
        result.error = parsed.error;
        return result;
    }
    size_t count = parsed.names.size();
    if (lastNameApart && count > 0 && parsed.names.back() != "." && parsed.names.back() != "..") {
        result.lastName = std::string(parsed.names.back());
        --count;
    }
    walkNames(parsed, count, noLinks, result);
    return result;
}

}  // namespace

ResolvedPath resolveParent(const char* path, bool noLinks) { return resolvePath(path, noLinks, true); }

ResolvedPath resolveFolder(const char* path, bool noLinks) { return resolvePath(path, noLinks, false); }

bool isCurrentDirectoryOfADrive(const struct stat& directory) {
    for (const Drive& drive : drives) {
        struct stat current;
        if (fstat(drive.current.back().fd.get(), &current) == 0 && sameEntry(current, directory))
            return true;
    }
    return false;
}

DriveTable& driveTable() { return driveTableRecord; }

FoundEntry findEntryName(const ResolvedPath& path) {
    FoundEntry found;
    NameLookup lookup = lookupName(folderFd(path), path.lastName, folderTableSlot(path));
    found.error = lookup.error;
    found.index = lookup.index;
    found.hostName = std::move(lookup.hostName);
    found.shortName = std::move(lookup.shortName);
    return found;
}

FoundEntry findEntry(const ResolvedPath& path) {
    FoundEntry found = findEntryName(path);
    if (found.error == NO_ERROR &&
        fstatat(folderFd(path), found.hostName.c_str(), &found.own, AT_SYMLINK_NOFOLLOW) != 0)
        found.error = errorFromErrno(errno);
    return found;
}

bool tableOnADriveChain(const FolderTable* table) {
    for (const Drive& drive : drives) {
        for (const Level& level : drive.current) {
            if (level.table == table) return true;
        }
    }
    return false;
}

}  // namespace hostfs

