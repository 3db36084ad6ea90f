// What the host file-system modules share among themselves: open directory
// descriptors, the drive table with its emulated current directories, the
// per-folder short-name tables and the resolution of old-form paths.
#pragma once

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/os2.h"

namespace hostfs {

// ---------------------------------------------------------------------------
// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// ---------------------------------------------------------------------------
// Errors (host_errors.cpp)

// The old error number for a host errno.
USHORT errorFromErrno(int error);

// ---------------------------------------------------------------------------
// Short names (short_names.cpp)

// Whether text is a name of the old form: 1 to 8 of A-Z 0-9 _ - ~ and the
// letters of code page 437 (in UTF-8), optionally a full stop and 1 to 3
// more. Upper case only (see name_text.h).
bool isOldFormName(std::string_view text);
// a to z and code page 437's small letters that have a capital there, in their capitals.
std::string upperCased(std::string_view text);
// a to z in upper case; every other byte as it is.
inline char upperCharacter(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
// Whether two statuses are of the same entry.
inline bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Renames from to to, never replacing an entry that is there (EEXIST then):
// renameat2 with RENAME_NOREPLACE, or where the file system lacks the flag a
// hard link and an unlink, or a check before the rename. -1 with errno set.
int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to);

// An entry's identity on the host (its device and inode), as a key of maps.
struct EntryIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const EntryIdentity&) const = default;
};
struct EntryIdentityHash {
    size_t operator()(const EntryIdentity& id) const {
        return std::hash<uint64_t>()(uint64_t(id.device) * 0x9E3779B97F4A7C15ull ^ uint64_t(id.inode));
    }
};
inline EntryIdentity identityOf(const struct stat& status) {
    return EntryIdentity{status.st_dev, status.st_ino};
}

// The stem (up to six allowed characters) and extension (up to three) that the
// aliases of a host name are made of.
struct AliasParts {
    std::string stem;
    std::string extension;
};
AliasParts aliasPartsOf(std::string_view hostName);
// The alias with the given number: the stem shortened so that the whole name
// part, "~" and the number included, holds at most eight characters.
std::string aliasWithNumber(const AliasParts& parts, unsigned number);

// One record of a getdents64 read of a folder.
struct LinuxDirent {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Reads the open directory reader from where it stands to its end and calls
// visit(name, type) for each entry but "." and "..". Returns 0, or -1 with
// errno set. The read buffer is kept between calls; a visit must not read
// another directory this way.
template <typename Visit>
int readDirectoryEntries(int reader, Visit visit) {
    // As large as the usual directory reads take; a folder of many entries
    // takes a few more calls, not more memory.
    static thread_local std::vector<char> buffer(32 * 1024);
    for (;;) {
        long got = syscall(SYS_getdents64, reader, buffer.data(), buffer.size());
        if (got <= 0) return got < 0 ? -1 : 0;
        for (long offset = 0; offset < got;) {
            auto* entry = reinterpret_cast<LinuxDirent*>(buffer.data() + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            visit(name, entry->d_type);
        }
    }
}

// One entry of a folder table; its names are kept in the table's names.
struct FolderEntry {
    uint32_t hostAt = 0;   // where the host name begins
    uint32_t shortAt = 0;  // where the short name begins (hostAt when they are the same)
    uint16_t hostLength = 0;
    uint8_t shortLength = 0;
    bool present = true;
    uint32_t seenInScan = 0;  // the low bits of the scan that last saw it
};

// Hashing and comparing names with the case of A to Z and of code page 437's
// letter pairs ignored.
uint32_t foldedHash(std::string_view text);
bool foldedEqual(std::string_view a, std::string_view b);

// The entries of a folder table by one of their names, with open addressing
// over entry numbers: a folder's names cost no allocation each. Nothing is
// ever taken out (an entry that goes keeps its names), so a search runs to the
// first empty slot and meets every entry whose name has the same hash.
struct NameIndex {
    std::vector<uint64_t> slots;  // hash << 32 | entry + 1; 0 is an empty slot
    size_t used = 0;
};
void indexAdd(NameIndex& index, uint32_t hash, uint32_t entry);
// Room for count more entries without growing on the way.
void indexReserve(NameIndex& index, size_t count);
// Calls visit(entry) for each entry added with this hash, in the order of the
// probe, until visit returns true; returns whether it did.
template <typename Visit>
bool indexVisit(const NameIndex& index, uint32_t hash, Visit&& visit) {
    if (index.slots.empty()) return false;
    size_t mask = index.slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        uint64_t slot = index.slots[at];
        if (slot == 0) return false;
        if (uint32_t(slot >> 32) == hash && visit(uint32_t(slot) - 1)) return true;
    }
}

// One entry that a directory read delivered.
struct ListedEntry {
    uint32_t index;         // in the folder table
    unsigned char type;     // DT_* from the directory read
};

// The short names of one host folder. A name once given keeps meaning its
// host entry for the rest of the run; entries that are gone keep their names
// reserved, so that nothing a panel or a walk holds comes to mean another entry.
struct FolderTable {
    // The folder's modification and change times when the table last matched
    // its contents; a lookup that misses reads the folder again unless those
    // times are unchanged and were old enough at the read that a later change
    // would have moved them.
    timespec syncedModified{};
    timespec syncedChanged{};
    timespec syncedAt{};
    bool synced = false;
    uint64_t scanCount = 0;
    // The entries of the last read in host order, while nothing this program
    // did to the folder has made them out of date.
    // Shared with the searches that deliver it; a read while one of them
    // still holds it makes a new one.
    std::shared_ptr<std::vector<ListedEntry>> lastListing;
    bool lastListingValid = false;

