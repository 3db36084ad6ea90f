// The terminal backend: the cell screen on the user's terminal, keys and
// mouse from it, real time, sessions on the host.
//
// Two threads beside the program's own keep the terminal live while the
// program works: the writer shows the cells (at most about 60 frames a
// second, only when they changed), and the reader takes the terminal's bytes
// as they arrive and decodes them by their arrival times into one queue of
// keys and mouse events. The program's thread only draws into the cells and
// takes from the queue; when it finds nothing and sleeps, it blocks until
// something arrives.
#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/common/screen.h"
#include "platform/common/threads.h"
#include "platform/host/hostfs.h"
#include "platform/standard_streams.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_renderer.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_terminfo.h"

namespace {

// At most 60 frames a second (and what is drawn is shown well within 50 ms).
constexpr ULONG FRAME_INTERVAL_MS = 17;
constexpr size_t READ_CHUNK = 4096;

const char SMALL_NOTICE[] = "Please make the terminal at least 80 x 25 for Korvanel";

ULONG nowMilliseconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return ULONG(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

bool makePipe(int (&ends)[2]) { return pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0; }

void drainPipe(int fd) {
    char bytes[64];
    while (fd >= 0 && read(fd, bytes, sizeof bytes) > 0) {
    }
}

void writeWakeByte(int fd) {
    char byte = 1;
    if (fd >= 0) (void)!write(fd, &byte, 1);
}

// ---------------------------------------------------------------------------
// Output: what the terminal shows. mutex guards the renderer and the fields
// from bell to shownChange, and every write to the terminal; it is taken
// before the cell screen's own lock and before input.mutex, never after
// either. The atomics are looked at without it; wake and thread are set up
// before the writer starts; lastFrame is the writer's own.

struct Output {
    std::mutex mutex;
    std::optional<TerminalRenderer> renderer;
    std::string bell = "\a";
    std::string out;  // reused for every frame
    bool repaint = true;
    bool noticeShown = false;
    bool sessionHasTerminal = false;
    unsigned long shownChange = 0;
    std::atomic<bool> tooSmall{false};
    std::atomic<bool> dirty{true};  // the cells changed since the last frame
    std::atomic<bool> stop{false};
    int wake[2] = {-1, -1};
    ULONG lastFrame = 0;
    std::thread thread;
};

Output output;

// ---------------------------------------------------------------------------
// Input: the decoded keys and mouse events in arrival order, and what the
// program's thread waits for. mutex guards the fields from ready to stop;
// changed is notified whenever something the program's thread may wait for
// happens. gone is looked at without it; control and thread are set up
// before the reader starts.

struct Input {
    std::mutex mutex;
    std::condition_variable changed;
    InputQueue ready;
    unsigned long frameShown = 0;  // the cells' change count the last frame showed
    bool paused = false;           // a session has the terminal: not read
    bool idle = false;             // the reader has seen the pause
    bool stop = false;
    std::atomic<bool> gone{false};
    int control[2] = {-1, -1};
    std::thread thread;

    // Set up before the threads start; from then on the decoder is the reader's alone.
    std::optional<TerminalInput> decoder;
    TerminalFlavour flavour = TerminalFlavour::Standard;
    bool mouseReportable = false;
};

Input input;

// ---------------------------------------------------------------------------
// Output, with output.mutex held.

void checkSize() {
    unsigned rows = 0, columns = 0;
    output.tooSmall = terminalSize(rows, columns) && (rows < SCREEN_ROWS || columns < SCREEN_COLUMNS);
}

// Whatever the terminal shows now is unknown: everything is drawn again, or
// the notice when the terminal has become too small.
void redrawEverything() {
    checkSize();
    output.repaint = true;
    output.noticeShown = false;
    output.dirty = true;
}

void showNotice() {
    unsigned rows = 0, columns = 0;
    terminalSize(rows, columns);
    output.out.clear();
    output.renderer->renderNotice(SMALL_NOTICE, columns, output.out);
    writeTerminal(output.out);
    output.noticeShown = true;
    output.repaint = true;
}

void noteFrameShown(unsigned long change) {
    std::lock_guard<std::mutex> lock(input.mutex);
    input.frameShown = change;
    input.changed.notify_all();
}

// Brings the terminal up to date with the cells.
void flushScreenLocked() {
    if (output.sessionHasTerminal) return;
    output.dirty = false;
    CellScreen screen = snapshotCellScreen();
    if (output.tooSmall) {
        if (!output.noticeShown) showNotice();
    } else if (output.repaint || screen.changeCount != output.shownChange) {
        if (output.repaint) output.renderer->invalidate();
        output.out.clear();
        output.renderer->render(screen, output.out);
        writeTerminal(output.out);
        output.repaint = false;
        output.shownChange = screen.changeCount;
    }
    noteFrameShown(screen.changeCount);
}

void flushScreen() {
    std::lock_guard<std::mutex> lock(output.mutex);
    flushScreenLocked();
}

// The program's thread is about to wait for input: what it drew is complete
// and is shown now rather than at the writer's next frame, up to a frame's
// interval later. (The writer's own pace is left as it is: it frames the
// changes made while the program works, this the last state before a wait.)
void showDrawnBeforeWaiting(std::unique_lock<std::mutex>& inputLock) {
    if (!output.dirty) return;
    inputLock.unlock();  // output.mutex is taken before input.mutex
    flushScreen();
    inputLock.lock();
}

// A resize or a continue after a stop (the signal handlers only raise flags).
void handleSignalRequestsLocked() {
    drainPipe(signalWakeFd());
    bool resumed = takeResumeRequest();
    bool resized = takeResizeRequest();
    // A session has the terminal: the screen comes back in full after it.
    if (output.sessionHasTerminal || !(resumed || resized)) return;
    if (resumed) enterProgramModes(true);
    bool wasSmall = output.tooSmall;
    redrawEverything();
    if (wasSmall != output.tooSmall) {
        // Input held back while the terminal was too small may go now.
        std::lock_guard<std::mutex> lock(input.mutex);
        input.changed.notify_all();
    }
}

// Called by the cell screen after every change, on the program's thread.
void onCellsChanged() {
    if (!output.dirty.exchange(true)) writeWakeByte(output.wake[1]);
}

// The reader and the writer need only the terminal and the wake pipes. With
// tables of their own, the program's thread is the only one on its table, and
// its calls on descriptors (a walk's status of every entry through its
// folder's) take no shared reference.
void keepTerminalDescriptorsOnly() {
    keepOnlyDescriptors({terminalFd(), output.wake[0], output.wake[1], signalWakeFd(), input.control[0],
                         input.control[1]});
}

void writerLoop() {
    keepTerminalDescriptorsOnly();
    for (;;) {
        int timeout = -1;
        if (output.dirty) {
            ULONG since = nowMilliseconds() - output.lastFrame;
            timeout = since >= FRAME_INTERVAL_MS ? 0 : int(FRAME_INTERVAL_MS - since);
        }
        pollfd fds[2] = {{output.wake[0], POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
        int ready = poll(fds, signalWakeFd() >= 0 ? 2 : 1, timeout);
        // Emptied before the stop is looked at: a stop's wake byte drained after a
        // look that saw no stop would be lost, and the writer would poll for
        // ever while the program's exit waits for it.
        drainPipe(output.wake[0]);
        if (output.stop) return;
        std::lock_guard<std::mutex> lock(output.mutex);
        if (ready > 0 && signalWakeFd() >= 0 && (fds[1].revents & POLLIN))
            handleSignalRequestsLocked();
        ULONG now = nowMilliseconds();
        if (output.dirty && !output.sessionHasTerminal && now - output.lastFrame >= FRAME_INTERVAL_MS) {
            flushScreenLocked();
            output.lastFrame = now;
        }
    }
}

// ---------------------------------------------------------------------------
// Input: the reader's thread.

// The terminal is gone (its window closed, its server killed, the line hung
// up): the program ends as a hang-up ends it, whether or not the hang-up
// signal reached it.
void terminalWentAway() {
    input.gone = true;
    {
        std::lock_guard<std::mutex> lock(input.mutex);
        input.changed.notify_all();
    }
    kill(getpid(), SIGHUP);
}

void queueDecoded(ULONG now) {
    std::vector<InputToken> decoded;
    bool kittyAnswered = false;
    for (InputToken t = input.decoder->next(now); t.kind != InputKind::Incomplete;
         t = input.decoder->next(now)) {
        if (t.kind == InputKind::Key || t.kind == InputKind::Mouse) decoded.push_back(t);
        if (t.kind == InputKind::KittyFlags) kittyAnswered = true;
    }
    if (kittyAnswered && !kittyFlagsPushed()) {
        std::lock_guard<std::mutex> lock(output.mutex);
        writeTerminal(kittyFlagsPush());
        noteKittyFlagsPushed();
    }
    if (decoded.empty()) return;
    bool beepForDroppedKeys = false;
    {
        std::lock_guard<std::mutex> lock(input.mutex);
        for (const InputToken& t : decoded) input.ready.push(t);
        beepForDroppedKeys = input.ready.takeBeepForDroppedKeys();
        input.changed.notify_all();
    }
    // Typed text beyond the queue's bound went: the keyboard says so, as a
    // full keyboard buffer does.
    if (beepForDroppedKeys) {
        std::lock_guard<std::mutex> lock(output.mutex);
        writeTerminal(output.bell);
    }
}

// Waits while a session has the terminal; false when the reader is to end.
bool waitWhilePaused() {
    std::unique_lock<std::mutex> lock(input.mutex);
    if (input.paused) {
        input.idle = true;
        input.changed.notify_all();
        input.changed.wait(lock, [] { return !input.paused || input.stop; });
        input.idle = false;
    }
    return !input.stop;
}

void readerLoop() {
    keepTerminalDescriptorsOnly();
    char bytes[READ_CHUNK];
    while (waitWhilePaused()) {
        int timeout = -1;
        ULONG when = 0;
        if (input.decoder->deadline(when)) {
            ULONG now = nowMilliseconds();
            timeout = when <= now ? 0 : int(when - now);
        }
        pollfd fds[2] = {{terminalFd(), POLLIN, 0}, {input.control[0], POLLIN, 0}};
        int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) {
            terminalWentAway();
            return;
        }
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            drainPipe(input.control[0]);
            continue;  // a pause or the end: looked at first
        }
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            ssize_t got = read(terminalFd(), bytes, sizeof bytes);
            if (got > 0) {
                input.decoder->add(std::string_view(bytes, size_t(got)), nowMilliseconds());
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                terminalWentAway();
                return;
            }
        } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            terminalWentAway();
            return;
        }
        queueDecoded(nowMilliseconds());
    }
}

