// The drive table as it is set up, and the calls that move between drives
// and folders: the top of the host file system, which closes every search and
// forgets every folder table when the drives change.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/host/entry_status.h"
#include "platform/host/host_errors.h"
#include "platform/host/hostfs.h"
#include "platform/host/name_text.h"
#include "platform/host/open_file_limit.h"
#include "platform/host/paths.h"
#include "platform/host/searches.h"
#include "platform/host/short_names.h"

namespace hostfs {
namespace {

// Both references reach into the one table that driveTable() returns, so the changes made here are
// seen by its other users. currentDrive is an index into drives, not a letter or a drive number.
std::vector<Drive>& drives = driveTable().drives;
int& currentDrive = driveTable().current;

// Resolves links, "." and ".." so that folders can be compared as text, which folderHolds depends
// on. An empty result means failure, with the reason still in errno for hostfsConfigure to read.
std::string canonicalPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) return std::string();
    return buffer;
}

// Expects canonical paths. The character after the prefix must be a slash: "/srv/a" holds
// "/srv/a/x" but not "/srv/ab".
bool folderHolds(const std::string& folder, const std::string& path) {
    if (folder == "/") return true;
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// Makes startFolder the current directory of the drive that holds it. A
// folder on the way that cannot be opened, or whose short name cannot be told
// (its parent may not be read), leaves the drive at its root; the error is
// returned.
USHORT enterStartFolder(Drive& drive, const std::string& start) {
    // For the folder "/srv" and the start "/srv/a/b" the rest is "/a/b"; the empty name before its
    // first slash is skipped in the loop.
    std::string rest = drive.folder == "/" ? start.substr(1) : start.substr(drive.folder.size());
    size_t position = 0;
    while (position < rest.size()) {
        size_t end = rest.find('/', position);
        if (end == std::string::npos) end = rest.size();
        std::string name = rest.substr(position, end - position);
        position = end + 1;
        if (name.empty()) continue;
        int parent = drive.current.back().fd.get();
        // Opened relative to the level before it, without following links: the start path is
        // canonical, so a link met here was put there since.
        Fd fd(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        USHORT error = fd.valid() ? USHORT(NO_ERROR) : errorFromErrno(errno);
        std::string shortName;
        if (!error) {
            shortName = shortNameOf(parent, name);
            if (shortName.empty()) error = ERROR_ACCESS_DENIED;
        }
        if (error) {
            // Level 0, the drive's root, is what stays.
            drive.current.resize(1);
            return error == ERROR_FILE_NOT_FOUND ? USHORT(ERROR_PATH_NOT_FOUND) : error;
        }
        drive.current.push_back(Level{std::move(fd), name, shortName});
        letGoOfFarLevels(drive);
    }
    return NO_ERROR;
}

// Whether the drive's folder is gone: removed, or no longer the folder its
// path names (replaced, or a file system taken away from under it).
bool driveFolderGone(const Drive& drive) {
    struct stat root, named;
    // A removed folder still answers through its open descriptor, but with a link count of zero.
    if (fstat(drive.current.front().fd.get(), &root) != 0 || root.st_nlink == 0) return true;
    return stat(drive.folder.c_str(), &named) != 0 || !sameEntry(root, named);
}

// Reads items such as "C=/;D=/srv", skipping blank ones. On an error result may already hold the
// drives before the bad item, so the caller passes a vector it can throw away.
USHORT parseDriveTable(const std::string& table, std::vector<Drive>& result) {
    std::string text = table.empty() ? std::string("C=/") : table;
    size_t position = 0;
    // After the last item position is one past the size, which ends the loop. A trailing semicolon
    // leaves it equal to the size, and the empty item then read is skipped.
    while (position <= text.size()) {
        size_t end = text.find(';', position);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(position, end - position);
        position = end + 1;
        size_t first = item.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
        // The shortest item is a letter, the equals sign and one character of path, as in "C=/".
        if (item.size() < 3 || item[1] != '=') return ERROR_INVALID_PARAMETER;
        char letter = upperCharacter(item[0]);
        if (letter < 'A' || letter > 'Z') return ERROR_INVALID_DRIVE;
        for (const Drive& other : result) {
            if (other.letter == letter) return ERROR_INVALID_PARAMETER;
        }
        Drive drive;
        drive.letter = letter;
        drive.folder = canonicalPath(item.substr(2));
        if (drive.folder.empty()) return ERROR_PATH_NOT_FOUND;
        Fd root(open(drive.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root.valid()) return errorFromErrno(errno);
        // The root level carries no names, which is why the loops that build paths start at level
        // 1.
        drive.current.push_back(Level{std::move(root), std::string(), std::string()});
        result.push_back(std::move(drive));
    }
    // An empty table became "C=/" above, so this error is for one with nothing but blanks and
    // semicolons.
    return result.empty() ? ERROR_INVALID_PARAMETER : NO_ERROR;
}

// Joins the names noted when the levels were entered, without asking the host, so a folder renamed
// since appears under its old name.
std::string hostPathOf(const Drive& drive) {
    std::string path = drive.folder;
    for (size_t i = 1; i < drive.current.size(); ++i) {
        if (path.back() != '/') path += '/';
        path += drive.current[i].hostName;
    }
    return path;
}

}  // namespace
}  // namespace hostfs

using namespace hostfs;

// The table is parsed aside first, so a bad one returns its error and leaves the present drives
// and searches alone. A start folder that cannot be entered does not fail the call: its error is
// stored in the current drive's startError, where DosQCurDir finds it until a DosChDir on that
// drive succeeds.
USHORT hostfsConfigure(const std::string& table, const std::string& startFolder) {
    raiseOpenFileLimit();
    std::vector<Drive> parsed;
    USHORT error = parseDriveTable(table, parsed);
    if (error) return error;
    // The searches and the drives' levels point into the tables.
    closeAllSearches();
    drives.clear();
    forgetFolderTables();
    // The new drives' file systems are asked afresh.
    fileSystemAnswers() = FileSystemAnswers();
    drives = std::move(parsed);
    currentDrive = 0;
    std::string start = startFolder.empty() ? std::string() : canonicalPath(startFolder);
    USHORT startError = NO_ERROR;
    // errno is still the one canonicalPath left, so no other call may come between the two.
    if (start.empty()) startError = startFolder.empty() ? USHORT(ERROR_PATH_NOT_FOUND) : errorFromErrno(errno);
    if (startError == ERROR_FILE_NOT_FOUND) startError = ERROR_PATH_NOT_FOUND;
    size_t deepest = 0;
    bool found = false;
    // The drive with the longest folder holding the start wins: with C=/ and D=/srv, "/srv/a" lies
    // on both and D is taken. Of two drives on the same folder the first is kept.
    for (size_t i = 0; i < drives.size(); ++i) {
        if (!start.empty() && folderHolds(drives[i].folder, start) &&
            (!found || drives[i].folder.size() > drives[deepest].folder.size())) {
            deepest = i;
            found = true;
        }
    }
    if (found) {
        currentDrive = int(deepest);
        startError = enterStartFolder(drives[deepest], start);
    } else if (!startError) {
        startError = ERROR_PATH_NOT_FOUND;  // on no drive
    }
    // With no drive found currentDrive is still 0, so the first drive carries the error.
    drives[size_t(currentDrive)].startError = startError;
    return NO_ERROR;
}

USHORT hostfsConfigureFromEnvironment() {
    const char* table = std::getenv("KORVANEL_DRIVES");
    char working[PATH_MAX];
    // A working directory that is gone, or too long to be told, is no start folder.
    std::string start = getcwd(working, sizeof working) ? working : "";
    return hostfsConfigure(table ? table : "", start);
}

// The descriptor's link in /proc gives the path the folder has now, even after a rename. The noted
// names serve when that link cannot be read or the folder was removed.
std::string hostfsCurrentFolder() {
    if (drives.empty()) return "/";
    const Drive& drive = drives[size_t(currentDrive)];
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", drive.current.back().fd.get());
    char target[PATH_MAX];
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length > 0) {
        std::string path(target, size_t(length));
        static const std::string deleted = " (deleted)";
        // Linux adds this ending to the link of a removed folder. A living folder whose name ends
        // the same way also falls through to hostPathOf.
        bool gone = path.size() > deleted.size() &&
                    path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0;
        if (path[0] == '/' && !gone) return path;
    }
    return hostPathOf(drive);
}

