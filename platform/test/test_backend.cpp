/*
 * Runs a program against scripted input, a clock that moves only when the program sleeps, and
 * recorders for sessions, beeps, output and the exit code. A test installs the backend, queues
 * keys and mouse events, and starts the program on a thread of its own. When the program wants
 * input that the script does not hold, it pauses and the test's thread goes on, checks the cells,
 * queues more and resumes it. The two threads take turns in this way over one shared state, so a
 * run does not depend on timing. Code called directly on the test's thread cannot pause and gets
 * an InputExhausted exception instead.
 */
#include "platform/test/test_backend.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/common/cp437.h"
#include "platform/common/devices.h"
#include "platform/common/screen.h"
#include "platform/common/threads.h"
#include "platform/host/hostfs.h"

namespace testbackend {
namespace {

struct ScriptedMouseEvent {
    MOUEVENTINFO event;
    // Counted down only while this event is at the front of the queue: with 2, two reads find
    // nothing and the third delivers it.
    unsigned afterEmptyReads;
};

struct Fault {
    std::string operation;
    unsigned nth;  // counted from the moment it was injected
    // Calls of the operation already counted at injection; the fault fires on call base + nth.
    unsigned base;
    USHORT error;
};

// How many empty mouse reads in a row, without a sleep between them, count as
// waiting for the mouse (the scroll loop of a held button).
constexpr unsigned MOUSE_SPIN_LIMIT = 100000;

struct Backend {
    std::deque<KBDKEYINFO> keys;
    std::deque<ScriptedMouseEvent> mouse;
    ULONG clock = 1000;
    std::vector<ULONG> sleeps;
    std::function<void(ULONG)> sleepHook;
    std::vector<RecordedSession> sessions;
    std::vector<std::pair<USHORT, USHORT>> beeps;
    std::string standardOutput;
    std::optional<USHORT> exitCode;
    std::vector<Fault> faults;
    std::function<void(const char*)> callHook;
    std::map<std::string, unsigned, std::less<>> calls;  // looked up without a copy of the name
    bool mouseAvailable = true;
    // Set when a read finds nothing and cleared when one succeeds or the program resumes. It lets
    // sleep tell a polling loop from a plain delay.
    bool starved = false;
    unsigned emptyMouseReads = 0;
};

Backend backend;
std::mutex mutex;

// The program thread and its hand-over with the test's thread.
enum class RunState { None, Running, Paused, Ended };
// This and abortRequested change only with the mutex held, so a thread waiting on changedState
// cannot miss a change.
RunState runState = RunState::None;
bool abortRequested = false;
std::condition_variable changedState;
std::thread programThread;
std::thread::id programThreadId;

// The state is tested as well because programThreadId keeps its old value after the program has
// been stopped.
bool onProgramThread() {
    return runState != RunState::None && std::this_thread::get_id() == programThreadId;
}

// Called where the program waits for input that the script does not hold.
void pauseForInput() {
    // Nobody could resume the test's own thread, so waiting here would hang the test.
    if (!onProgramThread()) throw InputExhausted{};
    std::unique_lock<std::mutex> lock(mutex);
    runState = RunState::Paused;
    changedState.notify_all();
    changedState.wait(lock, [] { return runState == RunState::Running || abortRequested; });
    // The exception unwinds the program's stack up to the thread body in startProgram, so its
    // destructors run before the join.
    if (abortRequested) throw ProgramAborted{};
    backend.starved = false;
    backend.emptyMouseReads = 0;
}

bool inputQueued() { return !backend.keys.empty() || !backend.mouse.empty(); }

bool readKey(KBDKEYINFO* key) {
    if (backend.keys.empty()) {
        backend.starved = true;
        return false;
    }
    *key = backend.keys.front();
    key->time = backend.clock;
    backend.keys.pop_front();
    backend.starved = false;
    return true;
}

// Returns after one resume even if no key was queued meanwhile, so the caller has to look for a
// key again.
void waitForInput() {
    if (backend.keys.empty()) pauseForInput();
}

USHORT openMouse() { return backend.mouseAvailable ? NO_ERROR : ERROR_MOUSE_NO_DEVICE; }

bool readMouse(MOUEVENTINFO* event) {
    if (!backend.mouse.empty() && backend.mouse.front().afterEmptyReads == 0) {
        *event = backend.mouse.front().event;
        event->time = backend.clock;
        backend.mouse.pop_front();
        backend.starved = false;
        backend.emptyMouseReads = 0;
        return true;
    }
    if (!backend.mouse.empty()) --backend.mouse.front().afterEmptyReads;
    backend.starved = true;
    // A loop that polls the mouse without sleeping would never reach the pause in sleep, so a long
    // run of empty reads pauses here. Even if the test queues an event meanwhile, this read
    // returns false and the next one can deliver it.
    if (++backend.emptyMouseReads >= MOUSE_SPIN_LIMIT && backend.mouse.empty()) pauseForInput();
    return false;
}

void sleep(ULONG milliseconds) {
    // The hook runs before the clock moves and without the mutex, so it may push input; input
    // queued here keeps the program from pausing below.
    if (backend.sleepHook) backend.sleepHook(milliseconds);
    backend.sleeps.push_back(milliseconds);
    backend.clock += milliseconds;
    backend.emptyMouseReads = 0;
    if (backend.starved && !inputQueued()) pauseForInput();
}

ULONG clockMilliseconds() { return backend.clock; }

void beep(USHORT frequency, USHORT duration) { backend.beeps.emplace_back(frequency, duration); }

std::string text(const char* s) { return s ? s : ""; }

// Nothing is started: the request is recorded with the folder current at this moment, and the
// caller gets buildResult back.
USHORT startSession(const STARTDATA& data, const HostCommand& command, USHORT buildResult) {
    backend.sessions.push_back({text(data.PgmName), text(data.PgmInputs), command, buildResult,
                                hostfsCurrentFolder()});
    return buildResult;
}

bool writeStdout(const char* text, size_t length) {
    backend.standardOutput.append(text, length);
    return true;
}

// The backend's exit must not end the test process, so the code is recorded and an exception
// leaves the program instead.
[[noreturn]] void exitProcess(USHORT code) {
    backend.exitCode = code;
    throw ProgramExit{code};
}

void flush() {}

// Every platform call passes here, so counting it must not cost a string.
USHORT fault(const char* operation) {
    std::string_view name(operation);
    auto counted = backend.calls.find(name);
    if (counted == backend.calls.end()) counted = backend.calls.emplace(std::string(name), 0).first;
    unsigned count = ++counted->second;
    // The hook runs after the count and before the search, so a fault it injects with nth 0
    // already hits this call.
    if (backend.callHook) backend.callHook(operation);
    for (auto it = backend.faults.begin(); it != backend.faults.end(); ++it) {
        if (it->operation == operation && count == it->base + it->nth) {
            // Copied first, since the erase destroys the entry. Each fault fires once.
            USHORT error = it->error;
            backend.faults.erase(it);
            return error;
        }
    }
    return NO_ERROR;
}

// Filled by position, so the order must match the fields of PlatformBackend.
const PlatformBackend TEST_BACKEND = {
    "test",         readKey, waitForInput, openMouse,   readMouse, sleep, clockMilliseconds,
    beep,           startSession, writeStdout, exitProcess, flush,     fault,
};

std::string hex(BYTE value) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", value);
    return digits;
}

}  // namespace

