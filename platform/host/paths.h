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

// A number that tells a level of a current directory chain from every other
// level made in this run.
uint64_t nextLevelSerial();

struct Level {
    Fd fd;  // let go of far up a deep chain (see chainLevelFd)
    std::string hostName;   // empty for a drive's root
    std::string shortName;  // empty for a drive's root
    mutable FolderTable* table = nullptr;  // the folder's short names, once looked at
    uint64_t serial = nextLevelSerial();
    // The folder, taken when the descriptor is let go of, so that the folder
    // opened anew for the level is known to be it.
    EntryIdentity identity{};
};

struct Drive {
    char letter = 'C';
    std::string folder;          // host path of the drive's root
    std::vector<Level> current;  // [0] is the root, then one level per directory
    // Why the folder the program was started in could not be this drive's
    // current directory (which is its root instead); reported by DosQCurDir
    // until the current directory is next set.
    USHORT startError = NO_ERROR;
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

// The descriptor of a level of a drive's current directory chain. Only the
// root and the last few levels of a chain keep theirs, so that a deep current
// directory holds a few descriptors and not one a level; a level further up
// is opened anew from the level below it through "..", and must be the folder
// it was. -1, with errno set, when it cannot be opened or is another folder.
int chainLevelFd(int driveIndex, size_t index);
// The serial of that level, or 0 when the chain is not that deep.
uint64_t chainLevelSerial(int driveIndex, size_t index);
// Lets go of the descriptors of the levels above the last few of the chain;
// after every change that makes the chain deeper.
void letGoOfFarLevels(Drive& drive);

// Whether an open directory is the current directory of any drive.
bool isCurrentDirectoryOfADrive(const struct stat& directory);
// Whether a level of any drive's current directory chain points to the table.
bool tableOnADriveChain(const FolderTable* table);

}  // namespace hostfs
