// Short names of the old form for host entries, and the per-folder tables
// that keep every name given out meaning the same host entry.
#include "platform/host/short_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/host/host_errors.h"
#include "platform/common/cp437.h"
#include "platform/host/name_text.h"

namespace hostfs {
namespace {

// A change of a folder's contents moves its modification time on, but only by
// the clock's granularity; a table read this long after the last change is
// known to see every later change as a new time.
constexpr long long CLOCK_GRANULARITY_NS = 50'000'000;
// File systems that keep whole seconds only (FAT keeps even ones) show times
// without a fraction; their folders must be older than that before a read
// can count as seeing every later change.
constexpr long long WHOLE_SECONDS_GRANULARITY_NS = 2'000'000'000;
// How long a table read counts as showing that a host name has no case twin.
constexpr long long HOST_NAME_TRUST_NS = 1'000'000'000;


// Appends text and a NUL (inserted, not first zeroed and then copied over).
inline void appendWithNul(std::vector<char>& names, std::string_view text) {
    names.insert(names.end(), text.begin(), text.end());
    names.push_back('\0');
}

// Names one after the other, each ended by a NUL, and where each begins: a
// folder's new names without an allocation each.
struct NameList {
    std::vector<char> text;
    std::vector<uint32_t> at;
    size_t size() const { return at.size(); }
    std::string_view operator[](size_t i) const {
        size_t end = i + 1 < at.size() ? at[i + 1] : text.size();
        return std::string_view(text.data() + at[i], end - at[i] - 1);
    }
    void add(std::string_view name) {
        at.push_back(uint32_t(text.size()));
        appendWithNul(text, name);
    }
};

// The folder tables, and the room their reads keep from one read to the
// next so that a walk's many small folders cost no allocation each. Only the
// program's thread uses them.
struct FolderTables {
    std::unordered_map<EntryIdentity, std::unique_ptr<FolderTable>, EntryIdentityHash> byFolder;
    // Tables that only walks used, whose last search has closed: dropped as
    // soon as no drive's current directory chain points to them either.
    std::vector<FolderTable*> released;
    unsigned openWalkSearches = 0;  // searches of tree walks (FIND_WALK) open
    uint64_t lastGeneration = 0;    // the last generation given to a table
    // A read's scratch (see emptyScratch).
    std::vector<char> directoryBuffer;
    NameList newcomers;
    std::vector<uint32_t> newcomerSlots;
    std::vector<uint32_t> indices;
    // addNewcomers' scratch.
    std::vector<uint32_t> hashes;
    std::vector<uint8_t> kinds;
    NameIndex newcomersByName;
    std::vector<uint32_t> needAlias;
};
FolderTables folderTables;
auto& tables = folderTables.byFolder;
auto& releasedTables = folderTables.released;

// A new generation for a table that has changed (or is new): never one that
// any table has had.
void bumpGeneration(FolderTable& table) { table.generation = ++folderTables.lastGeneration; }

constexpr bool allowedInName(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '~';
}

// Which bytes a name of the old form may hold: as they are, and once upper-cased.
struct NameCharacters {
    bool allowed[256];
    bool allowedOnceUpperCased[256];
};
constexpr NameCharacters makeNameCharacters() {
    NameCharacters table{};
    for (unsigned c = 0; c < 256; ++c) {
        table.allowed[c] = allowedInName((unsigned char)c);
        unsigned upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        table.allowedOnceUpperCased[c] = allowedInName((unsigned char)upper);
    }
    return table;
}
constexpr NameCharacters nameCharacters = makeNameCharacters();

// The folded hash is FNV-1a over the upper-cased bytes: the capitals of code
// page 437's letters in UTF-8, every other byte as it is.
constexpr uint32_t FOLDED_HASH_START = 2166136261u;
inline void addToFoldedHash(uint32_t& hash, uint8_t byte) {
    hash ^= byte;
    hash *= 16777619u;
}

// How far a name has gone as one of the old form: up to eight allowed
// characters, then optionally a full stop and one to three more.
struct OldFormProgress {
    unsigned nameLength = 0;
    unsigned extensionLength = 0;
    bool inExtension = false;
    bool broken = false;
};

// One more character of the name: a full stop, or one allowed or not.
inline void takeOldFormCharacter(OldFormProgress& form, bool fullStop, bool allowed) {
    if (fullStop) {
        if (form.inExtension || form.nameLength == 0) form.broken = true;
        form.inExtension = true;
        return;
    }
    if (!allowed || (form.inExtension ? ++form.extensionLength > 3 : ++form.nameLength > 8))
        form.broken = true;
}

inline bool oldFormComplete(const OldFormProgress& form) {
    return !form.broken && form.nameLength > 0 && (!form.inExtension || form.extensionLength > 0);
}

// Whether text is of the old form. onceUpperCased: each character counts in
// its capital. Bytes below 0x80 go by the tables; the rest are the letters
// of code page 437 in UTF-8, or no name character.
bool hasOldForm(std::string_view text, bool onceUpperCased) {
    const bool(&ascii)[256] = onceUpperCased ? nameCharacters.allowedOnceUpperCased : nameCharacters.allowed;
    OldFormProgress form;
    for (size_t at = 0; at < text.size() && !form.broken;) {
        uint8_t byte = uint8_t(text[at]);
        bool allowed = ascii[byte];
        if (byte < 0x80) {
            ++at;
        } else {
            NameCharacter c = nameCharacterAt(text, at);
            allowed = c.valid && allowedInShortName(onceUpperCased ? capitalOf(c.codePoint) : c.codePoint);
            at += c.length;
        }
        takeOldFormCharacter(form, byte == '.', allowed);
    }
    return oldFormComplete(form);
}

// Whether text upper-cased is of the old form.
bool oldFormOnceUpperCased(std::string_view text) { return hasOldForm(text, true); }

// A newcomer's folded hash and whether it is of the old form once
// upper-cased. A name of plain ASCII (most are) is looked at once for both.
void hashAndForm(std::string_view text, uint32_t& hash, bool& oldForm) {
    uint32_t ascii = FOLDED_HASH_START;
    OldFormProgress form;
    for (char c : text) {
        uint8_t byte = uint8_t(c);
        if (byte >= 0x80) {
            hash = foldedHash(text);
            oldForm = oldFormOnceUpperCased(text);
            return;
        }
        addToFoldedHash(ascii, uint8_t(upperCharacter(c)));
        takeOldFormCharacter(form, byte == '.', nameCharacters.allowedOnceUpperCased[byte]);
    }
    hash = ascii;
    oldForm = oldFormComplete(form);
}

// The first count characters of text that a short name may hold, in their capitals.
std::string allowedPrefix(std::string_view text, size_t count) {
    std::string result;
    size_t characters = 0;
    for (size_t at = 0; at < text.size() && characters < count;) {
        NameCharacter c = nameCharacterAt(text, at);
        at += c.length;
        if (!c.valid) continue;
        uint32_t capital = capitalOf(c.codePoint);
        if (!allowedInShortName(capital)) continue;
        appendUtf8(result, capital);
        ++characters;
    }
    return result;
}

long long nanoseconds(const timespec& t) { return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec; }

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the folder's contents are still those of the table's last read:
// neither time has moved since, and both were old enough at the read that a
// change after it could not have kept them. The change time is compared too
// because the modification time can be set back by hand; the change time
// cannot.
bool timesStillHold(const timespec& modified, const timespec& changed, const timespec& readAt,
                    const struct stat& folder) {
    long long latest = std::max(nanoseconds(folder.st_mtim), nanoseconds(folder.st_ctim));
    bool wholeSeconds = folder.st_mtim.tv_nsec == 0 && folder.st_ctim.tv_nsec == 0;
    long long granularity = wholeSeconds ? WHOLE_SECONDS_GRANULARITY_NS : CLOCK_GRANULARITY_NS;
    return sameTime(folder.st_mtim, modified) && sameTime(folder.st_ctim, changed) &&
           nanoseconds(readAt) - latest >= granularity;
}

bool tableIsFresh(const FolderTable& table, const struct stat& folder) {
    return table.synced && timesStillHold(table.syncedModified, table.syncedChanged, table.syncedAt, folder);
}

// The same for what a worker read of the folder ahead of the walk.
bool listingAheadHolds(const AheadListing& ahead, const struct stat& folder) {
    return identityOf(ahead.folder) == identityOf(folder) &&
           timesStillHold(ahead.folder.st_mtim, ahead.folder.st_ctim, ahead.readAt, folder);
}

// Appends text and its NUL to the table's names; returns where it begins.
uint32_t storeName(FolderTable& table, std::string_view text) {
    size_t at = table.names.size();
    appendWithNul(table.names, text);
    return uint32_t(at);
}

// The folded hash of a name of the table's byName (see NameIndex).
auto tableHashes(const FolderTable& table) {
    return [&table](uint32_t name) {
        const FolderEntry& entry = table.entries[name / 2];
        return foldedHash(name % 2 ? table.shortName(entry) : table.hostName(entry));
    };
}

// hostHash and shortHash: foldedHash of the two names, when the caller has them.
uint32_t addEntry(FolderTable& table, std::string_view hostName, std::string_view shortName,
                  uint32_t hostHash, uint32_t shortHash) {
    uint32_t index = uint32_t(table.entries.size());
    FolderEntry entry;
    entry.hostAt = storeName(table, hostName);
    // Stored right after the host name's NUL (see FolderTable::shortAt).
    entry.shortApart = shortName != hostName;
    if (entry.shortApart) storeName(table, shortName);
    entry.hostLength = uint16_t(hostName.size());
    entry.shortLength = uint8_t(shortName.size());
    entry.shortSlot = shortHash != hostHash;
    table.entries.push_back(entry);
    indexAdd(table.byName, hostHash, 2 * index, tableHashes(table));
    if (entry.shortSlot) indexAdd(table.byName, shortHash, 2 * index + 1, tableHashes(table));
    ++table.presentCount;
    return index;
}

// The first entry of the table whose name under name's hash matches:
// matches(entry, shortSlot) is asked of each entry's slots in the run, with
// whether the slot is that of the entry's short name.
template <typename Matches>
std::optional<uint32_t> firstEntry(const FolderTable& table, std::string_view name, Matches matches) {
    std::optional<uint32_t> found;
    indexVisit(table.byName, foldedHash(name), [&](uint32_t slotName) {
        if (matches(slotName / 2, slotName % 2 == 1)) found = slotName / 2;
        return found.has_value();
    });
    return found;
}

// The entry with this short name (given out once, present or gone). An entry's
// short name stands under its own slot, or under its host name's when it has none.
std::optional<uint32_t> entryWithShortName(const FolderTable& table, std::string_view shortName) {
    return firstEntry(table, shortName, [&](uint32_t index, bool shortSlot) {
        const FolderEntry& entry = table.entries[index];
        return shortSlot == entry.shortSlot && table.shortName(entry) == shortName;
    });
}

// The entry, present or gone, with exactly this host name.
std::optional<uint32_t> entryWithHostName(const FolderTable& table, std::string_view hostName) {
    return firstEntry(table, hostName, [&](uint32_t index, bool shortSlot) {
        return !shortSlot && table.hostName(table.entries[index]) == hostName;
    });
}

// The present entry with exactly this host name.
std::optional<uint32_t> presentEntry(const FolderTable& table, std::string_view hostName) {
    std::optional<uint32_t> index = entryWithHostName(table, hostName);
    if (index && !table.entries[*index].present) return std::nullopt;
    return index;
}

// How many present entries have this host name with case ignored (at most
// two are counted: more than one is all a caller needs to know).
unsigned presentWithFold(const FolderTable& table, std::string_view hostName,
                         uint32_t* first = nullptr) {
    unsigned count = 0;
    indexVisit(table.byName, foldedHash(hostName), [&](uint32_t name) {
        if (name % 2) return false;  // a short name's own slot
        uint32_t index = name / 2;
        const FolderEntry& entry = table.entries[index];
        if (!entry.present || !foldedEqual(table.hostName(entry), hostName)) return false;
        if (count == 0 && first) *first = index;
        return ++count == 2;
    });
    return count;
}

// Clears what an earlier read marked as seen (one cut short leaves its marks).
void forgetSeen(FolderTable& table) {
    for (FolderEntry& entry : table.entries) entry.seen = false;
}

void markGone(FolderTable& table, uint32_t index) {
    FolderEntry& entry = table.entries[index];
    if (!entry.present) return;
    entry.present = false;
    --table.presentCount;
}

std::string nextAlias(FolderTable& table, std::string_view hostName) {
    AliasParts parts = aliasPartsOf(hostName);
    unsigned& next = table.nextNumber[parts.stem];
    if (next == 0) next = 1;
    std::string alias = aliasWithNumber(parts, next);
    while (entryWithShortName(table, alias)) alias = aliasWithNumber(parts, ++next);
    ++next;
    return alias;
}


// The longest name of the old form: 8.3, in bytes; a letter of code page
// 437 takes up to three of them in UTF-8.
constexpr size_t OLD_FORM_LONGEST = 12 * 3;

// text upper-cased into buffer when it is short enough to be of the old form;
// an empty view (never of the old form) when it is longer. A capital takes as
// many bytes as its small letter.
std::string_view upperCasedInto(std::string_view text, char* buffer /* OLD_FORM_LONGEST */) {
    if (text.size() > OLD_FORM_LONGEST) return std::string_view();
    for (size_t at = 0; at < text.size();) {
        if (uint8_t(text[at]) < 0x80) {
            buffer[at] = upperCharacter(text[at]);
            ++at;
            continue;
        }
        NameCharacter c = nameCharacterAt(text, at);
        if (c.valid)
            encodeUtf8(capitalOf(c.codePoint), buffer + at);
        else
            buffer[at] = text[at];
        at += c.length;
    }
    return std::string_view(buffer, text.size());
}

// Empties a scratch vector kept between calls, so that a walk's many small
// folders cost no allocation each; a large folder's room is given back.
constexpr size_t KEPT_ROOM = 4096;  // entries

template <typename T>
void emptyScratch(std::vector<T>& scratch) {
    if (scratch.capacity() > KEPT_ROOM)
        std::vector<T>().swap(scratch);
    else
        scratch.clear();
}

// Empties a read's scratch once its listing of listed entries is made. After
// a large folder the directory reads' buffer goes too (a walk's small
// folders keep it), and the room the scratch took on the way, freed in
// pieces between the table's own blocks, goes back to the system at once
// (the allocator keeps such room resident for good otherwise).
void emptyReadScratch(size_t listed) {
    emptyScratch(folderTables.newcomers.text);
    emptyScratch(folderTables.newcomers.at);
    emptyScratch(folderTables.newcomerSlots);
    emptyScratch(folderTables.indices);
    if (listed <= KEPT_ROOM) return;
    std::vector<char>().swap(folderTables.directoryBuffer);
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Gives names to host entries the table has not seen before, their indices
// into indices. Names that are their own short names come first, so that no
// alias takes one of them; the aliases then go by host-name order.
void addNewcomers(FolderTable& table, const NameList& names, std::vector<uint32_t>& indices) {
    std::vector<uint32_t>& hashes = folderTables.hashes;
    std::vector<uint8_t>& kinds = folderTables.kinds;
    NameIndex& seen = folderTables.newcomersByName;
    std::vector<uint32_t>& needAlias = folderTables.needAlias;
    size_t count = names.size();
    // In a table that has never held a name, no newcomer can clash with one.
    bool firstNames = table.entries.empty();
    indices.assign(count, 0);
    // What each newcomer is: of the old form once upper-cased, and whether
    // another newcomer has the same name with case ignored (then neither is
    // its own short name).
    enum : uint8_t { NOT_OLD_FORM, OWN_NAME_CANDIDATE, SHARED_NAME };
    hashes.resize(count);
    kinds.resize(count);
    size_t nameBytes = 0;
    size_t oldFormCount = 0;
    for (size_t i = 0; i < count; ++i) {
        bool oldForm = false;
        hashAndForm(names[i], hashes[i], oldForm);
        // The host name and, at most, a short name of 12 characters, with their NULs.
        nameBytes += names[i].size() + 14;
        kinds[i] = oldForm ? OWN_NAME_CANDIDATE : NOT_OLD_FORM;
        if (kinds[i] != NOT_OLD_FORM) ++oldFormCount;
    }
    table.names.reserve(table.names.size() + nameBytes);
    // The old-form newcomers by their names, each name once.
    auto newcomerHash = [&](uint32_t name) { return hashes[name]; };
    indexClear(seen);
    indexReserve(seen, oldFormCount, newcomerHash);
    for (size_t i = 0; i < count; ++i) {
        if (kinds[i] == NOT_OLD_FORM) continue;
        bool twin = indexVisit(seen, hashes[i], [&](uint32_t other) {
            // The run holds names of other hashes too; theirs are at hand.
            if (hashes[other] != hashes[i] || !foldedEqual(names[other], names[i])) return false;
            kinds[other] = kinds[i] = SHARED_NAME;
            return true;
        });
        if (!twin) indexAdd(seen, hashes[i], uint32_t(i), newcomerHash);
    }
    // Aliases add one more each as they come.
    indexReserve(table.byName, count, tableHashes(table));
    needAlias.clear();
    for (size_t i = 0; i < count; ++i) {
        std::optional<uint32_t> gone;
        if (!firstNames) gone = entryWithHostName(table, names[i]);
        if (gone) {
            indices[i] = *gone;
            FolderEntry& entry = table.entries[*gone];
            entry.present = true;
            ++table.presentCount;
            continue;
        }
        if (kinds[i] != OWN_NAME_CANDIDATE) {
            needAlias.push_back(uint32_t(i));
            continue;
        }
        char foldText[OLD_FORM_LONGEST];
        std::string_view fold = upperCasedInto(names[i], foldText);
        bool own = firstNames ||
                   (presentWithFold(table, names[i]) == 0 && !entryWithShortName(table, fold));
        if (own) {
            // The short name is the host name upper-cased: the same folded hash.
            indices[i] = addEntry(table, names[i], fold, hashes[i], hashes[i]);
        } else {
            needAlias.push_back(uint32_t(i));
        }
    }
    std::sort(needAlias.begin(), needAlias.end(),
              [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });
    for (uint32_t i : needAlias) {
        std::string alias = nextAlias(table, names[i]);
        indices[i] = addEntry(table, names[i], alias, hashes[i], foldedHash(alias));
    }
    emptyScratch(hashes);
    emptyScratch(kinds);
    emptyScratch(needAlias);
    // A large folder's room is given back now, not at the next folder's read:
    // kept, it stays resident for as long as no other folder is read.
    if (seen.slots.size() > 4 * KEPT_ROOM) seen = NameIndex();
}

// The folder's table, made when there is none: for a search (bySearch) one
// whose names nothing holds yet. Any other use keeps the table.
FolderTable& tableOf(const struct stat& folder, bool bySearch = false) {
    auto& slot = tables[identityOf(folder)];
    if (!slot) {
        slot = std::make_unique<FolderTable>();
        slot->device = folder.st_dev;
        slot->inode = folder.st_ino;
        slot->walkOnly = bySearch;
        bumpGeneration(*slot);
    } else if (!bySearch) {
        slot->walkOnly = false;
    }
    return *slot;
}

// A lookup outside a walk holds what it finds (a path, a name handed to the
// program), so the table is kept from then on; a walk's own lookups (entering
// and removing what it found) hold nothing beyond the walk.
void noteLookup(FolderTable& table) {
    if (folderTables.openWalkSearches == 0) table.walkOnly = false;
}

FolderTable* existingTable(int dirFd, FolderTable** slot) {
    if (slot && *slot) return *slot;
    struct stat folder;
    if (fstat(dirFd, &folder) != 0) return nullptr;
    auto it = tables.find(identityOf(folder));
    if (it == tables.end()) return nullptr;
    if (slot) *slot = it->second.get();
    return it->second.get();
}

// The one present entry whose host name is name with case ignored; two or
// more (case twins) could each be meant, and none is chosen.
NameLookup findByHostName(const FolderTable& table, std::string_view name) {
    NameLookup result;
    uint32_t found = 0;
    unsigned matches = presentWithFold(table, name, &found);
    if (matches == 0) {
        result.error = ERROR_FILE_NOT_FOUND;
    } else if (matches > 1) {
        result.error = ERROR_ACCESS_DENIED;
    } else {
        result.index = found;
        result.hostName = table.hostName(table.entries[found]);
        result.shortName = table.shortName(table.entries[found]);
    }
    return result;
}

NameLookup findInTable(const FolderTable& table, const std::string& folded) {
    NameLookup result;
    if (std::optional<uint32_t> byShort = entryWithShortName(table, folded)) {
        const FolderEntry& entry = table.entries[*byShort];
        if (!entry.present) {
            result.error = ERROR_FILE_NOT_FOUND;
            return result;
        }
        result.index = *byShort;
        result.hostName = table.hostName(entry);
        result.shortName = table.shortName(entry);
        return result;
    }
    return findByHostName(table, folded);
}

}  // namespace

uint32_t foldedHash(std::string_view text) {
    uint32_t hash = FOLDED_HASH_START;
    for (size_t at = 0; at < text.size();) {
        if (uint8_t(text[at]) < 0x80) {
            addToFoldedHash(hash, uint8_t(upperCharacter(text[at++])));
            continue;
        }
        NameCharacter c = nameCharacterAt(text, at);
        char bytes[4];
        size_t length = c.valid ? encodeUtf8(capitalOf(c.codePoint), bytes) : 0;
        if (!c.valid) bytes[length++] = text[at];
        for (size_t i = 0; i < length; ++i) addToFoldedHash(hash, uint8_t(bytes[i]));
        at += c.length;
    }
    return hash;
}

void indexClear(NameIndex& index) {
    std::fill(index.slots.begin(), index.slots.end(), 0);
    index.used = 0;
}

bool foldedEqual(std::string_view a, std::string_view b) {
    // A capital takes as many bytes as its small letter: names equal but for
    // case have the same length.
    if (a.size() != b.size()) return false;
    for (size_t at = 0; at < a.size();) {
        if (uint8_t(a[at]) < 0x80 || uint8_t(b[at]) < 0x80) {
            if (upperCharacter(a[at]) != upperCharacter(b[at])) return false;
            ++at;
            continue;
        }
        NameCharacter x = nameCharacterAt(a, at);
        NameCharacter y = nameCharacterAt(b, at);
        if (x.valid != y.valid || x.length != y.length) return false;
        if (x.valid ? capitalOf(x.codePoint) != capitalOf(y.codePoint) : a[at] != b[at]) return false;
        at += x.length;
    }
    return true;
}

bool isOldFormName(std::string_view text) { return hasOldForm(text, false); }

std::string upperCased(std::string_view text) { return capitalized(text); }

AliasParts aliasPartsOf(std::string_view hostName) {
    size_t start = hostName.find_first_not_of('.');
    std::string_view rest = start == std::string_view::npos ? std::string_view() : hostName.substr(start);
    size_t dot = rest.rfind('.');
    std::string_view base = dot == std::string_view::npos ? rest : rest.substr(0, dot);
    std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    return AliasParts{allowedPrefix(base, 6), allowedPrefix(extension, 3)};
}

std::string aliasWithNumber(const AliasParts& parts, unsigned number) {
    std::string digits = std::to_string(number);
    size_t keep = digits.size() >= 7 ? 0 : std::min(characterCount(parts.stem), 7 - digits.size());
    std::string alias = parts.stem.substr(0, bytesOfCharacters(parts.stem, keep)) + "~" + digits;
    if (!parts.extension.empty()) alias += "." + parts.extension;
    return alias;
}

namespace {

// Reads the folder whose status (taken before the read) is given into its
// table, and the entries into listing when one is asked for.
USHORT readFolder(int dirFd, const struct stat& folder, FolderTable*& tablePointer,
                  SharedListing* listing, bool bySearch, int givenReader,
                  const ListingAhead* ahead = nullptr) {
    timespec startedAt = ahead ? ahead->listing->readAt : realtimeNow();
    // A descriptor of its own, so that the read starts at the folder's
    // beginning: the caller's, at its start, or one opened here.
    Fd ownReader;
    if (givenReader < 0 && !ahead) ownReader.reset(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int reader = givenReader >= 0 ? givenReader : ownReader.get();
    // A folder removed by another program while we hold it has no entries left.
    bool removed = !ahead && reader < 0 && errno == ENOENT && folder.st_nlink == 0;
    if (!ahead && reader < 0 && !removed) return errorFromErrno(errno);

    FolderTable& table = tableOf(folder, bySearch);
    tablePointer = &table;
    ++table.scanCount;
    // The names the table does not know yet and their positions in the
    // listing.
    NameList& newcomers = folderTables.newcomers;
    std::vector<uint32_t>& newcomerSlots = folderTables.newcomerSlots;
    std::vector<uint32_t>& indices = folderTables.indices;
    newcomers.text.clear();
    newcomers.at.clear();
    newcomerSlots.clear();
    if (!table.lastListing || table.lastListing.use_count() > 1)
        table.lastListing = std::make_shared<std::vector<ListedEntry>>();
    std::vector<ListedEntry>& read = *table.lastListing;
    table.lastListingValid = false;
    read.clear();
    // A table that holds no present entry (a folder read for the first time)
    // has nothing to look each name up in.
    bool anyPresent = table.presentCount > 0;
    if (anyPresent) forgetSeen(table);

    auto list = [&](const char* name, unsigned char type) {
        std::optional<uint32_t> known;
        if (anyPresent) known = presentEntry(table, name);
        if (known) {
            table.entries[*known].seen = true;
            read.push_back(ListedEntry{*known, type});
        } else {
            newcomers.add(name);
            newcomerSlots.push_back(uint32_t(read.size()));
            read.push_back(ListedEntry{0, type});
        }
    };
    // A folder removed meanwhile (ENOENT) has nothing left in it.
    if (ahead) {
        for (size_t i = 0; i < ahead->names->size(); ++i)
            list(ahead->names->name(i), ahead->listing->types[i]);
    } else if (!removed && readDirectoryEntries(reader, folderTables.directoryBuffer, list) != 0 &&
               errno != ENOENT) {
        return errorFromErrno(errno);
    }
    if (anyPresent) {
        for (uint32_t i = 0; i < table.entries.size(); ++i) {
            if (table.entries[i].present && !table.entries[i].seen)
                markGone(table, i);
        }
    }
    addNewcomers(table, newcomers, indices);
    for (size_t i = 0; i < indices.size(); ++i) read[newcomerSlots[i]].index = indices[i];
    emptyReadScratch(read.size());
    table.synced = true;
    table.syncedModified = folder.st_mtim;
    table.syncedChanged = folder.st_ctim;
    table.syncedAt = startedAt;
    table.lastListingValid = true;
    if (listing) *listing = table.lastListing;
    return NO_ERROR;
}

}  // namespace

USHORT scanFolder(int dirFd, FolderTable*& tablePointer, SharedListing* listing,
                  bool bySearch, int reader, const struct stat* status, ListingAhead* ahead) {
    struct stat folder;
    if (status)
        folder = *status;
    else if (fstat(dirFd, &folder) != 0)
        return errorFromErrno(errno);
    // A second search of an unchanged folder (a name search, then the walk
    // over its subdirectories) delivers what the first one read.
    auto known = tables.find(identityOf(folder));
    if (known != tables.end() && known->second->lastListingValid &&
        tableIsFresh(*known->second, folder)) {
        tablePointer = known->second.get();
        if (!bySearch) tablePointer->walkOnly = false;
        if (listing) *listing = tablePointer->lastListing;
        return NO_ERROR;
    }
    if (ahead && ahead->listing && listingAheadHolds(*ahead->listing, folder)) {
        ahead->used = true;
        return readFolder(dirFd, folder, tablePointer, listing, bySearch, -1, ahead);
    }
    return readFolder(dirFd, folder, tablePointer, listing, bySearch, reader);
}

void tableSearchOpened(FolderTable& table, bool walk) {
    ++table.openSearches;
    if (walk) ++folderTables.openWalkSearches;
}

void tableSearchClosed(FolderTable& table, bool walk) {
    if (walk) --folderTables.openWalkSearches;
    if (--table.openSearches > 0 || !table.walkOnly || table.releasable) return;
    table.releasable = true;
    releasedTables.push_back(&table);
}

bool walkInProgress() { return folderTables.openWalkSearches > 0; }

void dropReleasedTables(bool (*stillHeld)(const FolderTable* table)) {
    for (size_t i = 0; i < releasedTables.size();) {
        FolderTable* table = releasedTables[i];
        bool unused = table->walkOnly && table->openSearches == 0;
        if (unused && stillHeld(table)) {
            ++i;  // still a current directory: looked at again later
            continue;
        }
        releasedTables[i] = releasedTables.back();
        releasedTables.pop_back();
        if (!unused) {
            table->releasable = false;
            continue;
        }
        auto it = tables.find(EntryIdentity{table->device, table->inode});
        if (it != tables.end() && it->second.get() == table) tables.erase(it);
    }
}

size_t folderTableCount() { return tables.size(); }

NameLookup lookupName(int dirFd, std::string_view name, FolderTable** slot) {
    NameLookup result;
    if (name.empty()) {
        result.error = ERROR_FILE_NOT_FOUND;
        return result;
    }
    std::string folded = upperCased(name);
    FolderTable* table = slot ? *slot : nullptr;
    if (table) {
        noteLookup(*table);
        result = findInTable(*table, folded);
        if (result.error != ERROR_FILE_NOT_FOUND) return result;
    }
    // A miss: read the folder again unless the table is known to match it (a
    // gone entry's name comes back when its host name is made again).
    struct stat folder;
    if (fstat(dirFd, &folder) != 0) {
        result.error = errorFromErrno(errno);
        return result;
    }
    const FolderTable* searched = table;  // the table that already missed, if any
    table = &tableOf(folder);
    noteLookup(*table);
    if (slot) *slot = table;
    if (table->scanCount > 0) {
        if (table != searched) result = findInTable(*table, folded);
        if (result.error != ERROR_FILE_NOT_FOUND || tableIsFresh(*table, folder)) return result;
    }
    USHORT error = readFolder(dirFd, folder, table, nullptr, false, -1);
    if (error) {
        result = NameLookup{};
        result.error = error;
        return result;
    }
    return findInTable(*table, folded);
}

NameLookup lookupHostName(int dirFd, std::string_view hostName, FolderTable** slot) {
    auto find = [&](const FolderTable& table) { return findByHostName(table, hostName); };
    struct stat folder;
    if (fstat(dirFd, &folder) != 0) {
        NameLookup failed;
        failed.error = errorFromErrno(errno);
        return failed;
    }
    FolderTable* table = &tableOf(folder);
    noteLookup(*table);
    if (slot) *slot = table;
    if (table->scanCount > 0) {
        NameLookup known = find(*table);
        // One match that is still there is the answer; twins only when the
        // table is known to match the folder. A miss also when the table was
        // read a moment ago: many files copied into a large folder then cost
        // one read of it a second, not one each. A twin that another program
        // made in that moment is missed, and the copy makes its own name
        // beside it; nothing is replaced.
        struct stat entry;
        if (known.error == NO_ERROR &&
            fstatat(dirFd, known.hostName.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
            return known;
        bool readJustNow = table->synced && nanoseconds(realtimeNow()) - nanoseconds(table->syncedAt) < HOST_NAME_TRUST_NS;
        if (known.error == ERROR_FILE_NOT_FOUND && readJustNow) return known;
        if (known.error != NO_ERROR && tableIsFresh(*table, folder)) return known;
    }
    if (USHORT error = readFolder(dirFd, folder, table, nullptr, false, -1)) {
        NameLookup failed;
        failed.error = error;
        return failed;
    }
    return find(*table);
}

// Changes made by this program need no new read of the folder. The folder's
// modification time moves on with them, so a later miss still reads it again.
void noteAdded(int dirFd, const std::string& hostName, FolderTable** slot) {
    FolderTable* table = existingTable(dirFd, slot);
    if (!table || table->scanCount == 0) return;
    noteLookup(*table);
    bumpGeneration(*table);
    table->lastListingValid = false;
    if (!presentEntry(*table, hostName)) {
        NameList names;
        names.add(hostName);
        std::vector<uint32_t> indices;
        addNewcomers(*table, names, indices);
    }
}

void noteRemoved(int dirFd, const std::string& hostName, FolderTable** slot) {
    FolderTable* table = existingTable(dirFd, slot);
    if (!table || table->scanCount == 0) return;
    noteLookup(*table);
    bumpGeneration(*table);
    table->lastListingValid = false;
    if (std::optional<uint32_t> index = presentEntry(*table, hostName)) markGone(*table, *index);
}

void noteChanged(int dirFd, FolderTable** slot) {
    if (FolderTable* table = existingTable(dirFd, slot)) bumpGeneration(*table);
}

void forgetFolderTables() {
    // The generations go on, so that nothing kept of a table forgotten here
    // is taken for one of a new table.
    uint64_t lastGeneration = folderTables.lastGeneration;
    folderTables = FolderTables();
    folderTables.lastGeneration = lastGeneration;
}

std::string shortNameOf(int dirFd, const std::string& hostName) {
    FolderTable* table = existingTable(dirFd, nullptr);
    if (table) {
        noteLookup(*table);
        if (std::optional<uint32_t> index = presentEntry(*table, hostName)) {
            return std::string(table->shortName(table->entries[*index]));
        }
    }
    if (scanFolder(dirFd, table, nullptr) != NO_ERROR) return std::string();
    std::optional<uint32_t> index = presentEntry(*table, hostName);
    return index ? std::string(table->shortName(table->entries[*index])) : std::string();
}

}  // namespace hostfs