void install() {
    // The old program's thread must be joined before the state it uses is replaced.
    if (runState != RunState::None) stopProgram();
    backend = Backend{};
    installPlatformBackend(&TEST_BACKEND);
    resetCellScreen();
    resetMouseState();
    setProgramPath("/opt/korvanel/korvanel");
}

void pushKey(UCHAR chChar, UCHAR chScan) {
    std::lock_guard<std::mutex> lock(mutex);
    KBDKEYINFO key{};
    key.chChar = chChar;
    key.chScan = chScan;
    key.fbStatus = KBDTRF_FINAL_CHAR_IN;
    backend.keys.push_back(key);
}

void pushText(const std::string& text) {
    for (char c : text) {
        UCHAR scan = 0;
        switch (c) {
            case '\r': scan = SCAN_ENTER; break;
            case '\t': scan = SCAN_TAB; break;
            case '\x1b': scan = SCAN_ESC; break;
            case '\b': scan = SCAN_BACKSPACE; break;
            default: break;
        }
        pushKey(UCHAR(c), scan);
    }
}

void pushExtendedKey(UCHAR scan) { pushKey(0xE0, scan); }

// n runs from 1 to 12 and is not checked.
void pushFunctionKey(unsigned n) {
    static const UCHAR SCANS[12] = {SCAN_F1, SCAN_F2, SCAN_F3, SCAN_F4,  SCAN_F5,  SCAN_F6,
                                    SCAN_F7, SCAN_F8, SCAN_F9, SCAN_F10, SCAN_F11, SCAN_F12};
    pushKey(0, SCANS[n - 1]);
}

void pushMouse(USHORT fs, USHORT row, USHORT col, unsigned afterEmptyReads) {
    std::lock_guard<std::mutex> lock(mutex);
    MOUEVENTINFO event{};
    event.fs = fs;
    event.row = row;
    event.col = col;
    backend.mouse.push_back({event, afterEmptyReads});
}

