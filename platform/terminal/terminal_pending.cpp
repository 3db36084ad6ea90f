// Placeholder until the terminal backend lands: no input, real sleeps.
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/backend.h"
#include "platform/host/hostfs.h"
#include "platform/terminal/terminal_backend.h"

namespace {
bool readKey(KBDKEYINFO*) { return false; }
void waitForInput() { sleep(1); }
USHORT openMouse() { return NO_ERROR; }
bool readMouse(MOUEVENTINFO*) { return false; }
void sleepFor(ULONG ms) {
    // Split so that the nanoseconds stay below the thousand million nanosleep accepts: 1500 ms
    // becomes 1 s and 500000000 ns. A signal cuts the sleep short, since the time left is not
    // asked for.
    timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}
ULONG clockMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The low bit is forced on, so the result is never 0 and moves in steps of 2: 1000 and 1001
    // both give 1001.
    return ULONG(t.tv_sec * 1000 + t.tv_nsec / 1000000) | 1;
}
void beep(USHORT, USHORT) {}
// Starts nothing and hands the caller's own value back as the result.
USHORT startSession(const STARTDATA&, const HostCommand&, USHORT built) { return built; }
void writeStdout(const char* text, size_t length) { (void)!write(1, text, length); }
[[noreturn]] void exitProcess(USHORT code) { std::exit(code); }
void flush() {}
const PlatformBackend TERMINAL = {"terminal", readKey, waitForInput, openMouse, readMouse, sleepFor,
                                  clockMs,    beep,    startSession, writeStdout, exitProcess, flush,
                                  nullptr};
}  // namespace

void installTerminalBackend() {
    installPlatformBackend(&TERMINAL);
    hostfsConfigureFromEnvironment();
}
