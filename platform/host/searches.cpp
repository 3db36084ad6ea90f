// Directory searches (one entry per call, many open at once) and the
// information of single entries.
#include "platform/host/searches.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/backend.h"
#include "platform/host/deferred_close.h"
#include "platform/host/entry_status.h"
#include "platform/host/host_errors.h"
#include "platform/common/cp437.h"
#include "platform/host/name_text.h"
#include "platform/host/open_file_limit.h"
#include "platform/host/paths.h"
#include "platform/host/read_ahead.h"

namespace hostfs {
namespace {

struct Search;
void forgetOwnFolder(Search& search);
void forgetTakenRecord();

struct Search {
    Search() = default;
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    ~Search() {
        forgetOwnFolder(*this);
        // The worker lets go of the folder's descriptor before it is closed.
        if (readAhead) stopReadAhead(*readAhead);
        leaveTable();
    }
    // The search has its folder's table open from here on.
    void holdTable() {
        tableSearchOpened(*table, walk);
        holdsTable = true;
    }
    void leaveTable() {
        if (!holdsTable) return;
        holdsTable = false;
        tableSearchClosed(*table, walk);
        // A walk ends with the files it deleted freed, and with no helper
        // thread left waiting for the next one.
        if (walk && !walkInProgress()) {
            waitForDeferredCloses();
            endReadAheadWorkers();
            forgetTakenRecord();
        }
    }

