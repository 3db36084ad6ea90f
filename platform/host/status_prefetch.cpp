// Statuses taken ahead of a tree walk by helper threads.
//
// One folder's job at a time is worked on: the one the walk last asked of.
// The helpers claim the positions after the walk's in order and leave each
// status in a ring slot; the walk takes a status from its slot, takes one
// further on while a helper is still at its own, and takes the status itself
// when nobody has claimed its position. How far ahead the helpers go follows
// the walk's pace, so that a status is never much older than a quarter of a
// millisecond when the walk comes to it. Everything shared is guarded by the
// job's spin lock, held only for a few instructions. A helper that is far
// enough ahead sleeps for a while on its own, so that within a folder the
// walk never has to wake one; one with nothing to do sleeps until the walk
// gives it the next folder.
//
// For a walk that deletes, a helper also holds each plain file it took the
// status of open, and lets go of it once the walk is past it; the files left
// held when a folder's job stops are closed by the helpers as well.
#include "platform/host/status_prefetch.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace hostfs {

void PrefetchNames::add(std::string_view name) {
    startAt.push_back(uint32_t(text.size()));
    text.insert(text.end(), name.begin(), name.end());
    text.push_back('\0');
}

namespace {

constexpr size_t RING = 32;
// At most this many statuses ahead of the walk, and no more than it deals
// with in AHEAD_NS at its pace.
constexpr size_t LEAD = 16;
static_assert(LEAD <= RING, "a slot is reused only once the walk has passed it");
constexpr long long AHEAD_NS = 250'000;
// A helper far enough ahead sleeps for the time the walk takes for half of
// its lead, within these bounds.
constexpr long long SHORTEST_SLEEP_NS = 10'000;
constexpr long long LONGEST_SLEEP_NS = 500'000;
constexpr size_t MINIMUM_NAMES = 4;
constexpr unsigned MOST_HELPERS = 2;
// How long the walk waits for a status a helper is taking before it takes it
// itself (the helper may have been held up by the scheduler).
constexpr long long MOST_WAIT_NS = 20'000;
constexpr size_t NO_POSITION = SIZE_MAX;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Between two tries of a spin: the processor's pause at first, then the
// thread's turn given away, as the other side has been put aside.
void backOff(unsigned spins) {
    if (spins < 128)
        pause();
    else
        std::this_thread::yield();
}

struct Slot {
    size_t position = NO_POSITION;
    std::atomic<bool> ready{false};  // written with the lock held, looked at without it
    bool found = false;  // the entry was there
    TakenStatus status;
    int held = -1;  // the file held open for a deleting walk, or -1
};

}  // namespace

struct StatusPrefetch {
    int folder = -1;
    PrefetchNames names;  // not changed once the job has started
    bool holdFiles = false;

    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    // Guarded by lock.
    size_t walkAt = 0;      // the position the walk asked for last
    size_t nextToTake = 0;  // the first position nobody has claimed
    unsigned inFlight = 0;  // statuses being taken by the helpers
    bool stopped = false;
    Slot slots[RING];
    // Set with lock held once nothing is left to claim; the helpers then
    // sleep until the walk gives them another job.
    std::atomic<bool> finished{false};
};