bool hostfsHasHostEntry(const std::string& hostName) {
    // A slash would lead the lookup out of the current folder.
    if (drives.empty() || hostName.empty() || hostName == "." || hostName == ".." ||
        hostName.find('/') != std::string::npos) {
        return false;
    }
    struct stat status;
    return fstatat(drives[size_t(currentDrive)].current.back().fd.get(), hostName.c_str(), &status,
                   AT_SYMLINK_NOFOLLOW) == 0;
}

bool hostfsHostNameFor(const std::string& word, std::string& hostName) {
    if (drives.empty() || word.empty() || word == "." || word == ".." ||
        word.find_first_of("/\\") != std::string::npos) {
        return false;
    }
    // A short name means the entry the panel shows under it, as in every file
    // call, even where another entry's host name is spelt the same: a name
    // typed in for the entry under the bar must reach that entry.
    const Level& level = drives[size_t(currentDrive)].current.back();
    NameLookup found = lookupName(level.fd.get(), word, &level.table);
    // False also when the word is already the host name; hostName is set only when true is
    // returned.
    if (found.error || found.hostName == word) return false;
    hostName = found.hostName;
    return true;
}

// The drive is touched only once the whole path has resolved, so a failed call leaves its folder
// as it was. A path on another drive changes that drive's folder and not the current drive.
USHORT DosChDir(const CHAR* pszDirPath, ULONG ulReserved) {
    if (USHORT f = platformFault("DosChDir")) return f;
    if (drives.empty()) return ERROR_INVALID_DRIVE;
    ResolvedPath path = resolveFolder(pszDirPath, (ulReserved & CHDIR_NOT_INTO_LINK) != 0);
    if (path.error) return path.error;
    Drive& drive = drives[size_t(path.driveIndex)];
    // With keptLevels 2 and one opened level, the root and the first folder stay and the new
    // folder becomes the third level.
    drive.current.resize(path.keptLevels);
    for (Level& level : path.opened) drive.current.push_back(std::move(level));
    letGoOfFarLevels(drive);
    drive.startError = NO_ERROR;
    return NO_ERROR;
}

