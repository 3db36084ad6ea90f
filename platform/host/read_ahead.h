// Folders and statuses read by worker threads ahead of a tree walk.
//
// A tree walk spends most of its time waiting for the host: for a folder's
// entries, then for one entry's status after another. Workers do that
// waiting in parallel, into records of two kinds:
//
// - A planned folder. A walk's search tells the subfolders the walk will
//   enter, in its order; workers read those folders (their entries, then the
//   entries' statuses) a few folders ahead of the walk, and plan the
//   subfolders of each folder they read in turn, so that they go down the
//   tree in the walk's own order. When the walk comes to a folder it takes the
//   record, once a worker has read the folder's entries; the folder's table
//   uses them only while the folder's times say it has not changed since
//   (else the walk reads the folder itself), and from there on the record is
//   one of the second kind.
// - A folder the walk is in: the names the walk will deliver, whose statuses
//   a worker reads a little ahead of the walk.
//
// The walk never waits for a worker: what a worker has not read when the walk
// comes to it, the walk reads itself, so what it delivers is what it would
// read itself. Workers only read; a status is used only while it is young
// enough that it tells what a status taken by the walk would, and only while
// the program has changed nothing in the folder since (see searches.cpp).
//
// Locks: the workers share one (the queue, the plan); each record has one.
// Where both are held, the workers' is taken first. A worker reads through
// descriptors of its own, kept only while they are in the lower half of the
// open file limit: a helper never takes a descriptor a walk needs.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/host/entry_status.h"
#include "platform/os2.h"

namespace hostfs {

// The names of one folder's entries in the order the walk will come to them,
// and which of them have their statuses read.
struct ReadAheadNames {
    std::vector<char> text;         // each name ended by a NUL
    std::vector<uint32_t> startAt;  // per position: where its name begins
    std::vector<uint8_t> wanted;    // per position: whether its status is read ahead
    void add(std::string_view name, bool statusWanted = true);
    size_t size() const { return startAt.size(); }
    const char* name(size_t position) const { return text.data() + startAt[position]; }
};

// What a worker read of one entry: its status and, for a link, its target's
// (a dangling link stands for a file), as statusOf gives them.
struct AheadStatus {
    struct stat own;
    struct stat kind;
    bool link = false;
    long long takenAt = 0;  // monotonicNow() before the status was asked for
};

// A planned folder as a worker read it: the folder's status, taken before
// the read, the clock then, and the entries in the read's order.
struct AheadListing {
    struct stat folder {};
    timespec readAt{};  // CLOCK_REALTIME, before the folder's status was taken
    std::vector<unsigned char> types;  // DT_* of each entry, by position
};

struct FolderReadAhead;

// Whether a folder of this many entries is worth reading ahead: not when
// there is no processor to spare for a worker, or too few entries. Asked
// before the names are gathered, which is work only a worker needs; starts
// the workers when they are not running.
bool readAheadWorthwhile(size_t entries);
// Whether workers run to read ahead at all; starts them when they are not running.
bool readAheadAvailable();

// A record of the folder the walk is in, queued for a worker: folder is a
// descriptor of it the record keeps (a path will do), names what the walk
// will deliver.
std::shared_ptr<FolderReadAhead> startReadAhead(Fd folder, ReadAheadNames names);

// What the worker read of the entry at position, once; false when it has not
// read it (or found it gone) and the caller is to read it. Positions are
// asked for in increasing order; the worker skips those the caller has
// passed.
bool takeReadAhead(FolderReadAhead& record, size_t position, AheadStatus& status);

// No more is read, and the record's descriptor is not used any more; the
// worker lets go of the record in its own time. Never waits for the worker.
void stopReadAhead(FolderReadAhead& record);

// What the walk's searches tell of the subfolders they will enter. A walk
// that needs only the kinds of entries has only its folders' and links'
// statuses read; mask is the walk's attributes, which tell whether it enters
// hidden folders.
struct WalkPlan {
    bool kindsOnly = false;
    USHORT mask = 0;
};

// The walk will enter these subfolders (names, in its order) of the folder
// it is in (folder, whose status is given; a descriptor the caller keeps),
// each of them before the folders planned so far. Nothing is planned when no
// worker runs or a helper may not keep a descriptor of the folder.
void planSubfolders(int folder, const struct stat& folderStatus, const ReadAheadNames& names,
                    const WalkPlan& plan);

// The walk has come to the folder hostName inside the folder parent: the
// planned record of it when a worker has read its entries (which
// plannedListing and the record's names give), null otherwise. Folders
// planned before it are passed by and dropped.
std::shared_ptr<FolderReadAhead> takePlannedFolder(const EntryIdentity& parent, std::string_view hostName);
const AheadListing& plannedListing(const FolderReadAhead& record);
const ReadAheadNames& recordNames(const FolderReadAhead& record);

// Ends the workers once the records queued are done with (they are all
// stopped) and drops the plan; the next record or plan starts them again.
// For the end of a walk, so that no helper thread waits idle between
// commands.
void endReadAheadWorkers();

// For the tests: whether searches read ahead at all (they do where the
// machine has more than one processor).
void setReadAheadAllowed(bool allowed);

// For the tests: the steps of a worker, and a hook it calls at each one with
// no lock held (so that a test can hold the worker there while the walk goes
// on). position is the entry's, or 0 for Picked and Listed (a planned
// folder's entries are read).
enum class ReadAheadStep { Picked, Listed, Claimed, Read, Stored };
using ReadAheadHook = void (*)(ReadAheadStep step, size_t position);
void setReadAheadHook(ReadAheadHook hook);

// For the tests: how many planned records walks have taken since the
// workers last started.
size_t plannedFoldersTaken();

}  // namespace hostfs