// The program's thread: the reader lets go of the terminal (a session takes
// it) and waits until it is given back.
void pauseReader() {
    std::unique_lock<std::mutex> lock(input.mutex);
    input.paused = true;
    writeWakeByte(input.control[1]);
    input.changed.wait(lock, [] { return input.idle || input.stop || input.gone; });
}

void resumeReader() {
    std::lock_guard<std::mutex> lock(input.mutex);
    input.paused = false;
    input.changed.notify_all();
}

void stopThreads() {
    if (output.thread.joinable()) {
        output.stop = true;
        writeWakeByte(output.wake[1]);
        output.thread.join();
    }
    if (input.thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(input.mutex);
            input.stop = true;
            input.changed.notify_all();
        }
        writeWakeByte(input.control[1]);
        input.thread.join();
    }
}

// ---------------------------------------------------------------------------
// The program's thread: the backend's calls. The input calls take
// input.mutex, the output calls (beep, flush, a session's start and end)
// output.mutex; none holds input.mutex while it takes output.mutex.

using InputLock = std::unique_lock<std::mutex>;

// The reader has raised the hang-up; should it not end the process (the
// signal held off), the program still ends here and never runs on.
void endIfTerminalGone(InputLock& lock) {
    if (!input.gone) return;
    lock.unlock();
    restoreTerminalForExit();
    signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    _exit(128 + SIGHUP);
}

