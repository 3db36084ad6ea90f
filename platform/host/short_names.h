// The folder tables: each host folder's entries with their short names,
// read from the folder and kept up to date by what this program changes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host/entry_status.h"
#include "platform/host/read_ahead.h"
#include "platform/os2.h"

namespace hostfs {

// Whether text is a name of the old form: 1 to 8 of A-Z 0-9 _ - ~ and the
// letters of code page 437 (in UTF-8), optionally a full stop and 1 to 3
// more. Upper case only (see name_text.h).
bool isOldFormName(std::string_view text);
// a to z and code page 437's small letters that have a capital there, in their capitals.
std::string upperCased(std::string_view text);
// a to z in upper case; every other byte as it is.
inline char upperCharacter(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }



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

// One entry of a folder table; its names are kept in the table's names: the
// host name, and the short name right after the host name's NUL when the two
// differ. Eight bytes, as a large folder holds many of them.
struct FolderEntry {
    uint32_t hostAt = 0;  // where the host name begins
    uint16_t hostLength = 0;
    uint8_t shortLength = 0;
    bool present : 1 = true;
    bool shortApart : 1 = false;  // the short name is stored after the host name
    bool shortSlot : 1 = false;   // the short name has a slot of its own in byName
    bool seen : 1 = false;        // delivered by the read under way
};
static_assert(sizeof(FolderEntry) == 8);

// Hashing and comparing names with the case of A to Z and of code page 437's
// letter pairs ignored.
uint32_t foldedHash(std::string_view text);
bool foldedEqual(std::string_view a, std::string_view b);

// Names by their folded hash, with open addressing over name numbers (an
// entry's host name is 2 x entry, its short name, when it has a slot of its
// own, 2 x entry + 1): a folder's names cost no allocation each and four
// bytes a slot. The one hash table of the folder tables: of a table's
// entries, and of a read's newcomers. A slot keeps no hash: a search visits
// every name of the run its hash starts in, and the visitor tells by the
// names themselves which it wants; growing the table asks the hash of each
// name again. Nothing is ever taken out but all at once (an entry that goes
// keeps its names), so a search runs to the first empty slot and meets every
// name with the same hash. Name numbers are below 2^32 - 1 (a table holds
// fewer than 2^31 entries).
struct NameIndex {
    std::vector<uint32_t> slots;  // name number + 1; 0 is an empty slot
    size_t used = 0;
};
// Takes every name out, keeping the room.
void indexClear(NameIndex& index);
// The slot where a run for hash starts in an index of slots slots: the hash
// scaled to the size, which need not be a power of two.
inline size_t indexStart(uint32_t hash, size_t slots) { return size_t((uint64_t(hash) * slots) >> 32); }
inline size_t indexNext(size_t at, size_t slots) { return at + 1 == slots ? 0 : at + 1; }
// Room for count more names without growing on the way; hashOf(name) gives
// the hash of a name already in the index.
template <typename HashOf>
void indexReserve(NameIndex& index, size_t count, HashOf&& hashOf) {
    // At most two slots in three in use keeps the runs short; an index that
    // grows at least doubles, so that names added one by one cost no new
    // index each.
    size_t wanted = (index.used + count) * 3 / 2 + 1;
    if (index.slots.size() >= wanted) return;
    size_t size = std::max<size_t>({16, wanted, index.used > 0 ? index.slots.size() * 2 : 0});
    std::vector<uint32_t> old = std::move(index.slots);
    index.slots.assign(size, 0);
    for (uint32_t slot : old) {
        if (slot == 0) continue;
        size_t at = indexStart(hashOf(slot - 1), size);
        while (index.slots[at] != 0) at = indexNext(at, size);
        index.slots[at] = slot;
    }
}
template <typename HashOf>
void indexAdd(NameIndex& index, uint32_t hash, uint32_t name, HashOf&& hashOf) {
    indexReserve(index, 1, hashOf);
    size_t size = index.slots.size();
    size_t at = indexStart(hash, size);
    while (index.slots[at] != 0) at = indexNext(at, size);
    index.slots[at] = name + 1;
    ++index.used;
}
// Calls visit(name) for each name in the run of slots where hash starts (every
// name added with this hash among them), until visit returns true; returns
// whether it did.
template <typename Visit>
bool indexVisit(const NameIndex& index, uint32_t hash, Visit&& visit) {
    size_t size = index.slots.size();
    if (size == 0) return false;
    for (size_t at = indexStart(hash, size);; at = indexNext(at, size)) {
        uint32_t slot = index.slots[at];
        if (slot == 0) return false;
        if (visit(slot - 1)) return true;
    }
}

// One entry that a directory read delivered. Packed: five bytes, not eight,
// as a listing holds one for each entry of the folder.
struct [[gnu::packed]] ListedEntry {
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
    // Changes whenever this program changes the folder (an entry made,
    // removed, renamed or replaced), and is never one another table has had:
    // what is kept of the folder's entries (a search's delivered status,
    // statuses read ahead) holds while it is unchanged.
    uint64_t generation = 0;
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
    static uint32_t shortAt(const FolderEntry& entry) {
        return entry.shortApart ? entry.hostAt + entry.hostLength + 1 : entry.hostAt;
    }
    std::string_view shortName(const FolderEntry& entry) const {
        return std::string_view(names.data() + shortAt(entry), entry.shortLength);
    }
    const char* shortNameText(const FolderEntry& entry) const { return names.data() + shortAt(entry); }
    // Every entry, present or gone, by its short name and by its host name
    // with case ignored: an entry whose two names have the same folded hash
    // (a host name that is its own short name) stands there once, by its host
    // name (see NameIndex for the numbers of the names). Every name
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
// ahead, when given, is what a worker read of the folder, used in place of
// reading it while the folder's times say it still holds (used is set then).
using SharedListing = std::shared_ptr<const std::vector<ListedEntry>>;
struct ListingAhead {
    const AheadListing* listing = nullptr;
    const ReadAheadNames* names = nullptr;
    bool used = false;
};
USHORT scanFolder(int dirFd, FolderTable*& table, SharedListing* listing, bool bySearch = false,
                  int reader = -1, const struct stat* status = nullptr, ListingAhead* ahead = nullptr);
// A search has the table open, or has closed it; walk: a search of a tree
// walk (FIND_WALK).
void tableSearchOpened(FolderTable& table, bool walk);
void tableSearchClosed(FolderTable& table, bool walk);
// Whether a search of a tree walk is open.
bool walkInProgress();
// Drops the tables that only walks used and that nothing uses any more but
// what stillHeld tells of (a drive's current directory chain).
void dropReleasedTables(bool (*stillHeld)(const FolderTable* table));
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
// Records that this program changed an entry of the folder in place (a
// copy over it), for what is kept of its entries.
void noteChanged(int dirFd, FolderTable** table = nullptr);
// Forgets every table and the room kept for reading folders; the generations go on.
void forgetFolderTables();
// The short name of hostName in the folder, assigning one when needed.
std::string shortNameOf(int dirFd, const std::string& hostName);

}  // namespace hostfs
