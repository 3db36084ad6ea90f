// The statuses of a walked folder's entries, taken a little ahead of the walk
// by helper threads. A tree walk spends most of its time waiting for one
// entry's status after another; the next few can be taken while the program
// deals with this one (counts it, deletes it). Only statuses are taken ahead,
// never anything that changes the folder, and a status is used only while it
// is fresh, as a status delivered by a search is (see deliverNext).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace hostfs {

// The status of an entry and, for a link, of its target (a dangling link
// stands for a file). False when the entry is gone.
bool statusOf(int folder, const char* hostName, struct stat& own, struct stat& kind, bool& link);

// Nanoseconds of CLOCK_MONOTONIC.
long long monotonicNow();

struct TakenStatus {
    struct stat own;
    struct stat kind;
    bool link = false;
    long long takenAt = 0;  // monotonicNow() before the status was asked for
};

// The names of one folder's entries in the order they will be asked for; a
// position without a name is never looked at ahead.
struct PrefetchNames {
    std::vector<char> text;         // each name ended by a NUL
    std::vector<uint32_t> startAt;  // per position: where its name begins, or NO_NAME
    static constexpr uint32_t NO_NAME = UINT32_MAX;
    void add(std::string_view name);
    void addNone() { startAt.push_back(NO_NAME); }
};

struct StatusPrefetch;

// Whether helpers would take the statuses of a folder of this many entries:
// not when there is no processor to spare or too few entries to be worth it.
// Asked before the names are gathered, which is work only the helpers need.
bool statusPrefetchWorthwhile(size_t entries);

// Starts taking the statuses of names in folder ahead of the caller, once
// statusPrefetchWorthwhile has said yes. The caller keeps folder open until
// stopStatusPrefetch has returned.
//
// holdFiles is for a walk that deletes the files it is given. Deleting a
// file's name is quick; freeing the file itself (its blocks, and the discard
// a file system may wait for) is most of the time a delete takes, and it
// happens when the last reference goes. So each file whose status a helper
// takes is also held open (as a path, without reading it) until the walk is
// past it, and the helpers let go of it: the file is freed on a helper while
// the walk deletes the next names. Only on the local file systems where a
// file deleted while open is deleted at once and freed on its last close.
std::shared_ptr<StatusPrefetch> startStatusPrefetch(int folder, PrefetchNames names,
                                                    bool holdFiles = false);

// Whether the folder is on one of the file systems where files are held so.
bool freedOnLastClose(int folder);

// The status of the entry at position when a helper has taken it (and then
// it is handed over once); false when the caller is to take it itself.
// Positions are asked for in increasing order; now is monotonicNow().
bool takePrefetchedStatus(const std::shared_ptr<StatusPrefetch>& prefetch, size_t position,
                          long long now, TakenStatus& status);

// No more statuses are taken; returns once no helper uses the folder's
// descriptor any more. The files still held are left to the helpers.
void stopStatusPrefetch(StatusPrefetch& prefetch);

// Returns once every file held for a deleting walk has been let go (and so a
// deleted one freed), closing what is left alongside the helpers. For the
// end of a walk: a command that has deleted files leaves their space free.
void releaseHeldFiles();

// For the tests: whether walks take statuses ahead (they do where the
// machine has more than one processor).
void setStatusPrefetchAllowed(bool allowed);

}  // namespace hostfs
