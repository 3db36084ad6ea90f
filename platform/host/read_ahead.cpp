#include "platform/host/read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/common/threads.h"
#include "platform/host/open_file_limit.h"

namespace hostfs {

void ReadAheadNames::add(std::string_view name, bool statusWanted) {
    startAt.push_back(uint32_t(text.size()));
    text.insert(text.end(), name.begin(), name.end());
    text.push_back('\0');
    wanted.push_back(statusWanted ? 1 : 0);
}

struct FolderReadAhead {
    // Set before the record is queued, or by the worker that lists a planned
    // folder (under mutex, before listed is set); not changed after that.
    std::shared_ptr<Fd> folder;  // the descriptor statuses are read through
    ReadAheadNames names;
    AheadListing listing;  // a planned folder's

    std::mutex mutex;  // guards everything below but what is said otherwise
    // Notified when the walk has come near enough for the worker (which
    // waits when it is far enough ahead) and when the record is stopped.
    std::condition_variable changed;
    bool listed = false;   // names, folder and listing are there
    bool arrived = false;  // the walk is in the folder: walkAt tells where
    bool parked = false;   // a planned folder's worker left it before the walk came
    size_t walkAt = 0;      // the position the walk asked for last
    size_t nextToRead = 0;  // the first position neither side has claimed
    // Every position below it that the worker claimed is stored: from there
    // on, its entries of statuses and read are never written again.
    size_t storedUpTo = 0;
    bool stopped = false;
    bool workerWaiting = false;  // the worker waits for the walk to come near
    std::vector<AheadStatus> statuses;  // by position, where read is set
    std::vector<uint8_t> read;
    // The walk's own: the storedUpTo it saw when it last took the mutex, at
    // most CHUNK past the position it asked for then (so that it tells the
    // worker where it is once a chunk). Below it the walk reads statuses and
    // read without the mutex, as the worker wrote them before it let go of
    // the mutex and writes them no more.
    size_t walkSawStoredUpTo = 0;
};

namespace {

constexpr size_t MINIMUM_ENTRIES = 4;
// In a folder the walk is in, the worker reads at most this many positions
// ahead of the walk: far enough that the walk rarely finds an entry unread,
// near enough that a status is seldom too old to use when the walk gets
// there.
constexpr size_t LEAD = 64;
// The worker claims and stores this many positions at a time, and the walk
// takes the mutex once for as many: the two seldom meet at the mutex.
constexpr size_t CHUNK = 8;
// The worker starts this many positions past the walk, so that it is not
// still reading an entry when the walk comes to it (the walk then reads it
// itself, and the worker's read is lost).
constexpr size_t GAP = 16;
// Of a planned folder, at most this many statuses are read before the walk
// comes to it; the rest as in a folder the walk is in.
constexpr size_t PLANNED_STATUSES = 512;
// Workers read at most this many planned folders the walk has not come to
// yet: a walk takes one every few tens of microseconds, so what they read is
// still young when the walk gets there.
constexpr size_t PLANNED_LEAD = 16;
constexpr size_t REFILL_AT = PLANNED_LEAD / 2;
constexpr unsigned MOST_WORKERS = 4;

constexpr uint8_t UNREAD = 0;
constexpr uint8_t READ = 1;
constexpr uint8_t NOT_WANTED = 2;

// A folder the walk will enter, and the record of it once a worker has
// claimed it.
struct PlannedFolder {
    EntryIdentity parent;
    std::string hostName;
    std::shared_ptr<Fd> parentFolder;  // open while a folder planned in it waits
    WalkPlan plan;
    std::shared_ptr<FolderReadAhead> record;
};

struct Workers {
    std::mutex mutex;  // guards everything below
    // A record was queued, a folder planned, the walk took a planned folder
    // (which leaves room for the next), or the workers are to end.
    std::condition_variable work;
    // The records of folders the walk is in that no worker has taken yet;
    // the newest (the folder the walk has just entered) first.
    std::vector<std::shared_ptr<FolderReadAhead>> waiting;
    // The folders the walk will enter, in its order.
    std::deque<PlannedFolder> planned;
    size_t plannedClaimed = 0;  // of planned: how many have a record
    size_t taken = 0;           // planned records the walk has taken
    unsigned idle = 0;          // workers waiting for work
    bool ending = false;
};
// Never destroyed: a process may end with the workers running.
Workers& workers = *new Workers();

// The program's thread's own, which alone starts and ends the workers: no
// lock is needed to ask whether they run, which a walk asks in every folder.
struct WorkerThreads {
    bool started = false;
    unsigned count = 0;
    std::vector<std::thread> threads;  // joined by endReadAheadWorkers
};
WorkerThreads& workerThreads = *new WorkerThreads();

std::atomic<bool> allowed{true};
std::atomic<ReadAheadHook> hook{nullptr};

void atStep(ReadAheadStep step, size_t position) {
    if (ReadAheadHook call = hook.load()) call(step, position);
}

// Wakes as many idle workers as there are new pieces of work, and no more:
// each wake costs the walk's processor a switch. workers.mutex is held.
void wakeWorkers(size_t newWork) {
    for (size_t i = 0; i < newWork && i < workers.idle; ++i) workers.work.notify_one();
}

// Wakes idle workers for the planned folders they may read, once the
// folders read ahead have run down to REFILL_AT: a worker that goes on from
// one folder to the next costs the walk nothing, one woken for each folder
// the walk takes would cost it a switch each time. workers.mutex is held.
void wakeForPlanned() {
    if (workers.plannedClaimed > REFILL_AT) return;
    wakeWorkers(PLANNED_LEAD - workers.plannedClaimed);
}

// Claims the next positions for the worker, [first, end): before the walk
// has come, from the start up to PLANNED_STATUSES (then the record is
// parked); after, once the walk is near enough. False when none is left or
// the record is stopped or parked.
bool claimChunk(FolderReadAhead& record, size_t& first, size_t& end) {
    std::unique_lock<std::mutex> lock(record.mutex);
    size_t count = record.names.size();
    for (;;) {
        if (record.stopped) return false;
        if (!record.arrived) {
            first = record.nextToRead;
            if (first >= count) return false;
            if (first >= PLANNED_STATUSES) {
                record.parked = true;
                return false;
            }
            end = std::min(count, first + CHUNK);
            break;
        }
        // Never the next few the walk comes to: it would get there first.
        first = std::max(record.nextToRead, record.walkAt + GAP);
        if (first >= count) return false;
        end = std::min({count, record.walkAt + LEAD, first + CHUNK});
        if (end > first) break;
        record.workerWaiting = true;
        record.changed.wait(lock);
        record.workerWaiting = false;
    }
    record.nextToRead = end;
    return true;
}

void readStatuses(FolderReadAhead& record) {
    int folder = record.folder->get();
    AheadStatus chunk[CHUNK];
    bool found[CHUNK];
    size_t first, end;
    while (claimChunk(record, first, end)) {
        for (size_t position = first; position < end; ++position) {
            size_t at = position - first;
            found[at] = false;
            if (!record.names.wanted[position]) continue;
            atStep(ReadAheadStep::Claimed, position);
            AheadStatus& status = chunk[at];
            status.takenAt = monotonicNow();
            found[at] = statusOf(folder, record.names.name(position), status.own, status.kind, status.link);
            atStep(ReadAheadStep::Read, position);
        }
        {
            std::lock_guard<std::mutex> lock(record.mutex);
            for (size_t position = first; position < end; ++position) {
                if (!found[position - first]) continue;
                record.statuses[position] = chunk[position - first];
                record.read[position] = READ;
            }
            record.storedUpTo = end;
        }
        for (size_t position = first; position < end; ++position)
            if (record.names.wanted[position]) atStep(ReadAheadStep::Stored, position);
    }
}

// Whether the walk, which enters a folder's subfolders but never links,
// enters this one.
bool entered(const char* name, unsigned char type, const WalkPlan& plan) {
    if (type != DT_DIR || !(plan.mask & FILE_DIRECTORY)) return false;
    return name[0] != '.' || (plan.mask & FILE_HIDDEN);
}

// Whether a walk of this kind wants the entry's status: every one, or, for
// kinds only, those the directory read cannot describe (folders, which may
// be gone, and links, which carry their targets' kinds).
bool statusWanted(unsigned char type, const WalkPlan& plan) {
    return !plan.kindsOnly || type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN;
}

void prepareStatuses(FolderReadAhead& record) {
    size_t count = record.names.size();
    record.statuses.resize(count);
    record.read.resize(count);
    for (size_t i = 0; i < count; ++i) record.read[i] = record.names.wanted[i] ? UNREAD : NOT_WANTED;
}

// Plans, at where, each of names that the walk enters (all of them when
// types is null), in the folder of identity parent. workers.mutex is held.
void planAt(std::deque<PlannedFolder>::iterator where, const EntryIdentity& parent,
            const std::shared_ptr<Fd>& folder, const ReadAheadNames& names,
            const std::vector<unsigned char>* types, const WalkPlan& plan) {
    // One at a time: the library's insertion of a range into the middle of a
    // deque has been seen to empty an element when the range is empty.
    for (size_t i = 0; i < names.size(); ++i) {
        if (types && !entered(names.name(i), (*types)[i], plan)) continue;
        where = workers.planned.insert(where, PlannedFolder{parent, names.name(i), folder, plan, nullptr});
        ++where;
    }
}

// Reads a planned folder's entries into its record and plans its subfolders
// right after it, then reads the statuses. The folder is left alone when the
// walk has come to it or passed it meanwhile.
void readPlanned(const PlannedFolder& folder, std::vector<char>& buffer) {
    FolderReadAhead& record = *folder.record;
    atStep(ReadAheadStep::Picked, 0);
    Fd own(openat(folder.parentFolder->get(), folder.hostName.c_str(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!own.valid() || !helperMayKeep(own.get())) return;
    AheadListing listing;
    listing.readAt = realtimeNow();
    if (fstat(own.get(), &listing.folder) != 0) return;
    ReadAheadNames names;
    auto list = [&](const char* name, unsigned char type) {
        names.add(name, statusWanted(type, folder.plan));
        listing.types.push_back(type);
    };
    if (readDirectoryEntries(own.get(), buffer, list) != 0) return;
    auto shared = std::make_shared<Fd>(std::move(own));
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        auto at = std::find_if(workers.planned.begin(), workers.planned.end(),
                               [&](const PlannedFolder& f) { return f.record.get() == &record; });
        if (at == workers.planned.end()) return;
        {
            std::lock_guard<std::mutex> recordLock(record.mutex);
            if (record.stopped) return;
            record.folder = shared;
            record.names = std::move(names);
            record.listing = std::move(listing);
            prepareStatuses(record);
            record.listed = true;
        }
        planAt(at + 1, identityOf(record.listing.folder), shared, record.names, &record.listing.types,
               folder.plan);
        wakeForPlanned();
    }
    atStep(ReadAheadStep::Listed, 0);
    readStatuses(record);
}

// The first planned folder no worker has claimed, claimed, while the workers
// are not too far ahead of the walk; null otherwise. workers.mutex is held.
const PlannedFolder* claimPlanned() {
    if (workers.plannedClaimed >= PLANNED_LEAD) return nullptr;
    for (PlannedFolder& folder : workers.planned) {
        if (folder.record) continue;
        folder.record = std::make_shared<FolderReadAhead>();
        ++workers.plannedClaimed;
        return &folder;
    }
    return nullptr;
}

void workerLoop() {
    std::vector<char> buffer;  // for the directory reads
    for (;;) {
        std::shared_ptr<FolderReadAhead> record;
        PlannedFolder planned;
        {
            std::unique_lock<std::mutex> lock(workers.mutex);
            const PlannedFolder* claimed = nullptr;
            auto found = [&] {
                if (!workers.waiting.empty() || workers.ending) return true;
                claimed = claimPlanned();
                return claimed != nullptr;
            };
            while (!found()) {
                ++workers.idle;
                workers.work.wait(lock);
                --workers.idle;
            }
            if (!workers.waiting.empty()) {
                record = std::move(workers.waiting.back());
                workers.waiting.pop_back();
            } else if (claimed) {
                planned = *claimed;  // the folder may leave the plan while it is read
            } else {
                return;
            }
        }
        if (record) {
            atStep(ReadAheadStep::Picked, 0);
            readStatuses(*record);
        } else {
            readPlanned(planned, buffer);
        }
    }
}

unsigned workerCount() {
    if (!workerThreads.started) {
        workerThreads.started = true;
        {
            std::lock_guard<std::mutex> lock(workers.mutex);
            workers.taken = 0;
        }
        workerThreads.count = std::min(MOST_WORKERS, sparedProcessors());
        for (unsigned i = 0; i < workerThreads.count; ++i)
            workerThreads.threads.push_back(startThread("korvanel-ahead", workerLoop));
    }
    return workerThreads.count;
}

void queue(std::shared_ptr<FolderReadAhead> record) {
    std::lock_guard<std::mutex> lock(workers.mutex);
    workers.waiting.push_back(std::move(record));
    wakeWorkers(1);
}

// Stops a planned folder's record, if it has one; workers.mutex is held.
void dropPlanned(PlannedFolder& folder) {
    if (!folder.record) return;
    --workers.plannedClaimed;
    stopReadAhead(*folder.record);
}

}  // namespace

bool readAheadAvailable() { return allowed && workerCount() > 0; }

bool readAheadWorthwhile(size_t entries) { return entries >= MINIMUM_ENTRIES && readAheadAvailable(); }

std::shared_ptr<FolderReadAhead> startReadAhead(Fd folder, ReadAheadNames names) {
    auto record = std::make_shared<FolderReadAhead>();
    record->folder = std::make_shared<Fd>(std::move(folder));
    record->names = std::move(names);
    prepareStatuses(*record);
    record->listed = true;
    record->arrived = true;
    queue(record);
    return record;
}

bool takeReadAhead(FolderReadAhead& record, size_t position, AheadStatus& status) {
    if (position >= record.walkSawStoredUpTo) {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.walkAt = position;
        if (record.workerWaiting && record.nextToRead + CHUNK <= position + LEAD)
            record.changed.notify_all();
        record.walkSawStoredUpTo = std::min(record.storedUpTo, position + CHUNK);
        if (position >= record.nextToRead) {
            record.nextToRead = position + 1;  // the caller reads this one
            return false;
        }
        if (position >= record.walkSawStoredUpTo) return false;  // the worker is at it
    }
    if (record.read[position] != READ) return false;
    status = record.statuses[position];
    return true;
}

void stopReadAhead(FolderReadAhead& record) {
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.stopped = true;
    }
    record.changed.notify_all();
}

void planSubfolders(int folder, const struct stat& folderStatus, const ReadAheadNames& names,
                    const WalkPlan& plan) {
    if (names.size() == 0 || !readAheadAvailable()) return;
    Fd own(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!own.valid() || !helperMayKeep(own.get())) return;
    auto shared = std::make_shared<Fd>(std::move(own));
    std::lock_guard<std::mutex> lock(workers.mutex);
    planAt(workers.planned.begin(), identityOf(folderStatus), shared, names, nullptr, plan);
    wakeForPlanned();
}

std::shared_ptr<FolderReadAhead> takePlannedFolder(const EntryIdentity& parent, std::string_view hostName) {
    std::shared_ptr<FolderReadAhead> record;
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        auto& planned = workers.planned;
        auto at = std::find_if(planned.begin(), planned.end(), [&](const PlannedFolder& folder) {
            return folder.parent == parent && folder.hostName == hostName;
        });
        if (at == planned.end()) return nullptr;
        for (auto passed = planned.begin(); passed != at; ++passed) dropPlanned(*passed);
        if (at->record) --workers.plannedClaimed;
        record = std::move(at->record);
        bool usable = false;
        if (record) {
            std::lock_guard<std::mutex> recordLock(record->mutex);
            usable = record->listed && !record->stopped;
            record->stopped = !usable;
            if (usable) {
                record->arrived = true;
                ++workers.taken;
                // A worker that left it before the walk came goes on with it.
                if (record->parked) {
                    record->parked = false;
                    workers.waiting.push_back(record);
                    wakeWorkers(1);
                }
            }
        }
        // Let go of after its lock: the record may go with it.
        if (!usable) record.reset();
        wakeForPlanned();
        planned.erase(planned.begin(), at + 1);
    }
    return record;
}

const AheadListing& plannedListing(const FolderReadAhead& record) { return record.listing; }

const ReadAheadNames& recordNames(const FolderReadAhead& record) { return record.names; }

void endReadAheadWorkers() {
    if (!workerThreads.started) return;
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        workers.ending = true;
        for (PlannedFolder& folder : workers.planned) dropPlanned(folder);
        workers.planned.clear();
    }
    workers.work.notify_all();
    for (std::thread& thread : workerThreads.threads) thread.join();
    workerThreads.threads.clear();
    workerThreads.started = false;
    std::lock_guard<std::mutex> lock(workers.mutex);
    workers.waiting.clear();
    workers.ending = false;
}

void setReadAheadAllowed(bool allow) { allowed = allow; }

void setReadAheadHook(ReadAheadHook call) { hook = call; }

size_t plannedFoldersTaken() {
    std::lock_guard<std::mutex> lock(workers.mutex);
    return workers.taken;
}

}  // namespace hostfs