size_t pendingKeys() { return backend.keys.size(); }
size_t pendingMouseEvents() { return backend.mouse.size(); }
// The references returned here and below show the live records, which grow as the program runs on
// and are emptied by install.
const std::vector<ULONG>& sleeps() { return backend.sleeps; }
void onSleep(std::function<void(ULONG)> hook) { backend.sleepHook = std::move(hook); }
void onCall(std::function<void(const char* operation)> hook) { backend.callHook = std::move(hook); }
const std::vector<RecordedSession>& sessions() { return backend.sessions; }
const std::vector<std::pair<USHORT, USHORT>>& beeps() { return backend.beeps; }
const std::string& standardOutput() { return backend.standardOutput; }
std::optional<USHORT> exitCode() { return backend.exitCode; }

// nth counts from now: after 3 calls of an operation, nth 1 makes the 4th fail. Several faults may
// be pending for the same operation.
void injectFault(const std::string& operation, unsigned nth, USHORT error) {
    unsigned base = backend.calls.count(operation) ? backend.calls[operation] : 0;
    backend.faults.push_back({operation, nth, base, error});
    backend.calls[operation] = base;
}

unsigned callCount(const std::string& operation) {
    auto it = backend.calls.find(operation);
    return it == backend.calls.end() ? 0 : it->second;
}

void setMouseAvailable(bool available) { backend.mouseAvailable = available; }

// Stops at the right edge instead of wrapping. The result is UTF-8, so it can have more bytes than
// cells.
std::string cellsText(unsigned row, unsigned col, unsigned count) {
    std::string out;
    for (unsigned i = 0; i < count && col + i < SCREEN_COLUMNS; ++i)
        appendUtf8(out, cp437ToUnicode(cellScreen().cells[row][col + i].character));
    return out;
}

std::string rowText(unsigned row) { return cellsText(row, 0, SCREEN_COLUMNS); }

// Two hex digits for each cell, so the cell at col + i starts at character 2 * i; attributeRun
// builds matching text for comparison.
std::string cellsAttributes(unsigned row, unsigned col, unsigned count) {
    std::string out;
    for (unsigned i = 0; i < count && col + i < SCREEN_COLUMNS; ++i)
        out += hex(cellScreen().cells[row][col + i].attribute);
    return out;
}

std::string rowAttributes(unsigned row) { return cellsAttributes(row, 0, SCREEN_COLUMNS); }

UCHAR characterAt(unsigned row, unsigned col) { return cellScreen().cells[row][col].character; }
BYTE attributeAt(unsigned row, unsigned col) { return cellScreen().cells[row][col].attribute; }

std::string attributeRun(BYTE attribute, unsigned count) {
    std::string out;
    for (unsigned i = 0; i < count; ++i) out += hex(attribute);
    return out;
}

// Returns once the program first pauses for input or ends, so the test can look at the screen
// straight away.
void startProgram(std::function<void()> body) {
    // A program that has ended still needs this: its thread must be joined before programThread
    // can take another.
    if (runState != RunState::None) stopProgram();
    {
        std::lock_guard<std::mutex> lock(mutex);
        runState = RunState::Running;
        abortRequested = false;
    }
    programThread = startThread("korvanel-test", [body = std::move(body)] {
        programThreadId = std::this_thread::get_id();
        try {
            body();
        } catch (const ProgramExit&) {
        } catch (const ProgramAborted&) {
        }
        std::lock_guard<std::mutex> lock(mutex);
        runState = RunState::Ended;
        changedState.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    changedState.wait(lock, [] { return runState == RunState::Paused || runState == RunState::Ended; });
}

// Input for the program is queued before this call. It does nothing once the program has ended,
// and otherwise returns at the next pause or at the end.
void resume() {
    std::unique_lock<std::mutex> lock(mutex);
    if (runState != RunState::Paused) return;
    runState = RunState::Running;
    changedState.notify_all();
    changedState.wait(lock, [] { return runState == RunState::Paused || runState == RunState::Ended; });
}

bool programRunning() { return runState == RunState::Paused || runState == RunState::Running; }

void stopProgram() {
    if (runState == RunState::None) return;
    {
        // The lock is released before the join, because the program's thread needs the mutex to
        // wake and to record its end.
        std::lock_guard<std::mutex> lock(mutex);
        abortRequested = true;
        changedState.notify_all();
    }
    if (programThread.joinable()) programThread.join();
    std::lock_guard<std::mutex> lock(mutex);
    runState = RunState::None;
    abortRequested = false;
}

}  // namespace testbackend
