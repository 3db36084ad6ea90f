#include "platform/host/deferred_close.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/common/threads.h"
#include "platform/host/entry_status.h"
#include "platform/host/open_file_limit.h"

namespace hostfs {
namespace {

constexpr unsigned MOST_CLOSERS = 2;

struct Closers {
    std::mutex mutex;  // guards everything below
    std::condition_variable handed;    // a descriptor was handed on
    std::condition_variable finished;  // the queue is empty and no close is under way
    std::deque<int> queue;
    unsigned closing = 0;  // descriptors taken off the queue, not yet closed
    bool held = false;     // for the tests: the closers take nothing
    bool started = false;
    bool ending = false;
    unsigned count = 0;  // closer threads running
    std::vector<std::thread> threads;  // joined by endClosers
};
// Never destroyed: a process may end with the closers running.
Closers& closers = *new Closers();

void closerLoop() {
    std::unique_lock<std::mutex> lock(closers.mutex);
    for (;;) {
        closers.handed.wait(lock, [] {
            return (!closers.queue.empty() && !closers.held) || (closers.ending && closers.queue.empty());
        });
        if (closers.queue.empty()) return;
        int held = closers.queue.front();
        closers.queue.pop_front();
        ++closers.closing;
        lock.unlock();
        close(held);
        lock.lock();
        --closers.closing;
        if (closers.queue.empty() && closers.closing == 0) closers.finished.notify_all();
    }
}

// Started when first needed; only the program's thread deletes.
unsigned closerCount() {
    std::lock_guard<std::mutex> lock(closers.mutex);
    if (!closers.started) {
        closers.started = true;
        closers.count = std::min(MOST_CLOSERS, sparedProcessors());
        for (unsigned i = 0; i < closers.count; ++i)
            closers.threads.push_back(startThread("korvanel-closer", closerLoop));
    }
    return closers.count;
}

// Whether a file deleted while open is deleted at once and freed on its
// last close there; only the program's thread deletes.
bool freedOnLastCloseOnDevice(int folder, dev_t device) {
    DeviceAnswers& freedOnLastClose = fileSystemAnswers().freedOnLastClose;
    if (const bool* known = freedOnLastClose.find(device)) return *known;
    struct statfs where;
    bool freed = false;
    if (fstatfs(folder, &where) == 0) {
        switch (where.f_type) {
        case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            freed = true;
            break;
        default:
            break;
        }
    }
    freedOnLastClose.keep(device, 0, freed);
    return freed;
}

}  // namespace

int holdForDelete(int folder, const char* name, const struct stat& own) {
    // Only a plain file of one name is freed by its delete.
    if (!S_ISREG(own.st_mode) || own.st_nlink != 1 || closerCount() == 0) return -1;
    if (!freedOnLastCloseOnDevice(folder, own.st_dev)) return -1;
    int held = openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (held >= 0 && !helperMayKeep(held)) {
        close(held);
        return -1;
    }
    return held;
}

void closeLater(int held) {
    if (held < 0) return;
    {
        std::lock_guard<std::mutex> lock(closers.mutex);
        closers.queue.push_back(held);
    }
    closers.handed.notify_one();
}

bool deletesHoldFiles(int folder) {
    struct stat status;
    return closerCount() > 0 && fstat(folder, &status) == 0 &&
           freedOnLastCloseOnDevice(folder, status.st_dev);
}

void setClosersHeld(bool held) {
    {
        std::lock_guard<std::mutex> lock(closers.mutex);
        closers.held = held;
    }
    closers.handed.notify_all();
}

void waitForDeferredCloses() {
    std::vector<std::thread> ended;
    {
        std::unique_lock<std::mutex> lock(closers.mutex);
        closers.finished.wait(lock, [] { return closers.queue.empty() && closers.closing == 0; });
        if (!closers.started) return;
        closers.ending = true;
        ended.swap(closers.threads);
    }
    closers.handed.notify_all();
    for (std::thread& thread : ended) thread.join();
    std::lock_guard<std::mutex> lock(closers.mutex);
    closers.started = false;
    closers.ending = false;
}

}  // namespace hostfs