USHORT DosQCurDisk(USHORT* pusDriveNumber, ULONG* pulLogicalDrives) {
    if (USHORT f = platformFault("DosQCurDisk")) return f;
    if (drives.empty()) return ERROR_INVALID_DRIVE;
    // Drives are numbered from A as 1, so C gives 3.
    if (pusDriveNumber) *pusDriveNumber = USHORT(drives[size_t(currentDrive)].letter - 'A' + 1);
    if (pulLogicalDrives) {
        ULONG map = 0;
        // Bit 0 stands for A: drives C and D give 4 + 8 = 12.
        for (const Drive& drive : drives) map |= ULONG(1) << (drive.letter - 'A');
        *pulLogicalDrives = map;
    }
    return NO_ERROR;
}

// Only the index moves; each drive keeps its own current folder.
USHORT DosSelectDisk(USHORT usDriveNumber) {
    if (USHORT f = platformFault("DosSelectDisk")) return f;
    int index = driveIndexOfNumber(usDriveNumber);
    if (index < 0) return ERROR_INVALID_DRIVE;
    currentDrive = index;
    return NO_ERROR;
}

// Gives the path in short names, without drive letter or leading backslash, so the root is an
// empty string. Drive number 0 means the current drive.
USHORT DosQCurDir(USHORT usDriveNumber, CHAR* pszPathBuf, USHORT* pcbPathBuf) {
    if (USHORT f = platformFault("DosQCurDir")) return f;
    if (!pcbPathBuf) return ERROR_INVALID_PARAMETER;
    if (drives.empty()) return ERROR_INVALID_DRIVE;
    int index = currentDrive;
    if (usDriveNumber != 0) {
        index = driveIndexOfNumber(usDriveNumber);
        if (index < 0) return ERROR_INVALID_DRIVE;
    }
    const Drive& drive = drives[size_t(index)];
    // Reported before the levels are looked at, since after a failed start they show the root,
    // which is not where the program was started.
    if (drive.startError) return drive.startError;
    if (driveFolderGone(drive)) return ERROR_PATH_NOT_FOUND;
    std::string text;
    for (size_t i = 1; i < drive.current.size(); ++i) {
        if (i > 1) text += '\\';
        text += nameToCp437(drive.current[i].shortName);
    }
    // The closing null counts: "A\B" needs 4 bytes and the root needs 1.
    size_t needed = text.size() + 1;
    // A null buffer is answered like one too small, so a caller can ask for the size first. The
    // size is written back only here, capped at what a USHORT holds.
    if (needed > *pcbPathBuf || !pszPathBuf) {
        *pcbPathBuf = USHORT(needed > 0xFFFF ? 0xFFFF : needed);
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(pszPathBuf, text.c_str(), needed);
    return NO_ERROR;
}