bool inputForProgram() { return !input.ready.empty() && !output.tooSmall; }
bool mouseForProgram() { return input.ready.mouseEvents() > 0 && !output.tooSmall; }
bool keyForProgram() { return input.ready.keys() > 0 && !output.tooSmall; }

// Input is held back while the terminal is too small.
bool readKey(KBDKEYINFO* key) {
    InputLock lock(input.mutex);
    endIfTerminalGone(lock);
    KBDKEYINFO taken{};
    if (!input.ready.takeKey(taken, output.tooSmall)) return false;
    *key = taken;
    return true;
}

// Mouse reads with nothing in between (the held-button scroll loop, which
// draws a step between its reads): each waits for the frame with the step to
// be written, and when nothing new was drawn, for the mouse to report.
void paceMouseOnlyReads(InputLock& lock) {
    unsigned long drawn = cellScreen().changeCount;
    if (drawn != input.frameShown)
        input.changed.wait(lock, [&] {
            return input.frameShown == drawn || mouseForProgram() || input.gone;
        });
    else
        input.changed.wait(lock, [] { return mouseForProgram() || input.gone; });
    endIfTerminalGone(lock);
}

bool readMouse(MOUEVENTINFO* event) {
    InputLock lock(input.mutex);
    endIfTerminalGone(lock);
    MOUEVENTINFO taken{};
    if (input.ready.takeMouse(taken, output.tooSmall)) {
        *event = taken;
        return true;
    }
    if (input.ready.emptyMouseReads() >= 2) paceMouseOnlyReads(lock);
    return false;
}