namespace {

struct SpinGuard {
    explicit SpinGuard(std::atomic_flag& held) : flag(held) {
        for (unsigned spins = 0; flag.test_and_set(std::memory_order_acquire); ++spins)
            backOff(spins);
    }
    ~SpinGuard() { flag.clear(std::memory_order_release); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;
    std::atomic_flag& flag;
};

struct Helpers {
    std::mutex mutex;
    std::condition_variable wake;
    std::shared_ptr<StatusPrefetch> current;  // guarded by mutex
    std::atomic<StatusPrefetch*> currentJob{nullptr};  // the same, for a look without the mutex
    unsigned count = 0;
    bool started = false;
    std::atomic<bool> allowed{true};
    // Files held for a deleting walk that the walk's side has let go of, for
    // the helpers to close. releasing counts the closes of them under way;
    // it goes up before waiting goes down, so a look at waiting and then at
    // releasing misses none.
    std::atomic_flag releaseLock = ATOMIC_FLAG_INIT;
    std::vector<int> toRelease;  // guarded by releaseLock
    std::atomic<size_t> releasesWaiting{0};
    std::atomic<unsigned> releasing{0};
    // A file is held only while descriptors below this number are free, so
    // that holding never takes one a deep walk needs for its folders.
    int heldBelow = 0;
    // The walk's time from one status to the next, smoothed; its last take.
    std::atomic<long long> walkPace{0};
    long long lastTakeAt = 0;  // the walk's own, like lastTakeOf
    const StatusPrefetch* lastTakeOf = nullptr;
};
// Never destroyed: the helpers run until the process ends.
Helpers& helpers = *new Helpers();

// How many statuses ahead of the walk may be taken at its pace.
size_t leadAtPace(long long pace) {
    if (pace <= 0) return LEAD;
    return size_t(std::clamp<long long>(AHEAD_NS / pace, 1, LEAD));
}

// A plain file with one name, the only kind whose delete frees it, held open
// as a path (nothing is read, and any file can be held so); -1 when not.
int holdFile(const StatusPrefetch& job, const char* name, const struct stat& own) {
    if (!job.holdFiles || !S_ISREG(own.st_mode) || own.st_nlink != 1) return -1;
    int held = openat(job.folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (held >= helpers.heldBelow) {
        close(held);
        return -1;
    }
    return held;
}

void leaveToHelpers(int held) {
    SpinGuard guard(helpers.releaseLock);
    helpers.toRelease.push_back(held);
    helpers.releasesWaiting = helpers.toRelease.size();
}

// Closes one of the files left to the helpers; false when none is left.
bool releaseOne() {
    if (helpers.releasesWaiting.load() == 0) return false;
    int held;
    {
        SpinGuard guard(helpers.releaseLock);
        if (helpers.toRelease.empty()) return false;
        held = helpers.toRelease.back();
        helpers.toRelease.pop_back();
        ++helpers.releasing;
        helpers.releasesWaiting = helpers.toRelease.size();
    }
    close(held);
    --helpers.releasing;
    return true;
}

enum class Step { Took, FarAhead, Finished };
enum class Taker { Helper, Walk };

// A held file the walk is past is closed by a helper, or left to the helpers
// when the walk comes across it: freeing it is what the walk is spared.
void letGo(int held, Taker taker) {
    if (held < 0) return;
    if (taker == Taker::Helper)
        close(held);
    else
        leaveToHelpers(held);
}

// Claims the next position of the job and takes its status.
Step takeOne(StatusPrefetch& job, Taker taker) {
    size_t position;
    int passed = -1;  // the slot's file from RING positions before
    size_t lead = leadAtPace(helpers.walkPace.load(std::memory_order_relaxed));
    {
        SpinGuard guard(job.lock);
        if (job.stopped || job.nextToTake >= job.names.startAt.size()) {
            job.finished = true;
            return Step::Finished;
        }
        if (job.nextToTake >= job.walkAt + lead) return Step::FarAhead;
        position = job.nextToTake++;
        Slot& slot = job.slots[position % RING];
        slot.position = position;
        slot.ready = false;
        passed = slot.held;
        slot.held = -1;
        ++job.inFlight;
    }
    letGo(passed, taker);
    TakenStatus status;
    bool found = false;
    int held = -1;
    uint32_t at = job.names.startAt[position];
    if (at != PrefetchNames::NO_NAME) {
        const char* name = job.names.text.data() + at;
        status.takenAt = monotonicNow();
        found = statusOf(job.folder, name, status.own, status.kind, status.link);
        if (found) held = holdFile(job, name, status.own);
    }
    SpinGuard guard(job.lock);
    Slot& slot = job.slots[position % RING];
    if (slot.position == position) {
        slot.status = status;
        slot.found = found;
        slot.held = held;
        slot.ready = true;
    } else {
        letGo(held, taker);
    }
    --job.inFlight;
    return Step::Took;
}

void sleepNanoseconds(long long nanoseconds) {
    timespec rest{time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)};
    nanosleep(&rest, nullptr);
}

void helperLoop() {
    std::shared_ptr<StatusPrefetch> job;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(helpers.mutex);
            helpers.wake.wait(lock, [&job] {
                const std::shared_ptr<StatusPrefetch>& current = helpers.current;
                return helpers.releasesWaiting.load() != 0 ||
                       (current && (current != job || !current->finished));
            });
            job = helpers.current;
        }
        while (releaseOne()) {
        }
        if (!job || job->finished) continue;
        for (;;) {
            releaseOne();
            Step step = takeOne(*job, Taker::Helper);
            if (step == Step::Finished) break;
            if (step == Step::Took) continue;
            if (helpers.currentJob.load(std::memory_order_relaxed) != job.get()) break;
            long long pace = helpers.walkPace.load(std::memory_order_relaxed);
            long long halfLead = pace * static_cast<long long>(leadAtPace(pace)) / 2;
            sleepNanoseconds(std::clamp(halfLead, SHORTEST_SLEEP_NS, LONGEST_SLEEP_NS));
        }
    }
}

unsigned sparedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int usable = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return usable > 1 ? unsigned(usable - 1) : 0;
}

// Started when first needed, with every signal blocked, so that the
// program's handlers run on its own thread.
void startHelpers() {
    if (helpers.started) return;
    helpers.started = true;
    unsigned count = std::min(MOST_HELPERS, sparedProcessors());
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0)
        helpers.heldBelow = int(std::min<rlim_t>(files.rlim_cur / 2, INT32_MAX));
    helpers.toRelease.reserve(4 * RING);
    for (unsigned i = 0; i < count; ++i) std::thread(helperLoop).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    helpers.count = count;
}

// Wakes the helpers that wait for work. The mutex is taken on the way, so
// that a helper that has just found nothing to do is either asleep in the
// wait or sees what has been given.
void wakeHelpers() {
    { std::lock_guard<std::mutex> lock(helpers.mutex); }
    helpers.wake.notify_all();
}

