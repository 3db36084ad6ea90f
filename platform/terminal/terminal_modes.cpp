#include "platform/terminal/terminal_modes.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

// The sanitizers' hook, called just before they end the process on an error
// they found (a bad access, undefined behaviour): no signal comes then. Weak,
// so that a build without sanitizers has none.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

#include "platform/common/threads.h"
#include "platform/host/hostfs.h"

namespace {

// Everything a signal handler touches is a fixed buffer or a lock-free atomic
// flag (the handlers run on the program's thread, the terminal's own threads
// read and write the flags too).
constexpr size_t SEQUENCE_CAPACITY = 256;
constexpr size_t HELD_OUTPUT_CAPACITY = 16384;

using Flag = std::atomic<int>;
static_assert(Flag::is_always_lock_free, "used in signal handlers");

int fd = -1;
termios savedModes{};
Flag haveSavedModes{0};
Flag modesActive{0};
Flag kittyPushed{0};
Flag exitDone{0};
Flag resizeRequested{0};
Flag resumeRequested{0};
int wakePipe[2] = {-1, -1};

// Who may write to the terminal: open, a frame being written, or closed by a
// signal handler that restores the terminal (so the restore never lands in
// the middle of a frame's escape sequence).
enum : int { WRITES_OPEN, WRITE_IN_PROGRESS, WRITES_CLOSED };
Flag writeGate{WRITES_OPEN};

// The crash signals, and what was in place for each before ours (a
// sanitizer's handler, or the default), to hand the crash on to.
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousCrashAction[std::size(CRASH_SIGNALS)];

char enterSequence[SEQUENCE_CAPACITY];
size_t enterLength = 0;
char leaveSequence[SEQUENCE_CAPACITY];
size_t leaveLength = 0;

// Any-motion tracking with SGR reports. The plainer modes come first for
// terminals that know only those (the Linux console reports clicks in the
// legacy form); where the terminal knows any-motion tracking, the last mode
// set is the one in force.
const char MOUSE_ON[] = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
const char MOUSE_OFF[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
// The kitty keyboard query, then the primary device attributes, which every
// terminal answers: a terminal without the protocol answers only the second.
const char KITTY_QUERY[] = "\x1b[?u\x1b[c";
// The flags pushed where the terminal answered: disambiguate (1), alternate
// keys (4), every key as an escape code (8) and the key's text (16). At the
// first level alone kitty and foot still send the keypad's + and - as plain
// text; with all keys as codes they name the keypad keys, and the text and
// the shifted key keep typed characters as the layout makes them.
const char KITTY_PUSH[] = "\x1b[>29u";
const char KITTY_POP[] = "\x1b[<u";
// xterm's meta-sends-escape, so that Alt+key arrives as Esc and the key
// rather than as an eight-bit character: its setting is saved, set, and put
// back on the way out (terminals without the mode ignore all three).
const char META_ESCAPE_ON[] = "\x1b[?1036s\x1b[?1036h";
const char META_ESCAPE_RESTORE[] = "\x1b[?1036r";
const char ATTRIBUTES_OFF[] = "\x1b[0m";
const char CURSOR_VISIBLE[] = "\x1b[?25h";
// Below the grid, on a line of its own.
const char BELOW_GRID[] = "\x1b[25;1H\r\n";

char heldOutput[HELD_OUTPUT_CAPACITY];
size_t heldLength = 0;

bool writeBytes(int target, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = write(target, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

void appendTo(char* buffer, size_t& length, const char* text, size_t textLength) {
    if (length + textLength > SEQUENCE_CAPACITY) return;
    std::memcpy(buffer + length, text, textLength);
    length += textLength;
}

// The keypad sequences of terminals whose description names none.
constexpr char DEFAULT_KEYPAD_ON[] = "\x1b=";
constexpr char DEFAULT_KEYPAD_OFF[] = "\x1b>";

void buildSequences(const std::string& keypadOn, const std::string& keypadOff) {
    enterLength = leaveLength = 0;
    appendTo(enterSequence, enterLength, keypadOn.data(), keypadOn.size());
    appendTo(enterSequence, enterLength, MOUSE_ON, sizeof MOUSE_ON - 1);
    appendTo(enterSequence, enterLength, META_ESCAPE_ON, sizeof META_ESCAPE_ON - 1);
    appendTo(enterSequence, enterLength, KITTY_QUERY, sizeof KITTY_QUERY - 1);
    appendTo(leaveSequence, leaveLength, MOUSE_OFF, sizeof MOUSE_OFF - 1);
    appendTo(leaveSequence, leaveLength, META_ESCAPE_RESTORE, sizeof META_ESCAPE_RESTORE - 1);
    appendTo(leaveSequence, leaveLength, keypadOff.data(), keypadOff.size());
    appendTo(leaveSequence, leaveLength, ATTRIBUTES_OFF, sizeof ATTRIBUTES_OFF - 1);
    appendTo(leaveSequence, leaveLength, CURSOR_VISIBLE, sizeof CURSOR_VISIBLE - 1);
}

// Signal-safe: the modes off, the saved terminal settings back.
void leaveModes() {
    if (!modesActive.exchange(0)) return;
    if (kittyPushed) writeBytes(fd, KITTY_POP, sizeof KITTY_POP - 1);
    kittyPushed = 0;
    writeBytes(fd, leaveSequence, leaveLength);
    if (haveSavedModes) tcsetattr(fd, TCSADRAIN, &savedModes);
    // Answers to our queries that were not read yet must not reach the shell
    // or the program that gets the terminal next.
    tcflush(fd, TCIFLUSH);
}

void wake() {
    if (wakePipe[1] >= 0) {
        char byte = 1;
        (void)!write(wakePipe[1], &byte, 1);
    }
}

// Signal-safe: waits a little for a frame being written to end, then keeps
// every later frame off the terminal.
void closeTerminalWrites() {
    for (int tries = 0; tries < 100; ++tries) {
        int expected = WRITES_OPEN;
        if (writeGate.compare_exchange_strong(expected, WRITES_CLOSED) || expected == WRITES_CLOSED)
            return;
        timespec millisecond{0, 1000000};
        nanosleep(&millisecond, nullptr);
    }
    writeGate.store(WRITES_CLOSED);
}

// SIGTERM, SIGHUP (also raised when the terminal goes away), SIGINT, SIGQUIT.
void onTerminatingSignal(int signalNumber) {
    int savedErrno = errno;
    removeCopyInProgress();
    restoreTerminalForExit();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    errno = savedErrno;
}

const struct sigaction* previousActionFor(int signalNumber) {
    for (size_t i = 0; i < std::size(CRASH_SIGNALS); ++i)
        if (CRASH_SIGNALS[i] == signalNumber) return &previousCrashAction[i];
    return nullptr;
}

// A crash: the terminal back first, then the signal goes to whoever had it
// before. A sanitizer's handler then reports the crash with its stack; the
// default ends the process with the signal's status.
void onCrashSignal(int signalNumber, siginfo_t* info, void* context) {
    // A temporary file a copy was writing goes too; the target it would have
    // replaced stays as it was.
    removeCopyInProgress();
    restoreTerminalForExit();
    const struct sigaction* previous = previousActionFor(signalNumber);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    if (!previous) previous = &fallback;
    sigaction(signalNumber, previous, nullptr);
    if (previous->sa_flags & SA_SIGINFO) {
        if (previous->sa_sigaction) {
            previous->sa_sigaction(signalNumber, info, context);
            return;
        }
    } else if (previous->sa_handler != SIG_DFL && previous->sa_handler != SIG_IGN) {
        previous->sa_handler(signalNumber);
        return;
    }
    // The default action. A fault would come back when the handler returns;
    // a crash signal sent from outside or by abort would not.
    sigaction(signalNumber, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
}

void onResize(int) {
    int savedErrno = errno;
    resizeRequested = 1;
    wake();
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    resumeRequested = 1;
    wake();
    errno = savedErrno;
}

void onStop(int);

void install(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags | SA_ONSTACK;
    sigaction(signalNumber, &action, nullptr);
}

// The sanitizers end the process without a signal on the errors they find
// themselves; their hook gets the terminal back first. Each sanitizer library
// loaded on its own (GCC links the undefined-behaviour one apart) keeps its
// own hook.
int hookSanitizerLibrary(dl_phdr_info* info, size_t, void*) {
    using SetCallback = void (*)(void (*)(void));
    const char* name = info->dlpi_name;
    if (!name || (!std::strstr(name, "libasan") && !std::strstr(name, "libubsan"))) return 0;
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return 0;
    auto set = reinterpret_cast<SetCallback>(dlsym(handle, "__sanitizer_set_death_callback"));
    if (set) set(restoreTerminalForExit);
    dlclose(handle);
    return 0;
}

void restoreBeforeSanitizerDeath() {
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(restoreTerminalForExit);
    dl_iterate_phdr(hookSanitizerLibrary, nullptr);
}

void installCrashHandlers() {
    for (size_t i = 0; i < std::size(CRASH_SIGNALS); ++i) {
        struct sigaction action {};
        action.sa_sigaction = onCrashSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        struct sigaction previous {};
        if (sigaction(CRASH_SIGNALS[i], &action, &previous) != 0) continue;
        // Installed twice, ours would hand the crash on to itself.
        bool ours = (previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction == onCrashSignal;
        if (!ours) previousCrashAction[i] = previous;
    }
}

// A stop request: give the terminal back, stop, and ask for the modes and a
// full redraw once continued.
void onStop(int) {
    int savedErrno = errno;
    bool wasActive = modesActive;
    closeTerminalWrites();
    leaveModes();
    // The shell's word about the stopped job goes below the grid.
    if (wasActive) writeBytes(fd, BELOW_GRID, sizeof BELOW_GRID - 1);
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    install(SIGTSTP, onStop, SA_RESTART | SA_NODEFER);
    writeGate.store(WRITES_OPEN);
    if (wasActive) {
        resumeRequested = 1;
        wake();
    }
    errno = savedErrno;
}

}  // namespace

bool openTerminal() {
    fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && isatty(0)) fd = 0;
    if (fd < 0) return false;
    if (tcgetattr(fd, &savedModes) == 0) haveSavedModes = 1;
    buildSequences(DEFAULT_KEYPAD_ON, DEFAULT_KEYPAD_OFF);
    return true;
}

int terminalFd() { return fd; }

bool terminalSize(unsigned& rows, unsigned& columns) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

void setKeypadSequences(const std::string& on, const std::string& off) {
    buildSequences(on.empty() ? DEFAULT_KEYPAD_ON : on, off.empty() ? DEFAULT_KEYPAD_OFF : off);
}

void enterProgramModes(bool again) {
    if (modesActive && !again) return;
    if (haveSavedModes) {
        // The modes saved at start-up stay the ones to restore, whatever a
        // session left behind.
        termios raw = savedModes;
        raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSADRAIN, &raw);
    }
    modesActive = 1;
    exitDone = 0;
    writeBytes(fd, enterSequence, enterLength);
}

void leaveProgramModes() { leaveModes(); }

const char* kittyFlagsPush() { return KITTY_PUSH; }

void noteKittyFlagsPushed() { kittyPushed = 1; }

bool kittyFlagsPushed() { return kittyPushed; }

void restoreTerminalForExit() {
    if (exitDone.exchange(1)) return;
    closeTerminalWrites();
    if (modesActive) {
        leaveModes();
        writeBytes(fd, BELOW_GRID, sizeof BELOW_GRID - 1);
    }
    writeBytes(1, heldOutput, heldLength);
    heldLength = 0;
}

bool writeStandardOutput(const char* text, size_t length) {
    bool screenOnStdout = modesActive && isatty(1);
    if (screenOnStdout && heldLength + length <= HELD_OUTPUT_CAPACITY) {
        std::memcpy(heldOutput + heldLength, text, length);
        heldLength += length;
        return true;
    }
    return writeBytes(1, text, length);
}

void installTerminalSignalHandlers() {
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    useSignalStackOnThisThread();
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        install(s, onTerminatingSignal, SA_RESETHAND | SA_NODEFER);
    installCrashHandlers();
    restoreBeforeSanitizerDeath();
    install(SIGWINCH, onResize, SA_RESTART);
    install(SIGCONT, onContinue, SA_RESTART);
    install(SIGTSTP, onStop, SA_RESTART | SA_NODEFER);
    std::atexit(restoreTerminalForExit);
}

int signalWakeFd() { return wakePipe[0]; }

namespace {
bool take(Flag& flag) {
    if (!flag.exchange(0)) return false;
    char drain[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
    }
    return true;
}
}  // namespace

bool takeResizeRequest() { return take(resizeRequested); }

bool takeResumeRequest() { return take(resumeRequested); }

void waitForOneKey(const char* prompt) {
    termios before{};
    bool haveModes = tcgetattr(fd, &before) == 0;
    if (haveModes) {
        termios raw = before;
        // Ctrl+C and Ctrl+\ are keys here like any other: the program that
        // had them has ended, and they must not end the file manager.
        raw.c_lflag &= ~tcflag_t(ECHO | ICANON | ISIG);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSADRAIN, &raw);
    }
    writeBytes(fd, prompt, std::strlen(prompt));
    pollfd in{fd, POLLIN, 0};
    char bytes[64];
    while (poll(&in, 1, -1) < 0 && errno == EINTR) {
    }
    (void)!read(fd, bytes, sizeof bytes);
    // The rest of an escape sequence comes right behind its first byte.
    while (poll(&in, 1, 30) > 0 && read(fd, bytes, sizeof bytes) > 0) {
    }
    if (haveModes) tcsetattr(fd, TCSADRAIN, &before);
}

void writeTerminal(const std::string& bytes) {
    int expected = WRITES_OPEN;
    if (!writeGate.compare_exchange_strong(expected, WRITE_IN_PROGRESS)) return;
    writeBytes(fd, bytes.data(), bytes.size());
    expected = WRITE_IN_PROGRESS;
    writeGate.compare_exchange_strong(expected, WRITES_OPEN);
}

