#include "platform/host/read_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/common/threads.h"
#include "platform/host/entry_status.h"
#include "platform/host/open_file_limit.h"

namespace hostfs {

void ReadAheadNames::add(std::string_view name) {
    startAt.push_back(uint32_t(text.size()));
    text.insert(text.end(), name.begin(), name.end());
    text.push_back('\0');
}

struct FolderReadAhead {
    int folder = -1;  // the walk's; used with mutex held, before stopped is set
    ReadAheadNames names;  // not changed once the record is queued

    std::mutex mutex;  // guards everything below but what is said otherwise
    // Notified when the walk has come near enough for the worker (which
    // waits when it is far enough ahead) and when the record is stopped.
    std::condition_variable changed;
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
// The worker reads at most this many positions ahead of the walk: far enough
// that the walk rarely finds an entry unread, near enough that a status is
// seldom too old to use when the walk gets there.
constexpr size_t LEAD = 64;
// The worker claims and stores this many positions at a time, and the walk
// takes the mutex once for as many: the two seldom meet at the mutex.
constexpr size_t CHUNK = 8;
// The worker starts this many positions past the walk, so that it is not
// still reading an entry when the walk comes to it (the walk then reads it
// itself, and the worker's read is lost).
constexpr size_t GAP = 16;
constexpr unsigned MOST_WORKERS = 2;

struct Workers {
    std::mutex mutex;  // guards everything below
    std::condition_variable queued;  // a record was queued, or the workers are to end
    // The records no worker has taken yet; the newest (the folder the walk
    // has just entered) first.
    std::vector<std::shared_ptr<FolderReadAhead>> waiting;
    bool started = false;
    bool ending = false;
    unsigned count = 0;
    std::vector<std::thread> threads;  // joined by endReadAheadWorkers
};
// Never destroyed: a process may end with the workers running.
Workers& workers = *new Workers();

std::atomic<bool> allowed{true};
std::atomic<ReadAheadHook> hook{nullptr};

void atStep(ReadAheadStep step, size_t position) {
    if (ReadAheadHook call = hook.load()) call(step, position);
}

// Claims the next positions for the worker, [first, end), once the walk is
// near enough; false when none is left or the record is stopped.
bool claimChunk(FolderReadAhead& record, size_t& first, size_t& end) {
    std::unique_lock<std::mutex> lock(record.mutex);
    size_t count = record.names.startAt.size();
    for (;;) {
        // Never the next few the walk comes to: it would get there first.
        first = std::max(record.nextToRead, record.walkAt + GAP);
        if (record.stopped || first >= count) return false;
        end = std::min({count, record.walkAt + LEAD, first + CHUNK});
        if (end > first) break;
        record.workerWaiting = true;
        record.changed.wait(lock);
        record.workerWaiting = false;
    }
    record.nextToRead = end;
    return true;
}

// The worker's own descriptor of the record's folder (as a path: nothing is
// read through it), opened while the walk still has its own open; -1 when
// the record is stopped or a helper may not keep one. With a descriptor of
// its own the worker never holds the walk up: the walk closes its own when
// it likes, and each side's calls count the uses of their own descriptor.
int ownDescriptor(FolderReadAhead& record) {
    std::lock_guard<std::mutex> lock(record.mutex);
    if (record.stopped) return -1;
    int own = openat(record.folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (own >= 0 && !helperMayKeep(own)) {
        close(own);
        return -1;
    }
    return own;
}

void readRecord(FolderReadAhead& record) {
    atStep(ReadAheadStep::Picked, 0);
    int folder = ownDescriptor(record);
    if (folder < 0) return;
    AheadStatus chunk[CHUNK];
    bool found[CHUNK];
    size_t first, end;
    while (claimChunk(record, first, end)) {
        for (size_t position = first; position < end; ++position) {
            size_t at = position - first;
            found[at] = false;
            uint32_t name = record.names.startAt[position];
            if (name == ReadAheadNames::NO_NAME) continue;
            atStep(ReadAheadStep::Claimed, position);
            AheadStatus& status = chunk[at];
            status.takenAt = monotonicNow();
            found[at] = statusOf(folder, record.names.text.data() + name, status.own,
                                 status.kind, status.link);
            atStep(ReadAheadStep::Read, position);
        }
        {
            std::lock_guard<std::mutex> lock(record.mutex);
            for (size_t position = first; position < end; ++position) {
                if (!found[position - first]) continue;
                record.statuses[position] = chunk[position - first];
                record.read[position] = 1;
            }
            record.storedUpTo = end;
        }
        for (size_t position = first; position < end; ++position)
            if (record.names.startAt[position] != ReadAheadNames::NO_NAME)
                atStep(ReadAheadStep::Stored, position);
    }
    close(folder);
}

void workerLoop() {
    for (;;) {
        std::shared_ptr<FolderReadAhead> record;
        {
            std::unique_lock<std::mutex> lock(workers.mutex);
            workers.queued.wait(lock, [] { return !workers.waiting.empty() || workers.ending; });
            if (workers.waiting.empty()) return;
            record = std::move(workers.waiting.back());
            workers.waiting.pop_back();
        }
        readRecord(*record);
    }
}

unsigned workerCount() {
    std::lock_guard<std::mutex> lock(workers.mutex);
    if (!workers.started) {
        workers.started = true;
        workers.count = std::min(MOST_WORKERS, sparedProcessors());
        for (unsigned i = 0; i < workers.count; ++i)
            workers.threads.push_back(startThread("korvanel-ahead", workerLoop));
    }
    return workers.count;
}

}  // namespace

bool readAheadWorthwhile(size_t entries) {
    return allowed && entries >= MINIMUM_ENTRIES && workerCount() > 0;
}

std::shared_ptr<FolderReadAhead> startReadAhead(int folder, ReadAheadNames names) {
    auto record = std::make_shared<FolderReadAhead>();
    record->folder = folder;
    size_t count = names.startAt.size();
    record->names = std::move(names);
    record->statuses.resize(count);
    record->read.assign(count, 0);
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        workers.waiting.push_back(record);
    }
    workers.queued.notify_one();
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
    if (!record.read[position]) return false;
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

void endReadAheadWorkers() {
    std::vector<std::thread> ended;
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        if (!workers.started) return;
        workers.ending = true;
        ended.swap(workers.threads);
    }
    workers.queued.notify_all();
    for (std::thread& thread : ended) thread.join();
    std::lock_guard<std::mutex> lock(workers.mutex);
    workers.waiting.clear();
    workers.started = false;
    workers.ending = false;
}

void setReadAheadAllowed(bool allow) { allowed = allow; }

void setReadAheadHook(ReadAheadHook call) { hook = call; }

}  // namespace hostfs