// The job becomes the helpers'. They are woken once the mutex is free: a
// helper woken while the walk holds it would have the walk wait for it on its
// next turn, and the scheduler then moves the walk from one processor to
// another, which costs more than the statuses save.
void giveToHelpers(const std::shared_ptr<StatusPrefetch>& job) {
    if (helpers.currentJob.load(std::memory_order_relaxed) == job.get()) return;
    {
        std::lock_guard<std::mutex> lock(helpers.mutex);
        helpers.current = job;
        helpers.currentJob = job.get();
    }
    helpers.wake.notify_all();
}

// The walk's pace: a moving average of the time between its takes within a
// folder (going from one folder to another is not counted), kept from one
// folder to the next.
void noteWalkPace(const StatusPrefetch* job, long long now) {
    long long last = helpers.lastTakeAt;
    bool sameFolder = helpers.lastTakeOf == job;
    helpers.lastTakeAt = now;
    helpers.lastTakeOf = job;
    if (!sameFolder) return;
    long long pace = helpers.walkPace.load(std::memory_order_relaxed);
    long long step = std::min(now - last, LONGEST_SLEEP_NS);
    helpers.walkPace.store(pace == 0 ? step : (pace * 7 + step) / 8, std::memory_order_relaxed);
}

}  // namespace

bool statusOf(int folder, const char* hostName, struct stat& own, struct stat& kind, bool& link) {
    if (fstatat(folder, hostName, &own, AT_SYMLINK_NOFOLLOW) != 0) return false;
    link = S_ISLNK(own.st_mode);
    kind = own;
    if (link && fstatat(folder, hostName, &kind, 0) != 0) {
        kind = own;
        kind.st_mode = S_IFREG | (own.st_mode & 07777);
    }
    return true;
}

long long monotonicNow() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

// Whether a file deleted while it is held open is deleted at once and freed
// at its last close, and nothing else happens: the usual local file systems.
// (A network file system may keep it under another name instead, and its
// folder would not be empty when the walk removes it.)
bool freedOnLastClose(int folder) {
    struct statfs where;
    if (fstatfs(folder, &where) != 0) return false;
    switch (where.f_type) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}

bool statusPrefetchWorthwhile(size_t entries) {
    if (!helpers.allowed || entries < MINIMUM_NAMES) return false;
    startHelpers();
    return helpers.count > 0;
}

std::shared_ptr<StatusPrefetch> startStatusPrefetch(int folder, PrefetchNames names, bool holdFiles) {
    auto job = std::make_shared<StatusPrefetch>();
    job->folder = folder;
    job->names = std::move(names);
    job->holdFiles = holdFiles && freedOnLastClose(folder);
    return job;
}

bool takePrefetchedStatus(const std::shared_ptr<StatusPrefetch>& prefetch, size_t position,
                          long long now, TakenStatus& status) {
    giveToHelpers(prefetch);
    noteWalkPace(prefetch.get(), now);
    StatusPrefetch& job = *prefetch;
    bool taken = false;
    long long waitingSince = 0;
    for (;;) {
        Slot& slot = job.slots[position % RING];
        {
            SpinGuard guard(job.lock);
            job.walkAt = position;
            bool claimed = position < job.nextToTake;
            if (!claimed) job.nextToTake = position + 1;  // the walk takes this one
            bool waiting = claimed && slot.position == position && !slot.ready;
            if (claimed && slot.position == position && slot.ready) {
                taken = slot.found;
                if (taken) status = slot.status;
                slot.position = NO_POSITION;
            }
            if (!waiting) break;
        }
        // A helper is taking this very status: meanwhile the walk takes one
        // further on, or waits the few microseconds it takes.
        if (takeOne(job, Taker::Walk) == Step::Took) continue;
        long long waited = monotonicNow();
        if (waitingSince == 0) waitingSince = waited;
        if (waited - waitingSince > MOST_WAIT_NS) break;
        for (unsigned spins = 0; spins < 64 && !slot.ready.load(std::memory_order_acquire); ++spins)
            pause();
    }
    return taken;
}

void stopStatusPrefetch(StatusPrefetch& job) {
    bool left = false;  // files still held, now the helpers' to close
    for (unsigned spins = 0;; ++spins) {
        {
            SpinGuard guard(job.lock);
            job.stopped = true;
            if (job.inFlight == 0) {
                for (Slot& slot : job.slots) {
                    if (slot.held < 0) continue;
                    leaveToHelpers(slot.held);
                    slot.held = -1;
                    left = true;
                }
                break;
            }
        }
        backOff(spins);
    }
    // The helpers keep the stopped job until the walk gives them the next
    // one; taking it from them here would have the walk wait for the mutex.
    if (left) wakeHelpers();
}

void releaseHeldFiles() {
    while (releaseOne()) {
    }
    for (unsigned spins = 0; helpers.releasing.load() != 0; ++spins) backOff(spins);
}

void setStatusPrefetchAllowed(bool allowed) { helpers.allowed = allowed; }

}  // namespace hostfs
