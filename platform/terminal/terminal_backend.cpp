// The terminal backend: the cell screen on the user's terminal, keys and
// mouse from it, real time, sessions on the host.
#include "platform/terminal/terminal_backend.h"

#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/common/screen.h"
#include "platform/host/hostfs.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_renderer.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_terminfo.h"

namespace {

// How long the bytes of one escape sequence may straggle: a lone Esc is the
// Esc key once nothing followed it for this long.
constexpr ULONG ESCAPE_TIMEOUT_MS = 40;
// Queues are bounded so that a flood of input cannot exhaust memory.
constexpr size_t QUEUE_CAPACITY = 65536;
constexpr size_t READ_CHUNK = 4096;

const char SMALL_NOTICE[] = "Please make the terminal at least 80 x 25 for Korvanel";

struct TerminalState {
    TerminalFlavour flavour = TerminalFlavour::Standard;
    std::optional<TerminalRenderer> renderer;
    bool mouseReportable = false;
    std::string bell = "\a";

    std::string pending;  // bytes not decoded yet
    ULONG lastInputTime = 0;
    std::deque<KBDKEYINFO> keys;
    std::deque<MOUEVENTINFO> mouseEvents;

    bool tooSmall = false;
    bool noticeShown = false;
    bool repaint = true;
    unsigned long shownChange = 0;
    std::string out;  // reused for every render
};

TerminalState term;

ULONG nowMilliseconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return ULONG(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

void checkSize() {
    unsigned rows = 0, columns = 0;
    term.tooSmall = terminalSize(rows, columns) && (rows < SCREEN_ROWS || columns < SCREEN_COLUMNS);
}

// Whatever the terminal shows now is unknown: everything is drawn again, or
// the notice when the terminal has become too small.
void redrawEverything() {
    checkSize();
    term.repaint = true;
    term.noticeShown = false;
}

void handleSignalRequests() {
    // Both requests are taken each time, so neither is left for later.
    bool resumed = takeResumeRequest();
    bool resized = takeResizeRequest();
    if (resumed) enterProgramModes(true);
    if (resumed || resized) redrawEverything();
}

void showNotice() {
    unsigned rows = 0, columns = 0;
    terminalSize(rows, columns);
    term.out.clear();
    term.renderer->renderNotice(SMALL_NOTICE, columns, term.out);
    writeTerminal(term.out);
    term.noticeShown = true;
    term.repaint = true;
}

// Brings the terminal up to date with the cell screen.
void flushScreen() {
    handleSignalRequests();
    if (term.tooSmall) {
        if (!term.noticeShown) showNotice();
        return;
    }
    const CellScreen& screen = cellScreen();
    if (!term.repaint && screen.changeCount == term.shownChange) return;
    if (term.repaint) term.renderer->invalidate();
    term.out.clear();
    term.renderer->render(screen, term.out);
    writeTerminal(term.out);
    term.repaint = false;
    term.shownChange = screen.changeCount;
}

template <typename T>
void enqueue(std::deque<T>& queue, const T& item) {
    if (queue.size() < QUEUE_CAPACITY) queue.push_back(item);
}

void decodePending() {
    bool atEnd = nowMilliseconds() - term.lastInputTime >= ESCAPE_TIMEOUT_MS;
    size_t used = 0;
    while (used < term.pending.size()) {
        std::string_view rest(term.pending.data() + used, term.pending.size() - used);
        InputToken token = decodeTerminalInput(rest, term.flavour, atEnd);
        if (token.kind == InputKind::Incomplete) break;
        used += token.length;
        if (token.kind == InputKind::Key) enqueue(term.keys, token.key);
        if (token.kind == InputKind::Mouse) enqueue(term.mouseEvents, token.mouse);
        if (token.kind == InputKind::KittyFlags && !kittyFlagsPushed()) {
            writeTerminal(kittyFlagsPush());
            noteKittyFlagsPushed();
        }
    }
    term.pending.erase(0, used);
}

// Reads what the terminal has sent, without waiting, and decodes it.
void pumpInput() {
    pollfd in{terminalFd(), POLLIN, 0};
    while (poll(&in, 1, 0) > 0 && (in.revents & POLLIN)) {
        char bytes[READ_CHUNK];
        ssize_t n = read(terminalFd(), bytes, sizeof bytes);
        if (n <= 0) break;
        if (term.pending.size() < QUEUE_CAPACITY) term.pending.append(bytes, size_t(n));
        term.lastInputTime = nowMilliseconds();
    }
    if (!term.pending.empty()) decodePending();
}

bool readKey(KBDKEYINFO* key) {
    flushScreen();
    pumpInput();
    if (term.tooSmall || term.keys.empty()) return false;
    *key = term.keys.front();
    term.keys.pop_front();
    return true;
}

bool readMouse(MOUEVENTINFO* event) {
    flushScreen();
    pumpInput();
    if (term.tooSmall || term.mouseEvents.empty()) return false;
    *event = term.mouseEvents.front();
    term.mouseEvents.pop_front();
    return true;
}

// Blocks until the terminal sends something, a signal asks for work, or an
// unfinished escape sequence times out.
void waitForInput() {
    flushScreen();
    pumpInput();
    if (!term.tooSmall && !term.keys.empty()) return;
    int timeout = -1;
    if (!term.pending.empty()) {
        ULONG waited = nowMilliseconds() - term.lastInputTime;
        timeout = waited >= ESCAPE_TIMEOUT_MS ? 0 : int(ESCAPE_TIMEOUT_MS - waited);
    }
    pollfd fds[2] = {{terminalFd(), POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
    poll(fds, signalWakeFd() >= 0 ? 2 : 1, timeout);
    flushScreen();
    pumpInput();
}

USHORT openMouse() { return term.mouseReportable ? NO_ERROR : ERROR_MOUSE_NO_DEVICE; }

// Sleeps the whole time; a resize meanwhile is drawn at once.
void sleepFor(ULONG milliseconds) {
    flushScreen();
    timespec rest{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) flushScreen();
}

ULONG clockMilliseconds() { return nowMilliseconds() | 1; }

void beep(USHORT, USHORT) { writeTerminal(term.bell); }

void putScreenAside() {
    flushScreen();
    leaveProgramModes();
    // The program starts on a clean terminal; the cells are drawn again after it.
    writeTerminal(term.renderer->resetAttributes() + term.renderer->clearScreen());
}

void bringScreenBack() {
    enterProgramModes();
    redrawEverything();
    flushScreen();
}

USHORT startSession(const STARTDATA&, const HostCommand& command, USHORT buildResult) {
    if (buildResult != NO_ERROR) return buildResult;
    flushScreen();
    return runHostCommand(command, InlineSessionHooks{putScreenAside, bringScreenBack});
}

void writeStdout(const char* text, size_t length) { writeStandardOutput(text, length); }

[[noreturn]] void exitProcess(USHORT code) {
    flushScreen();
    restoreTerminalForExit();
    std::exit(code);
}

void flush() { flushScreen(); }

const PlatformBackend TERMINAL = {
    "terminal", readKey,      waitForInput, openMouse,   readMouse, sleepFor, clockMilliseconds,
    beep,       startSession, writeStdout,  exitProcess, flush,     nullptr,
};

void setProgramPathFromProcess() {
    char* path = realpath("/proc/self/exe", nullptr);
    if (path) {
        setProgramPath(path);
        std::free(path);
    }
}

void setUpTerminal() {
    if (!openTerminal()) {
        std::fprintf(stderr, "korvanel: no terminal to run in\n");
        std::exit(1);
    }
    const char* name = std::getenv("TERM");
    term.flavour = flavourForTerminal(name);
    bool described = loadTerminfo(terminalFd());
    term.renderer.emplace(
        described ? capabilitiesFromTerminfo(term.flavour == TerminalFlavour::LinuxConsole)
                  : ansiCapabilities());
    // Without a description (a terminal newer than this host's database) the
    // terminal is taken to be xterm-like, as the drawing is.
    term.mouseReportable = !described || !terminfoString("kmous").empty();
    setKeypadSequences(terminfoString("smkx"), terminfoString("rmkx"));
    std::string bell = terminfoString("bel");
    if (!bell.empty()) term.bell = bell;
    installTerminalSignalHandlers();
    enterProgramModes();
    checkSize();
}

}  // namespace

void installTerminalBackend() {
    setProgramPathFromProcess();
    USHORT drives = hostfsConfigureFromEnvironment();
    if (drives != NO_ERROR) {
        std::fprintf(stderr, "korvanel: KORVANEL_DRIVES cannot be used (error %u)\n",
                     unsigned(drives));
        std::exit(1);
    }
    setUpTerminal();
    installPlatformBackend(&TERMINAL);
}