// Blocks until a key can be read (used by KbdStringIn, which waits).
void waitForInput() {
    InputLock lock(input.mutex);
    if (!keyForProgram()) showDrawnBeforeWaiting(lock);
    input.changed.wait(lock, [] { return keyForProgram() || input.gone; });
    endIfTerminalGone(lock);
}

USHORT openMouse() { return input.mouseReportable ? NO_ERROR : ERROR_MOUSE_NO_DEVICE; }

// A sleep right after reads that found nothing (the main loop's and the
// boxes' polling) lasts until input arrives: nothing can change before.
// Input that came in between that read and the sleep ends it at once, as
// input that comes during it does (a key held down would otherwise now and
// then wait a whole sleep); input the read left (a mouse event before a box's
// key) does not, or the poll would never sleep. Any other sleep (the banner,
// a box's first look for input) lasts its time. With no input waiting, what
// the program drew before it is shown first: a box would otherwise come up a
// sleep late, when the program next looks for input. (With input waiting, the
// program goes on drawing after the sleep, and the writer's frames show it.)
void sleepFor(ULONG milliseconds) {
    InputLock lock(input.mutex);
    endIfTerminalGone(lock);
    bool polling = input.ready.lastReadEmpty();
    input.ready.endRunOfReads();
    if (polling && inputForProgram() && input.ready.arrivedSinceEmptyRead()) return;
    if (polling && !inputForProgram()) {
        showDrawnBeforeWaiting(lock);
        input.changed.wait(lock, [] { return inputForProgram() || input.gone; });
        endIfTerminalGone(lock);
        return;
    }
    if (!inputForProgram()) showDrawnBeforeWaiting(lock);
    lock.unlock();
    timespec rest{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

ULONG clockMilliseconds() { return nowMilliseconds() | 1; }

void beep(USHORT, USHORT) {
    std::lock_guard<std::mutex> lock(output.mutex);
    writeTerminal(output.bell);
}

void putScreenAside() {
    pauseReader();
    std::lock_guard<std::mutex> lock(output.mutex);
    flushScreenLocked();
    output.sessionHasTerminal = true;
    leaveProgramModes();
    // The program starts on a clean terminal; the cells are drawn again after it.
    writeTerminal(output.renderer->resetAttributes() + output.renderer->clearScreen());
}

void bringScreenBack() {
    {
        std::lock_guard<std::mutex> lock(output.mutex);
        output.sessionHasTerminal = false;
        enterProgramModes();
        redrawEverything();
        flushScreenLocked();
    }
    resumeReader();
}

USHORT startSession(const STARTDATA&, const HostCommand& command, USHORT buildResult) {
    if (buildResult != NO_ERROR) return buildResult;
    flushScreen();
    return runHostCommand(command, InlineSessionHooks{putScreenAside, bringScreenBack});
}

bool writeStdout(const char* text, size_t length) { return writeStandardOutput(text, length); }

[[noreturn]] void exitProcess(USHORT code) {
    flushScreen();
    stopThreads();
    restoreTerminalForExit();
    StdWriteExitNote(code);
    std::exit(code);
}

void flush() { flushScreen(); }

const PlatformBackend TERMINAL = {
    "terminal", readKey,      waitForInput, openMouse,   readMouse, sleepFor, clockMilliseconds,
    beep,       startSession, writeStdout,  exitProcess, flush,     nullptr,
};

// The reader and the writer, started as every thread is (so the program's
// signals are handled on its own thread and a crash on either restores the
// terminal).
void startThreads() {
    if (!makePipe(output.wake) || !makePipe(input.control)) {
        std::fprintf(stderr, "korvanel: cannot set up the terminal (error %d)\n", errno);
        restoreTerminalForExit();
        std::exit(1);
    }
    setCellScreenListener(onCellsChanged);
    input.thread = startThread("korvanel-reader", readerLoop);
    output.thread = startThread("korvanel-writer", writerLoop);
    // Any other way out of the process ends the threads before the statics go.
    std::atexit(stopThreads);
}

void setUpTerminal() {
    if (!openTerminal()) {
        std::fprintf(stderr, "korvanel: no terminal to run in\n");
        std::exit(1);
    }
    const char* name = std::getenv("TERM");
    input.flavour = flavourForTerminal(name);
    input.decoder.emplace(input.flavour);
    bool described = loadTerminfo(terminalFd());
    output.renderer.emplace(
        described ? capabilitiesFromTerminfo(input.flavour == TerminalFlavour::LinuxConsole)
                  : ansiCapabilities());
    // Without a description (a terminal newer than this host's database) the
    // terminal is taken to be xterm-like, as the drawing is.
    input.mouseReportable = !described || !terminfoString("kmous").empty();
    setKeypadSequences(terminfoString("smkx"), terminfoString("rmkx"));
    std::string bell = terminfoString("bel");
    if (!bell.empty()) output.bell = bell;
    installTerminalSignalHandlers();
    enterProgramModes();
    checkSize();
    startThreads();
}

// Blocks of 32 KiB and more (the scratch of a large folder's read) get
// mappings of their own that go back to the system when freed, and free room
// at the heap's top goes back from 32 KiB on. Left to itself the allocator
// raises both thresholds after the first large block it frees, and the
// scratch of one large folder then stays resident for the rest of the run.
void returnFreedMemoryPromptly() {
#ifdef __GLIBC__
    constexpr int THRESHOLD = 32 * 1024;
    mallopt(M_MMAP_THRESHOLD, THRESHOLD);
    mallopt(M_TRIM_THRESHOLD, THRESHOLD);
#endif
}

}  // namespace

void installTerminalBackend() {
    returnFreedMemoryPromptly();
    StdQueryProgramPath();
    USHORT drives = hostfsConfigureFromEnvironment();
    if (drives != NO_ERROR) {
        std::fprintf(stderr, "korvanel: KORVANEL_DRIVES cannot be used (error %u)\n",
                     unsigned(drives));
        std::exit(1);
    }
    setUpTerminal();
    installPlatformBackend(&TERMINAL);
}