    // For the status of each entry as it is delivered: the search's own
    // descriptor, or, once a walk's search has let go of it, the level of
    // the drive's current directory chain it searches (chainLevel of drive
    // chainDrive while that level is the one of serial chainSerial; 0: none).
    Fd folder;
    int chainDrive = -1;
    size_t chainLevel = 0;
    uint64_t chainSerial = 0;
    FolderTable* table = nullptr;
    bool holdsTable = false;
    bool walk = false;  // FIND_WALK
    bool deletes = false;  // FIND_DELETES_FILES: its walk deletes what it is given
    SharedListing listing;
    size_t next = 0;
    std::vector<FILEFINDBUF> dotEntries;  // "." and "..", already matched
    size_t nextDot = 0;
    std::string pattern;
    bool everyName = false;  // the pattern matches every name (a listing's, a walk's)
    USHORT mask = 0;
    bool kindsOnly = false;  // FIND_KINDS_ONLY: no dates, sizes or read-only bit
    bool hostNames = false;  // FIND_HOST_NAMES: the pattern may match the host name
    // A walk's statuses read ahead, or null; used while the table's
    // generation is readAheadGeneration.
    std::shared_ptr<FolderReadAhead> readAhead;
    uint64_t readAheadGeneration = 0;
};

// Handle n is searches[n - 1]. Never destroyed: a search still open when the
// program ends names a folder table, which may be gone by then.
std::vector<std::unique_ptr<Search>>& searches = *new std::vector<std::unique_ptr<Search>>();

// The walks' searches of folders of a current directory chain that still
// hold descriptors of their own or in their read-ahead, oldest first. Only
// the last few keep them: every level of a walk keeps its search open while
// the levels below it run, and a deep walk must not hold a descriptor a level
// (the limit of open files may be as low as 64), so an older one lets go of
// its descriptor and its read-ahead and delivers through its level of the
// chain when the walk is back in its folder.
constexpr size_t WALK_SEARCHES_WITH_OWN_FOLDER = 4;
std::vector<Search*> walksWithOwnFolder;

void forgetOwnFolder(Search& search) {
    auto it = std::find(walksWithOwnFolder.begin(), walksWithOwnFolder.end(), &search);
    if (it != walksWithOwnFolder.end()) walksWithOwnFolder.erase(it);
}

// A walk's search of a chain level from now on holds a descriptor of its own;
// the oldest of those beyond the last few let go of theirs.
void keepOwnFolder(Search& search) {
    walksWithOwnFolder.push_back(&search);
    while (walksWithOwnFolder.size() > WALK_SEARCHES_WITH_OWN_FOLDER) {
        Search& older = *walksWithOwnFolder.front();
        walksWithOwnFolder.erase(walksWithOwnFolder.begin());
        if (older.readAhead) stopReadAhead(*older.readAhead);
        older.readAhead.reset();
        older.folder.reset();
    }
}

// The descriptor the search takes its statuses through, or -1 (errno set)
// when it has let go of its own and its level of the chain is not there: the
// walk is not in that folder, as it would be to ask for its entries.
int searchFolderFd(const Search& search) {
    if (search.folder.valid()) return search.folder.get();
    if (search.chainSerial == 0 || chainLevelSerial(search.chainDrive, search.chainLevel) != search.chainSerial) {
        errno = ENOENT;
        return -1;
    }
    return chainLevelFd(search.chainDrive, search.chainLevel);
}

// The status a walk's search took of the entry it delivered last (see
// takeDeliveredStatus). table is compared, never followed: the table may be
// gone, and a table made since has another generation.
struct DeliveredStatus {
    bool valid = false;
    const Search* search = nullptr;
    const FolderTable* table = nullptr;
    uint64_t generation = 0;
    uint32_t index = 0;
    struct stat own {};
};
DeliveredStatus delivered;

// The length in bytes of the name's character at name (a byte that begins
// no UTF-8 character counts as one).
inline size_t characterLength(const char* name) {
    if (uint8_t(*name) < 0x80) return 1;
    return nameCharacterAt(std::string_view(name, strnlen(name, 4)), 0).length;
}

// Whether the name's character at name is the pattern's at pattern, its
// letters taken in their capitals (the pattern is upper-cased already).
inline bool sameCharacter(const char* pattern, const char* name, size_t length) {
    if (uint8_t(*name) < 0x80) return *pattern == upperCharacter(*name);
    NameCharacter c = nameCharacterAt(std::string_view(name, length), 0);
    char capital[4];
    size_t capitalLength = c.valid ? encodeUtf8(capitalOf(c.codePoint), capital) : 0;
    if (!c.valid) capital[capitalLength++] = *name;
    return std::strncmp(pattern, capital, capitalLength) == 0;
}

// "?" takes one character, "*" any run of them; letters match in either case.
bool wildcardMatch(const char* pattern, const char* name) {
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        // Most names and patterns are ASCII: one byte, one character.
        if (uint8_t(*name) < 0x80 && uint8_t(*pattern) < 0x80 && *pattern != '*' &&
            (*pattern == '?' || *pattern == upperCharacter(*name))) {
            ++pattern;
            ++name;
            continue;
        }
        size_t length = characterLength(name);
        if (*pattern == '?') {
            pattern += characterLength(pattern);
            name += length;
        } else if (*pattern != '*' && sameCharacter(pattern, name, length)) {
            pattern += characterLength(pattern);
            name += length;
        } else if (*pattern == '*') {
            starPattern = pattern++;
            starName = name;
        } else if (starPattern) {
            pattern = starPattern + 1;
            starName += characterLength(starName);
            name = starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

// Old wildcards on a short name (or a host name, for Find); a pattern ending
// in ".*" also matches a name without an extension, so "*.*" matches every name.
bool matchesEveryName(const std::string& pattern) { return pattern == "*.*" || pattern == "*"; }

bool patternMatches(const std::string& pattern, const char* name) {
    if (matchesEveryName(pattern)) return true;  // the listings' pattern
    if (wildcardMatch(pattern.c_str(), name)) return true;
    size_t length = pattern.size();
    if (length >= 2 && pattern.compare(length - 2, 2, ".*") == 0 && !std::strchr(name, '.')) {
        return wildcardMatch(pattern.substr(0, length - 2).c_str(), name);
    }
    return false;
}

// Hidden, system and directory entries match only when the mask holds their bits.
bool maskAllows(USHORT attributes, USHORT mask) {
    USHORT special = attributes & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY);
    return (special & ~mask) == 0;
}


// What the directory read's type alone tells of the attributes, when it tells
// everything the mask needs; false when only a status can tell.
bool attributesFromType(unsigned char type, std::string_view hostName, USHORT& attributes) {
    USHORT hidden = hostName[0] == '.' ? FILE_HIDDEN : 0;
    switch (type) {
    case DT_DIR: attributes = FILE_DIRECTORY | hidden; return true;
    case DT_REG: attributes = FILE_ARCHIVED | hidden; return true;
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK: attributes = FILE_SYSTEM | hidden; return true;
    default: return false;
    }
}

// What a search or a path's information tells of an entry.
struct EntryInfo {
    FDATE date;
    FTIME time;
    uint64_t size;
    uint64_t allocated;
    USHORT attributes;
    bool link;
};

template <typename Record>
void fillRecord(Record& record, const EntryInfo& info) {
    record.fdateCreation = record.fdateLastAccess = record.fdateLastWrite = info.date;
    record.ftimeCreation = record.ftimeLastAccess = record.ftimeLastWrite = info.time;
    record.cbFile = info.size;
    record.cbFileAlloc = info.allocated;
    record.attrFile = info.attributes;
    record.fLink = info.link ? 1 : 0;
}

EntryInfo infoOf(std::string_view hostName, const struct stat& own, const struct stat& kind,
                 bool link) {
    EntryInfo info{};
    packTime(own.st_mtim.tv_sec, info.date, info.time);
    info.size = uint64_t(own.st_size);
    info.allocated = uint64_t(own.st_blocks) * 512;
    info.attributes = attributesOf(hostName, kind, own, link);
    info.link = link;
    return info;
}

bool isAscii(std::string_view text) {
    for (char c : text)
        if (uint8_t(c) >= 0x80) return false;
    return true;
}

// The name's bytes as they are, cut to what the record holds.
void copyName(FILEFINDBUF& record, std::string_view bytes) {
    size_t length = std::min(bytes.size(), sizeof record.achName - 1);
    std::memcpy(record.achName, bytes.data(), length);
    record.achName[length] = 0;
    record.cchName = UCHAR(length);
}

// The short name (UTF-8 inside) as the old calls give it, in CP437; most are
// plain ASCII, the same in both.
void fillName(FILEFINDBUF& record, std::string_view shortName) {
    if (isAscii(shortName))
        copyName(record, shortName);
    else
        copyName(record, nameToCp437(shortName));
}

// known: the folder's status when the caller has just taken it.
FILEFINDBUF dotEntry(int fd, const char* name, bool kindsOnly, const struct stat* known = nullptr) {
    FILEFINDBUF record{};
    if (!kindsOnly) {
        struct stat status {};
        if (known)
            status = *known;
        else
            fstat(fd, &status);
        fillRecord(record, infoOf(name, status, status, false));
    }
    record.attrFile = FILE_DIRECTORY;  // the old file system shows them as plain directories
    fillName(record, name);
    return record;
}

// The record of a FIND_KINDS_ONLY search. A file, device, pipe or socket is
// described by the directory read alone (typed, with its attributes); a
// directory or a link is looked at, so that a directory gone since the read is
// not delivered and a link carries its target's kind. False when the entry is
// not to be delivered.
bool currentStatus(const Search& search, size_t position, const char* hostName, AheadStatus& status);

bool kindRecord(const Search& search, size_t position, const ListedEntry& listed,
                const FolderEntry& entry, bool typed, USHORT attributes, FILEFINDBUF& record) {
    bool link = false;
    if (!typed || listed.type == DT_DIR) {
        AheadStatus status;
        const FolderTable& table = *search.table;
        if (!currentStatus(search, position, table.hostNameText(entry), status)) return false;
        link = status.link;
        attributes = USHORT(attributesOf(table.hostName(entry), status.kind, status.own, link) & ~FILE_READONLY);
        if (!maskAllows(attributes, search.mask)) return false;
    }
    record = FILEFINDBUF{};
    record.attrFile = attributes;
    record.fLink = link ? 1 : 0;
    fillName(record, search.table->shortName(entry));
    return true;
}

// A name of the table goes to the caller: outside a walk, it may be held for
// good (a panel's records, a match shown), so the table is kept.
void keepTableOutsideAWalk(const Search& search) {
    if (!search.walk) search.table->walkOnly = false;
}

// Whether a listed entry may be delivered as far as the directory read tells:
// it is there, its name matches and its kind, when the read tells it, is
// one the mask allows. typed and known: what the read told of its attributes.
// Inlined: a search that matches few names (Find's) spends much of its time here.
[[gnu::always_inline]] inline bool listedEntryWanted(const Search& search, const ListedEntry& listed,
                                                     bool& typed, USHORT& known) {
    const FolderTable& table = *search.table;
    const FolderEntry& entry = table.entries[listed.index];
    // An entry found gone since the folder was read keeps its name reserved and is not delivered.
    if (!entry.present) return false;
    if (!search.everyName && !patternMatches(search.pattern, table.shortNameText(entry)) &&
        !(search.hostNames && patternMatches(search.pattern, table.hostNameText(entry))))
        return false;
    known = 0;
    typed = attributesFromType(listed.type, table.hostName(entry), known);
    return !typed || maskAllows(known, search.mask);
}

// The host names of the entries a walk's search may deliver, in its order,
// for the worker that reads their statuses ahead.
ReadAheadNames namesToReadAhead(const Search& search) {
    ReadAheadNames names;
    names.startAt.reserve(search.listing->size());
    for (const ListedEntry& listed : *search.listing) {
        bool typed = false;
        USHORT known = 0;
        bool wanted = listedEntryWanted(search, listed, typed, known);
        names.add(search.table->hostName(search.table->entries[listed.index]), wanted);
    }
    return names;
}

// The host names of the subfolders a walk's search will deliver (and the
// walk enter), in its order.
ReadAheadNames subfoldersOf(const Search& search) {
    ReadAheadNames names;
    for (const ListedEntry& listed : *search.listing) {
        bool typed = false;
        USHORT known = 0;
        if (listed.type == DT_DIR && listedEntryWanted(search, listed, typed, known))
            names.add(search.table->hostName(search.table->entries[listed.index]), false);
    }
    return names;
}

// The planned record the last search of a folder took, and the listing made
// from it, if one was: the worker that read the folder planned its
// subfolders, and a second search of the folder (Find's walk after the
// search for its names) that delivers that listing takes the statuses from
// the record, while the program has changed nothing in the folder.
struct TakenRecord {
    EntryIdentity folder{};
    SharedListing listing;
    std::shared_ptr<FolderReadAhead> record;
    uint64_t generation = 0;
};
TakenRecord lastTaken;

void forgetTakenRecord() { lastTaken = TakenRecord{}; }

// Whether a search took the planned record of this folder already.
bool plannedRecordTaken(const struct stat& folder) {
    return lastTaken.record && lastTaken.folder == identityOf(folder);
}

// The walk comes to the current directory of the path's drive (the path
// names no folder of its own): the record a worker read of it ahead, or null.
std::shared_ptr<FolderReadAhead> plannedRecordOf(const ResolvedPath& path) {
    if (!path.opened.empty() || path.keptLevels < 2) return nullptr;
    const Drive& drive = driveTable().drives[size_t(path.driveIndex)];
    const FolderTable* parent = drive.current[path.keptLevels - 2].table;
    if (!parent) return nullptr;
    return takePlannedFolder(EntryIdentity{parent->device, parent->inode},
                             drive.current[path.keptLevels - 1].hostName);
}

// A status read ahead is used for this long after it was taken: what another
// program changes in that moment a status taken by the walk itself could
// have missed as well, as the change could have come just after it. Older
// ones are taken again, so a walk never delivers an entry as it was long
// before the walk came to it.
constexpr long long READ_AHEAD_LIFETIME_NS = 1'000'000;

// The entry's status: the one the worker read ahead while it is young and
// the program has changed nothing in the folder since, or one taken now.
// False when the entry is gone.
bool currentStatus(const Search& search, size_t position, const char* hostName, AheadStatus& status) {
    if (search.readAhead && search.table->generation == search.readAheadGeneration) {
        // Read before the record is looked at: a status taken after it is
        // younger still.
        long long now = monotonicNow();
        if (takeReadAhead(*search.readAhead, position, status) &&
            now - status.takenAt <= READ_AHEAD_LIFETIME_NS)
            return true;
    }
    return statusOf(searchFolderFd(search), hostName, status.own, status.kind, status.link);
}

// Delivers the next matching entry of the search, or false at its end.
bool deliverNext(Search& search, FILEFINDBUF& record) {
    delivered.valid = false;
    if (search.nextDot < search.dotEntries.size()) {
        record = search.dotEntries[search.nextDot++];
        return true;
    }
    while (search.next < search.listing->size()) {
        size_t position = search.next++;
        const ListedEntry& listed = (*search.listing)[position];
        bool typed = false;
        USHORT known = 0;
        if (!listedEntryWanted(search, listed, typed, known)) continue;
        const FolderTable& table = *search.table;
        const FolderEntry& entry = table.entries[listed.index];
        if (search.kindsOnly) {
            if (!kindRecord(search, position, listed, entry, typed, known, record)) continue;
            keepTableOutsideAWalk(search);
            return true;
        }
        AheadStatus status;
        if (!currentStatus(search, position, table.hostNameText(entry), status)) continue;
        EntryInfo info = infoOf(table.hostName(entry), status.own, status.kind, status.link);
        if (!maskAllows(info.attributes, search.mask)) continue;
        record = FILEFINDBUF{};
        fillRecord(record, info);
        fillName(record, table.shortName(entry));
        keepTableOutsideAWalk(search);
        if (search.deletes)
            delivered = DeliveredStatus{true, &search, search.table, search.table->generation,
                                        listed.index, status.own};
        return true;
    }
    return false;
}

constexpr int OPEN_FAILED = -2;

// Gives the search the descriptor it takes its statuses through, and returns
// the one its folder is to be read through (-1: the read opens its own), or
// OPEN_FAILED with errno set. Inside a walk, the current directory's own
// descriptor, opened as the walk entered the folder, is read from its start,
// so that a walk opens each folder once; the search takes statuses through a
// copy of it. Other searches open the folder afresh, which tells whether it
// may still be read.
int openSearchFolder(Search& search, const ResolvedPath& path, int folder) {
    if (path.opened.empty() && (search.walk || walkInProgress())) {
        search.folder.reset(fcntl(folder, F_DUPFD_CLOEXEC, 0));
        if (!search.folder.valid()) return OPEN_FAILED;
        // A folder that may be passed through but not read has no offset to set.
        return lseek(folder, 0, SEEK_SET) == 0 ? folder : -1;
    }
    // Opened afresh, the search's own descriptor also reads the folder.
    // Where it cannot be opened, a copy of the folder's descriptor does for
    // the status, and the read tells why.
    search.folder.reset(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int reader = search.folder.get();
    if (!search.folder.valid()) search.folder.reset(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!search.folder.valid()) return OPEN_FAILED;
    return reader;
}

// What workers read ahead of a walk's search: the record of the folder the
// walk took, or one made now; and the subfolders it will enter, unless the
// worker that read the folder planned them already.
void readAheadOfWalk(Search& search, int folder, const struct stat& folderStatus) {
    bool planned = plannedRecordTaken(folderStatus);
    if (planned && lastTaken.listing == search.listing && lastTaken.generation == search.table->generation) {
        search.readAhead = lastTaken.record;
        search.readAheadGeneration = lastTaken.generation;
    }
    if (!readAheadAvailable()) return;
    if (!planned)
        planSubfolders(folder, folderStatus, subfoldersOf(search), WalkPlan{search.kindsOnly, search.mask});
    // Kinds come with the folder's read; only a planned folder has the few
    // statuses they need read ahead.
    if (!search.readAhead && !search.kindsOnly && readAheadWorthwhile(search.listing->size())) {
        Fd own(openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (own.valid() && helperMayKeep(own.get())) {
            search.readAhead = startReadAhead(std::move(own), namesToReadAhead(search));
            search.readAheadGeneration = search.table->generation;
        }
    }
}

Search* searchOf(HDIR handle) {
    if (handle == 0 || handle > searches.size()) return nullptr;
    return searches[handle - 1].get();
}

USHORT storeSearch(std::unique_ptr<Search> search, HDIR* handle) {
    if (*handle != HDIR_CREATE && searchOf(*handle)) {
        searches[*handle - 1] = std::move(search);
        return NO_ERROR;
    }
    for (size_t i = 0; i < searches.size(); ++i) {
        if (!searches[i]) {
            searches[i] = std::move(search);
            *handle = HDIR(i + 1);
            return NO_ERROR;
        }
    }
    if (searches.size() >= HDIR_CREATE - 1) return ERROR_TOO_MANY_OPEN_FILES;
    searches.push_back(std::move(search));
    *handle = HDIR(searches.size());
    return NO_ERROR;
}

}  // namespace

void closeAllSearches() {
    searches.clear();
    delivered.valid = false;
    forgetTakenRecord();
}

bool takeDeliveredStatus(const FolderTable* table, uint32_t index, struct stat& own) {
    bool usable = delivered.valid && delivered.table == table && table &&
                  delivered.generation == table->generation && delivered.index == index;
    if (usable) own = delivered.own;
    delivered.valid = false;
    return usable;
}

}  // namespace hostfs

using namespace hostfs;

USHORT DosFindFirst(const CHAR* pszFSpec, HDIR* phdir, USHORT usAttr, FILEFINDBUF* pffb,
                    USHORT cbBuf, USHORT* pcSearch, ULONG ulReserved) {
    if (USHORT f = platformFault("DosFindFirst")) return f;
    if (!phdir || !pffb || !pszFSpec) return ERROR_INVALID_PARAMETER;
    if (cbBuf < sizeof(FILEFINDBUF)) return ERROR_BUFFER_OVERFLOW;
    if (pcSearch) *pcSearch = 0;
    // Walks that have left a folder leave its table behind.
    dropReleasedTables(tableOnADriveChain);
    ResolvedPath path = resolveParent(pszFSpec);
    if (path.error) return path.error;
    if (path.lastName.empty()) return ERROR_NO_MORE_FILES;

    auto search = std::make_unique<Search>();
    search->walk = (ulReserved & FIND_WALK) != 0;
    search->deletes = search->walk && (ulReserved & FIND_DELETES_FILES) != 0;
    int folder = folderFd(path);
    int reader = openSearchFolder(*search, path, folder);
    if (reader == OPEN_FAILED) return errorFromErrno(errno);
    search->pattern = upperCased(path.lastName);
    search->everyName = matchesEveryName(search->pattern);
    search->mask = usAttr;
    search->kindsOnly = (ulReserved & FIND_KINDS_ONLY) != 0;
    search->hostNames = (ulReserved & FIND_HOST_NAMES) != 0;
    // One status of the folder, taken before it is read, for its own entry and its table.
    struct stat folderStatus;
    if (fstat(folder, &folderStatus) != 0) return errorFromErrno(errno);
    if (!path.atRoot() && maskAllows(FILE_DIRECTORY, usAttr)) {
        bool kindsOnly = search->kindsOnly;
        if (patternMatches(search->pattern, ".")) {
            search->dotEntries.push_back(dotEntry(folder, ".", kindsOnly, &folderStatus));
        }
        if (patternMatches(search->pattern, "..")) {
            search->dotEntries.push_back(dotEntry(parentFolderFd(path), "..", kindsOnly));
        }
    }
    // A walk that deletes changes the folders as it goes: it reads nothing
    // ahead. A folder whose planned record a search took already is not in
    // the plan any more.
    std::shared_ptr<FolderReadAhead> planned;
    if (!search->deletes && !plannedRecordTaken(folderStatus) && (search->walk || walkInProgress()))
        planned = plannedRecordOf(path);
    ListingAhead ahead;
    if (planned) {
        ahead.listing = &plannedListing(*planned);
        ahead.names = &recordNames(*planned);
    }
    USHORT error = scanFolder(folder, search->table, &search->listing, true, reader, &folderStatus, &ahead);
    if (error) return error;
    search->holdTable();
    *folderTableSlot(path) = search->table;
    // A walk's search of the current directory (or of a folder above it on
    // the chain) may let go of its descriptor later; see keepOwnFolder.
    if (search->walk && path.opened.empty()) {
        search->chainDrive = path.driveIndex;
        search->chainLevel = path.keptLevels - 1;
        search->chainSerial = chainLevelSerial(path.driveIndex, search->chainLevel);
    }
    if (planned)
        lastTaken = TakenRecord{identityOf(folderStatus), ahead.used ? search->listing : nullptr, planned,
                                search->table->generation};
    if (search->walk && !search->deletes) readAheadOfWalk(*search, folder, folderStatus);
    FILEFINDBUF record{};
    if (!deliverNext(*search, record)) return ERROR_NO_MORE_FILES;
    Search* stored = search.get();
    error = storeSearch(std::move(search), phdir);
    if (error) {
        delivered.valid = false;  // its search is gone
        return error;
    }
    if (stored->chainSerial != 0) keepOwnFolder(*stored);
    *pffb = record;
    if (pcSearch) *pcSearch = 1;
    return NO_ERROR;
}

USHORT DosFindNext(HDIR hdir, FILEFINDBUF* pffb, USHORT cbBuf, USHORT* pcSearch) {
    if (USHORT f = platformFault("DosFindNext")) return f;
    Search* search = searchOf(hdir);
    if (!search) return ERROR_INVALID_HANDLE;
    if (!pffb) return ERROR_INVALID_PARAMETER;
    if (cbBuf < sizeof(FILEFINDBUF)) return ERROR_BUFFER_OVERFLOW;
    if (pcSearch) *pcSearch = 0;
    FILEFINDBUF record{};
    if (!deliverNext(*search, record)) return ERROR_NO_MORE_FILES;
    *pffb = record;
    if (pcSearch) *pcSearch = 1;
    return NO_ERROR;
}

USHORT DosFindClose(HDIR hdir) {
    if (USHORT f = platformFault("DosFindClose")) return f;
    if (!searchOf(hdir)) return ERROR_INVALID_HANDLE;
    if (delivered.search == searches[hdir - 1].get()) delivered.valid = false;
    searches[hdir - 1].reset();
    while (!searches.empty() && !searches.back()) searches.pop_back();
    dropReleasedTables(tableOnADriveChain);
    return NO_ERROR;
}

USHORT DosQPathInfo(const CHAR* pszPath, USHORT usInfoLevel, BYTE* pInfoBuf, USHORT cbInfoBuf,
                    ULONG) {
    if (USHORT f = platformFault("DosQPathInfo")) return f;
    if (usInfoLevel != FIL_STANDARD || !pInfoBuf) return ERROR_INVALID_PARAMETER;
    if (cbInfoBuf < sizeof(FILESTATUS)) return ERROR_BUFFER_OVERFLOW;
    ResolvedPath path = resolveParent(pszPath);
    if (path.error) return path.error;
    int folder = folderFd(path);
    struct stat own;
    std::string hostName;
    if (path.lastName.empty()) {
        if (fstat(folder, &own) != 0) return errorFromErrno(errno);
    } else {
        FoundEntry found = findEntry(path);
        if (found.error) return found.error;
        hostName = found.hostName;
        own = found.own;
    }
    // The entry itself: a link is described as a link, not as its target.
    bool link = S_ISLNK(own.st_mode);
    struct stat kind = own;
    if (link) kind.st_mode = S_IFREG | (own.st_mode & 07777);
    EntryInfo info = infoOf(hostName, own, kind, link);
    FILESTATUS status{};
    fillRecord(status, info);
    std::memcpy(pInfoBuf, &status, sizeof status);
    return NO_ERROR;
}
