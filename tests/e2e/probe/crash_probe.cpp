// The program itself, with one way in for the crash handler's test: SIGUSR1,
// sent to any of its threads, makes that thread crash as KORVANEL_CRASH says.
// The read-ahead workers are started at once, so that there is a helper
// thread to crash.
//   stack  its stack overflows (deep recursion on the thread's own stack)
//   wild   it writes where nothing is mapped
//   null   it writes through a null pointer (undefined behaviour the
//          sanitizer build catches before the fault)
//   abort  it aborts
// Built only with the tests; the program users run has no such way in.
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/host/read_ahead.h"
#include "program/startup.h"
#include "platform/terminal/terminal_backend.h"

namespace {

volatile int sink = 0;
volatile int deepest = 1 << 30;  // far beyond any stack
int* volatile nowhere = nullptr;
int* volatile unmapped = reinterpret_cast<int*>(16);

// Each call keeps a frame that the compiler cannot fold away.
[[gnu::noinline]] int recurse(int depth) {
    volatile char frame[512];
    frame[0] = char(depth);
    sink = frame[0];
    if (depth >= deepest) return 0;
    return recurse(depth + 1) + frame[sink & 1];
}

void crash(int) {
    const char* how = std::getenv("KORVANEL_CRASH");
    if (how && std::strcmp(how, "stack") == 0) sink = recurse(0);
    if (how && std::strcmp(how, "abort") == 0) std::abort();
    if (how && std::strcmp(how, "wild") == 0) *unmapped = 1;
    *nowhere = 1;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGUSR1, crash);
    hostfs::readAheadWorthwhile(SIZE_MAX);
    installTerminalBackend();
    korvanelMain(argc, argv);
}
