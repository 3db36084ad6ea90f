// The statuses of a walked folder's entries, read by a worker thread ahead
// of the walk.
//
// A tree walk spends most of its time waiting for one entry's status after
// another. When a walk's search opens a folder, it hands the names it will
// deliver to a record; a worker takes the record and reads the statuses into
// it in the walk's order while the walk deals with the entries before them.
// The walk takes what the worker has read when it comes to an entry, and
// reads an entry itself when the worker has not got there: it never waits for
// a worker, so what it delivers is what it would read itself. Only statuses
// are read ahead, never anything that changes the folder, and the search uses
// one only while the program has changed nothing in the folder since the
// record was made (the folder table's generation) and the status is young
// enough that it tells what a status taken by the walk would (see
// searches.cpp).
//
// Each record has one lock and one condition; the workers share a queue with
// one lock and one condition. A worker stays a little ahead of the walk. It
// reads through a descriptor of its own, opened from the record's while the
// record is not stopped, and only while it is in the lower half of the open
// file limit (else it leaves the record to the walk): a helper never takes a
// descriptor a walk needs, and never holds the walk up.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace hostfs {

// The names of one folder's entries in the order the walk will come to
// them; a position without a name is never read ahead.
struct ReadAheadNames {
    std::vector<char> text;         // each name ended by a NUL
    std::vector<uint32_t> startAt;  // per position: where its name begins, or NO_NAME
    static constexpr uint32_t NO_NAME = UINT32_MAX;
    void add(std::string_view name);
    void addNone() { startAt.push_back(NO_NAME); }
};

// What a worker read of one entry: its status and, for a link, its target's
// (a dangling link stands for a file), as statusOf gives them.
struct AheadStatus {
    struct stat own;
    struct stat kind;
    bool link = false;
    long long takenAt = 0;  // monotonicNow() before the status was asked for
};

struct FolderReadAhead;

// Whether a folder of this many entries is worth reading ahead: not when
// there is no processor to spare for a worker, or too few entries. Asked
// before the names are gathered, which is work only a worker needs; starts
// the workers when they are not running.
bool readAheadWorthwhile(size_t entries);

// A record of the folder (an open descriptor the caller keeps until it has
// called stopReadAhead) and the names, queued for a worker.
std::shared_ptr<FolderReadAhead> startReadAhead(int folder, ReadAheadNames names);

// What the worker read of the entry at position, once; false when it has not
// read it (or found it gone) and the caller is to read it. Positions are
// asked for in increasing order; the worker skips those the caller has
// passed.
bool takeReadAhead(FolderReadAhead& record, size_t position, AheadStatus& status);

// No more is read, and the record's descriptor is not used any more; the
// worker lets go of the record in its own time. Never waits for the worker.
void stopReadAhead(FolderReadAhead& record);

// Ends the workers once the records queued are done with (they are all
// stopped); the next record starts them again. For the end of a walk, so
// that no helper thread waits idle between commands.
void endReadAheadWorkers();

// For the tests: whether searches read ahead at all (they do where the
// machine has more than one processor).
void setReadAheadAllowed(bool allowed);

// For the tests: the steps of a worker, and a hook it calls at each one with
// no lock held (so that a test can hold the worker there while the walk goes
// on). position is the entry's, or 0 for Picked.
enum class ReadAheadStep { Picked, Claimed, Read, Stored };
using ReadAheadHook = void (*)(ReadAheadStep step, size_t position);
void setReadAheadHook(ReadAheadHook hook);

}  // namespace hostfs