    // Every name of the entries, each ended by a NUL, so that a folder of many
    // entries costs no allocation per name; a short name that is its host
    // name is kept once.
    std::vector<char> names;
    std::deque<FolderEntry> entries;  // never shrinks
    std::string_view hostName(const FolderEntry& entry) const {
        return std::string_view(names.data() + entry.hostAt, entry.hostLength);
    }
    const char* hostNameText(const FolderEntry& entry) const { return names.data() + entry.hostAt; }
    std::string_view shortName(const FolderEntry& entry) const {
        return std::string_view(names.data() + entry.shortAt, entry.shortLength);
    }
    const char* shortNameText(const FolderEntry& entry) const { return names.data() + entry.shortAt; }
    // Every entry, present or gone, by its short name and by its host name
    // with case ignored: an entry whose two names have the same folded hash
    // (a host name that is its own short name) stands there once. Every name
    // ever given is found there; an exact host name is found among the
    // entries of its key. An entry made again under the host name of a gone
    // one is that entry again and gets its old name back, so no two entries
    // ever share an exact host name.
    NameIndex byName;
    uint32_t presentCount = 0;
    std::unordered_map<std::string, unsigned> nextNumber;  // per alias stem

    // The folder the table is of.
    dev_t device = 0;
    ino_t inode = 0;
    // Whether no name of the table has been handed out but to tree walks: the
    // names a walk is given are held only while the walk is in the folder or
    // below it, so such a table is dropped once no search has it open and no
    // drive's current directory chain points to it (nothing can hold one of
    // its names then). Another search that hands out one of its names, or a
    // lookup outside a walk, makes the table one to keep.
    bool walkOnly = false;
    unsigned openSearches = 0;
    bool releasable = false;  // waiting in the list of tables to drop
};

// A name found in a folder.
struct NameLookup {
    USHORT error = NO_ERROR;  // 0, 2 not found, 5 ambiguous
    uint32_t index = 0;
    std::string hostName;
    std::string shortName;
};

// Reads the whole folder once, updates its table and returns the entries in
// host order (used by the searches, which need the listing anyway). A folder
// known not to have changed since its last read is not read again. bySearch:
// a search reads it, which keeps the table itself when it hands out one of
// its names (see FolderTable::walkOnly); otherwise the table is kept. reader,
// when given, is a descriptor of the folder just opened, which the read may use;
// status, when given, the folder's status the caller has just taken.
using SharedListing = std::shared_ptr<const std::vector<ListedEntry>>;
USHORT scanFolder(int dirFd, FolderTable*& table, SharedListing* listing, bool bySearch = false,
                  int reader = -1, const struct stat* status = nullptr);
// A search has the table open, or has closed it.
void tableSearchOpened(FolderTable& table);
void tableSearchClosed(FolderTable& table);
// Drops the tables that only walks used and that nothing uses any more.
void dropReleasedTables();
// How many folder tables are kept (for the tests).
size_t folderTableCount();
// Finds name (a short name, or a host name with case ignored) in the folder.
// table, when given, caches the folder's table between calls.
NameLookup lookupName(int dirFd, std::string_view name, FolderTable** table = nullptr);
// Finds the present entry whose host name is hostName with letter case
// ignored (short names play no part): 0, 2 when there is none, 5 when two
// entries match.
NameLookup lookupHostName(int dirFd, std::string_view hostName, FolderTable** table = nullptr);
// Records that this program made (or replaced) hostName in the folder, or
// removed one, so that the table need not read the folder again for it.
void noteAdded(int dirFd, const std::string& hostName, FolderTable** table = nullptr);
void noteRemoved(int dirFd, const std::string& hostName, FolderTable** table = nullptr);
// Forgets every table.
void forgetFolderTables();
// The short name of hostName in the folder, assigning one when needed.
std::string shortNameOf(int dirFd, const std::string& hostName);

// ---------------------------------------------------------------------------
// Drives and paths (drives_paths.cpp)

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

// Whether an open directory is the current directory of any drive.
bool isCurrentDirectoryOfADrive(const struct stat& directory);
// Whether a level of any drive's current directory chain points to the table.
bool tableOnADriveChain(const FolderTable* table);

// ---------------------------------------------------------------------------
// Entry information (searches.cpp)

struct EntryInfo {
    FDATE date;
    FTIME time;
    uint64_t size;
    uint64_t allocated;
    USHORT attributes;
    bool link;
};

// Packs a host time into the old date and time, in local time, clamped to the
// years the old fields can hold.
void packTime(time_t seconds, FDATE& date, FTIME& time);
// The attributes of an entry: kind from kindStatus (the target of a link),
// permissions from ownStatus.
USHORT attributesOf(std::string_view hostName, const struct stat& kindStatus,
                    const struct stat& ownStatus, bool link);
bool isReadOnly(const struct stat& status);

// Closes every search (a new drive table).
void closeAllSearches();
// Whether a search of a tree walk (FIND_WALK) is open.
bool walkInProgress();

// The status that the last delivery of a search took of its entry, handed to
// a call on that same entry that follows at once (Erase deletes each file
// right after its search delivered it, with the search still open). Given
// only when the entry is the folder table's entry index, its search is still
// open, the status is at most a moment old, and this program has changed
// nothing since; it is given once.
bool takeDeliveredStatus(const FolderTable* table, uint32_t index, struct stat& own);
// Every call that changes entries forgets that status first.
void forgetDeliveredStatus();

// ---------------------------------------------------------------------------
// File operations (file_operations.cpp, file_copy.cpp)

// The entry a resolved path's last name stands for.
struct FoundEntry {
    USHORT error = NO_ERROR;
    std::string hostName;
    std::string shortName;
    struct stat own {};  // the entry itself, never a link's target
};
// With justDelivered, the status the search delivery took a moment ago
// stands in for a new one (see takeDeliveredStatus).
FoundEntry findEntry(const ResolvedPath& path, bool justDelivered = false);

// The host name a Copy or Move target gets: when the target's last name is
// the source's short name (or the target names only a folder), the entry of
// the target folder whose host name is the source's with letter case
// ignored, or the source's host name; else the entry that name already means
// in the target folder, else the name as given (which must then be of the old
// form). error is 5 when two entries would be meant.
std::string targetHostName(const ResolvedPath& target, const FoundEntry& source, USHORT& error);

}  // namespace hostfs

// Raises the soft limit of open files to the hard limit, for deep walks.
void raiseOpenFileLimit();
