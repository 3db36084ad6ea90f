// The drive table, each drive's current directory as a chain of open
// folders, and the resolution of old-form paths to host folders and names.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/entry_status.h"
#include "platform/host/short_names.h"
#include "platform/os2.h"

namespace hostfs {

struct Level {
    Fd fd;
    std::string hostName;   // empty for a drive's root
    std::string shortName;  // empty for a drive's root
    mutable FolderTable* table = nullptr;  // the folder's short names, once looked at
};

struct Drive {
    char letter = 'C';
    std::string folder;          // host path of the drive's root
    std::vector<Level> current;  // [0] is the root, then one level per directory
};

// The drives, and the index of the current one.
struct DriveTable {
    std::vector<Drive> drives;
    int current = 0;
};
DriveTable& driveTable();
// The drive with this letter, or with this number (1 for A); -1 when none.
int driveIndexOf(char letter);
int driveIndexOfNumber(USHORT number);

// A path resolved to its folder and, unless it named a folder itself, its last name.
struct ResolvedPath {
    USHORT error = NO_ERROR;
    int driveIndex = 0;
    // The directories of the path: the first keptLevels of the drive's current
    // chain (borrowed) followed by the levels opened for this path.
    size_t keptLevels = 0;
    std::vector<Level> opened;
    std::string lastName;  // empty when the path ends in a folder ("\", ".", "..", "D:")
    bool atRoot() const { return keptLevels + opened.size() == 1; }
};

// The descriptor of the folder a resolved path ends in (its last name's folder).
int folderFd(const ResolvedPath& path);
// The cache slot of the folder's table, for lookupName and the notes.
FolderTable** folderTableSlot(const ResolvedPath& path);
// The folder above folderFd(path), or -1 at a drive's root.
int parentFolderFd(const ResolvedPath& path);

// Resolves every name of path but the last, which is left in lastName. With
// noLinks, no symbolic link is followed on the way.
ResolvedPath resolveParent(const char* path, bool noLinks = false);
// Resolves path as a folder, every name included.
ResolvedPath resolveFolder(const char* path, bool noLinks);

// The entry a resolved path's last name stands for.
struct FoundEntry {
    USHORT error = NO_ERROR;
    uint32_t index = 0;  // in the folder's table
    std::string hostName;
    std::string shortName;
    struct stat own {};  // the entry itself, never a link's target
};
// The entry's names, without its status (own is left empty).
FoundEntry findEntryName(const ResolvedPath& path);
// The entry's names and status.
FoundEntry findEntry(const ResolvedPath& path);

// Whether an open directory is the current directory of any drive.
bool isCurrentDirectoryOfADrive(const struct stat& directory);
// Whether a level of any drive's current directory chain points to the table.
bool tableOnADriveChain(const FolderTable* table);

}  // namespace hostfs
