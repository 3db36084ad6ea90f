#include "platform/common/threads.h"

#include <pthread.h>
#include <signal.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Big enough for a sanitizer's report.
constexpr size_t SIGNAL_STACK_SIZE = 256 * 1024;

// The program's thread's alternate stack; the threads started here own theirs.
alignas(64) char programSignalStack[SIGNAL_STACK_SIZE];

// Whether the calling thread has an alternate stack already (a sanitizer
// may have given it one, which is kept).
bool hasSignalStack() {
    stack_t current{};
    return sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
}

void useSignalStack(char* memory) {
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = SIGNAL_STACK_SIZE;
    sigaltstack(&stack, nullptr);
}

// Runs body with a signal stack of the thread's own, given up before the
// memory goes with the thread.
void runWithSignalStack(const std::function<void()>& body) {
    std::unique_ptr<char[]> memory;
    if (!hasSignalStack()) {
        memory.reset(new char[SIGNAL_STACK_SIZE]);
        useSignalStack(memory.get());
    }
    body();
    if (memory) {
        stack_t none{};
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr);
    }
}

// The signals handled on the program's own thread: the terminating ones,
// stop, continue and resize.
void programSignals(sigset_t& set) {
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGCONT, SIGTSTP}) sigaddset(&set, s);
}

}  // namespace

unsigned sparedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int usable = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return usable > 1 ? unsigned(usable - 1) : 0;
}

void keepOnlyDescriptors(std::initializer_list<int> keep) {
    // A kernel without close_range could not empty the copy: the probe names
    // no descriptor and closes nothing.
    if (close_range(~0U, ~0U, 0) != 0) return;
    if (unshare(CLONE_FILES) != 0) return;
    std::vector<unsigned> kept{0, 1, 2};
    for (int fd : keep)
        if (fd > 2) kept.push_back(unsigned(fd));
    std::sort(kept.begin(), kept.end());
    unsigned from = 0;
    for (unsigned fd : kept) {
        if (fd > from) close_range(from, fd - 1, 0);
        from = std::max(from, fd + 1);
    }
    close_range(from, ~0U, 0);
}

void useSignalStackOnThisThread() {
    if (!hasSignalStack()) useSignalStack(programSignalStack);
}

std::thread startThread(const char* name, std::function<void()> body) {
    // A new thread inherits the mask of the thread that starts it.
    sigset_t blocked, before;
    programSignals(blocked);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    std::thread thread([name, body = std::move(body)] {
        pthread_setname_np(pthread_self(), name);
        runWithSignalStack(body);
    });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}
