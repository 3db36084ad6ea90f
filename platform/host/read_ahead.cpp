#include "platform/host/read_ahead.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/common/threads.h"
#include "platform/host/entry_status.h"

namespace hostfs {

void ReadAheadNames::add(std::string_view name) {
    startAt.push_back(uint32_t(text.size()));
    text.insert(text.end(), name.begin(), name.end());
    text.push_back('\0');
}

struct FolderReadAhead {
    int folder = -1;
    ReadAheadNames names;  // not changed once the record is queued

    std::mutex mutex;  // guards everything below
    // Notified when the walk has come near the worker (which waits when it is
    // far enough ahead), when the record is stopped, and when the worker has
    // stopped using the folder.
    std::condition_variable changed;
    size_t walkAt = 0;      // the position the walk asked for last
    size_t nextToRead = 0;  // the first position neither side has claimed
    bool stopped = false;
    bool workerInside = false;   // a worker uses folder
    bool workerWaiting = false;  // the worker waits for the walk to come near
    std::vector<AheadStatus> statuses;  // by position, where read is set
    std::vector<uint8_t> read;
};

namespace {

constexpr size_t MINIMUM_ENTRIES = 4;
// The worker reads at most this many positions ahead of the walk, and goes
// on once the walk has come within half of it: far enough that the walk
// rarely finds an entry unread, near enough that a status is seldom too old
// to use when the walk gets there.
constexpr size_t LEAD = 64;
constexpr unsigned MOST_WORKERS = 2;

struct Workers {
    std::mutex mutex;  // guards everything below
    std::condition_variable queued;  // a record was queued
    // The records no worker has taken yet; the newest (the folder the walk
    // has just entered) first.
    std::vector<std::shared_ptr<FolderReadAhead>> waiting;
    bool started = false;
    unsigned count = 0;
    std::vector<std::thread> threads;  // kept for the life of the process
};
// Never destroyed: the workers run until the process ends.
Workers& workers = *new Workers();

std::atomic<bool> allowed{true};
std::atomic<ReadAheadHook> hook{nullptr};

void atStep(ReadAheadStep step, size_t position) {
    if (ReadAheadHook call = hook.load()) call(step, position);
}

// Claims the next named position for the worker, once the walk is near
// enough; false when none is left or the record is stopped.
bool claimNext(FolderReadAhead& record, size_t& position) {
    std::unique_lock<std::mutex> lock(record.mutex);
    const std::vector<uint32_t>& startAt = record.names.startAt;
    for (;;) {
        while (record.nextToRead < startAt.size() &&
               startAt[record.nextToRead] == ReadAheadNames::NO_NAME)
            ++record.nextToRead;
        if (record.stopped || record.nextToRead >= startAt.size()) return false;
        if (record.nextToRead < record.walkAt + LEAD) break;
        record.workerWaiting = true;
        record.changed.wait(lock);
        record.workerWaiting = false;
    }
    position = record.nextToRead++;
    return true;
}

void readRecord(FolderReadAhead& record) {
    size_t first;
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        if (record.stopped) return;
        record.workerInside = true;
        first = record.nextToRead;
    }
    atStep(ReadAheadStep::Picked, first);
    size_t position;
    while (claimNext(record, position)) {
        atStep(ReadAheadStep::Claimed, position);
        AheadStatus status;
        const char* name = record.names.text.data() + record.names.startAt[position];
        status.takenAt = monotonicNow();
        bool found = statusOf(record.folder, name, status.own, status.kind, status.link);
        atStep(ReadAheadStep::Read, position);
        {
            std::lock_guard<std::mutex> lock(record.mutex);
            if (found) {
                record.statuses[position] = status;
                record.read[position] = 1;
            }
        }
        atStep(ReadAheadStep::Stored, position);
    }
    std::lock_guard<std::mutex> lock(record.mutex);
    record.workerInside = false;
    record.changed.notify_all();
}

void workerLoop() {
    for (;;) {
        std::shared_ptr<FolderReadAhead> record;
        {
            std::unique_lock<std::mutex> lock(workers.mutex);
            workers.queued.wait(lock, [] { return !workers.waiting.empty(); });
            record = std::move(workers.waiting.back());
            workers.waiting.pop_back();
        }
        readRecord(*record);
    }
}

unsigned sparedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int usable = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return usable > 1 ? unsigned(usable - 1) : 0;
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
    std::lock_guard<std::mutex> lock(record.mutex);
    record.walkAt = position;
    if (record.workerWaiting && record.nextToRead < position + LEAD / 2) record.changed.notify_all();
    if (position >= record.nextToRead) {
        record.nextToRead = position + 1;  // the caller reads this one
        return false;
    }
    if (position >= record.read.size() || !record.read[position]) return false;
    record.read[position] = 0;
    status = record.statuses[position];
    return true;
}

void stopReadAhead(FolderReadAhead& record) {
    std::unique_lock<std::mutex> lock(record.mutex);
    record.stopped = true;
    record.changed.notify_all();
    record.changed.wait(lock, [&record] { return !record.workerInside; });
}

void setReadAheadAllowed(bool allow) { allowed = allow; }

void setReadAheadHook(ReadAheadHook call) { hook = call; }

}  // namespace hostfs
