#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/session/session_command.h"
#include "platform/terminal/terminal_modes.h"

extern char** environ;

namespace {

const char PAUSE_TEXT[] = "\r\nPress any key to continue . . .";

// The shell script that runs a session in a window of its own. It is a fixed
// text: the program and its arguments come as positional parameters, never
// as part of the script. $1 is a file of environment settings (or empty),
// $2 says whether to pause, the rest is the program and its arguments.
const char SESSION_SCRIPT[] =
    "if [ -n \"$1\" ]; then . \"$1\"; rm -f -- \"$1\"; fi\n"
    "pause=$2\n"
    "shift 2\n"
    "if [ \"$pause\" = 1 ]; then\n"
    "  \"$@\"\n"
    "  saved=$(stty -g 2>/dev/null)\n"
    "  stty -icanon -echo min 1 time 0 2>/dev/null\n"
    "  printf '\\nPress any key to continue . . .'\n"
    "  dd bs=1 count=1 >/dev/null 2>&1\n"
    "  [ -n \"$saved\" ] && stty \"$saved\" 2>/dev/null\n"
    "else\n"
    "  exec \"$@\"\n"
    "fi\n";
const char SCRIPT_NAME[] = "korvanel-session";

// Terminal emulators, and how each is told to run a program. "{folder}" stands for the session's folder (each window also
// starts in it); after the options comes the program with its arguments, or,
// for the emulators that take the command as one string and split it the way
// a shell would, that string.
enum class CommandForm {
    Arguments,  // the program and its arguments, each an argument of its own
    OneString,  // one argument: the program and its arguments, quoted for a shell
};
struct Emulator {
    const char* name;
    std::vector<const char*> options;
    CommandForm form = CommandForm::Arguments;
};
// x-terminal-emulator, Debian's choice, is looked for first and known by the
// program it stands for; unknown emulators get xterm's form, which most take.
const char DEBIAN_CHOICE[] = "x-terminal-emulator";
const Emulator EMULATORS[] = {
    {"xterm", {"-e"}},
    {"uxterm", {"-e"}},
    {"gnome-terminal", {"--working-directory={folder}", "--"}},
    {"konsole", {"--workdir", "{folder}", "-e"}},
    {"xfce4-terminal", {"--working-directory={folder}", "-x"}},
    {"kitty", {"--directory", "{folder}"}},
    {"alacritty", {"--working-directory", "{folder}", "-e"}},
    {"foot", {"--working-directory={folder}"}},
    {"wezterm", {"start", "--cwd", "{folder}", "--"}},
    {"sakura", {"-x"}, CommandForm::OneString},
    {"terminator", {"--working-directory={folder}", "-x"}},
    {"lxterminal", {"--working-directory={folder}", "-e"}, CommandForm::OneString},
};
const Emulator OTHER_EMULATOR = {"", {"-e"}};
// The order in which emulators are looked for on the search path.
const char* const SEARCH_ORDER[] = {
    DEBIAN_CHOICE, "gnome-terminal", "konsole", "xfce4-terminal", "kitty", "alacritty", "foot",
    "wezterm",     "sakura",         "terminator", "lxterminal", "xterm", "uxterm",
};

// How long a new window's emulator is watched: one that ends with a failure
// within this time did not start (a missing display, options it does not
// take). Some emulators take a third of a second to find that they have no
// display; a window takes about as long to appear.
constexpr long WINDOW_WATCH_MS = 750;
constexpr long WINDOW_WATCH_STEP_MS = 10;

// Variables that describe this shell or this pane, not the user's settings.
const char* const NOT_PASSED[] = {"TMUX_PANE", "PWD",           "OLDPWD", "IFS",
                                  "PPID",      "UID",           "EUID",   "SHELLOPTS",
                                  "BASHOPTS",  "BASH_VERSINFO", "_"};

std::string baseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// In place of an errno: the program started but ended at once with a failure.
constexpr int ENDED_AT_ONCE = -1;

USHORT errorForErrno(int error, bool changingFolder) {
    if (changingFolder) return ERROR_PATH_NOT_FOUND;
    switch (error) {
        case ENDED_AT_ONCE:
            return ERROR_GEN_FAILURE;
        case ENOENT:
        case ENOTDIR:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        default:
            return ERROR_GEN_FAILURE;
    }
}

struct SpawnResult {
    USHORT error = NO_ERROR;
    pid_t pid = -1;
};

// What the child reports through the pipe when it cannot run the program.
struct ChildFailure {
    int error;
    int changingFolder;
};

[[noreturn]] void childFails(int reportFd, int error, bool changingFolder) {
    ChildFailure failure{error, changingFolder};
    (void)!write(reportFd, &failure, sizeof failure);
    _exit(127);
}

// In the first child of a detached start: watches the program for a moment
// and reports it when it ends with a failure meanwhile. A program still
// running then, or one that ended well (an emulator that hands the window to
// a server of its own), has started; it is left to itself. Only
// async-signal-safe calls.
[[noreturn]] void watchStart(pid_t program, int reportFd) {
    timespec step{0, WINDOW_WATCH_STEP_MS * 1000000L};
    for (long waited = 0; waited < WINDOW_WATCH_MS; waited += WINDOW_WATCH_STEP_MS) {
        int status = 0;
        pid_t ended = waitpid(program, &status, WNOHANG);
        if (ended == program) {
            bool wentWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!wentWell) childFails(reportFd, ENDED_AT_ONCE, false);
            _exit(0);
        }
        if (ended < 0 && errno != EINTR) _exit(0);
        nanosleep(&step, nullptr);
    }
    _exit(0);
}

enum class Attachment {
    Terminal,  // a child of ours on our terminal
    Quiet,     // a child of ours with no terminal (its messages would spoil the screen)
    Detached,  // a session of its own, not a child of ours, with no terminal
};

void detachFromTerminal() {
    int null = open("/dev/null", O_RDWR);
    if (null < 0) return;
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (null > 2) close(null);
}

int waitForChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Forks and runs argv[0] (a full path) in folder. Only async-signal-safe
// calls happen between fork and exec.
SpawnResult spawn(const std::vector<std::string>& argv, const std::string& folder,
                  Attachment attachment) {
    bool detached = attachment == Attachment::Detached;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return {errorForErrno(errno, false), -1};
    pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return {errorForErrno(errno, false), -1};
    }
    if (pid == 0) {
        for (int s : TERMINATING_SIGNALS) signal(s, SIG_DFL);
        for (int s : {SIGWINCH, SIGCONT, SIGTSTP, SIGPIPE, SIGCHLD}) signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (detached) {
            setsid();
            pid_t grandchild = fork();
            if (grandchild < 0) childFails(report[1], errno, false);
            if (grandchild > 0) watchStart(grandchild, report[1]);
        }
        if (attachment != Attachment::Terminal) detachFromTerminal();
        if (chdir(folder.c_str()) != 0) childFails(report[1], errno, true);
        execv(args[0], args.data());
        childFails(report[1], errno, false);
    }
    close(report[1]);
    ChildFailure failure{};
    ssize_t got;
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    // A detached start ends its first child at once; a failed one ends too.
    bool failed = got == ssize_t(sizeof failure);
    if (detached || failed) waitForChild(pid);
    if (failed) return {errorForErrno(failure.error, failure.changingFolder), -1};
    return {NO_ERROR, detached ? -1 : pid};
}

bool passedVariable(const char* entry, size_t nameLength) {
    if (nameLength == 0) return false;
    for (size_t i = 0; i < nameLength; ++i) {
        char c = entry[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    for (const char* name : NOT_PASSED)
        if (std::strlen(name) == nameLength && std::strncmp(entry, name, nameLength) == 0)
            return false;
    return std::strncmp(entry, "BASH_FUNC_", 10) != 0;
}

// A private file of "export NAME='value'" lines with this process's
// environment, for a window that tmux starts with its own environment. The
// window's script reads and removes it. "" when it cannot be made.
std::string writeEnvironmentFile() {
    const char* folder = environment("XDG_RUNTIME_DIR");
    if (!folder) folder = environment("TMPDIR");
    std::string path = std::string(folder ? folder : "/tmp") + "/korvanel-env-XXXXXX";
    int file = mkstemp(path.data());
    if (file < 0) return "";
    std::string text;
    for (char** e = environ; *e; ++e) {
        const char* equals = std::strchr(*e, '=');
        if (!equals || !passedVariable(*e, size_t(equals - *e))) continue;
        text += "export ";
        text.append(*e, size_t(equals - *e));
        text += '=';
        text += shellQuoted(equals + 1);
        text += '\n';
    }
    bool written = write(file, text.data(), text.size()) == ssize_t(text.size());
    close(file);
    if (!written) {
        unlink(path.c_str());
        return "";
    }
    return path;
}

// The program and its arguments, wrapped in the session script.
std::vector<std::string> scriptedCommand(const std::string& environmentFile, bool pause,
                                         const std::string& program,
                                         const std::vector<std::string>& argv) {
    std::vector<std::string> out = {
        "/bin/sh", "-c", SESSION_SCRIPT, SCRIPT_NAME, environmentFile, pause ? "1" : "0", program};
    out.insert(out.end(), argv.begin() + 1, argv.end());
    return out;
}

USHORT runInTmux(const HostCommand& command, const std::string& program) {
    std::string tmux;
    if (!findProgram("tmux", command.folder, tmux)) return ERROR_FILE_NOT_FOUND;
    std::string environmentFile = writeEnvironmentFile();
    std::vector<std::string> argv = {tmux, "new-window", "-c", command.folder, "--"};
    for (const std::string& a :
         scriptedCommand(environmentFile, command.pauseAfter, program, command.argv))
        argv.push_back(a);
    // tmux answers at once; the program in its window is not waited for.
    SpawnResult started = spawn(argv, command.folder, Attachment::Quiet);
    int status = started.error == NO_ERROR ? waitForChild(started.pid) : -1;
    if (status == 0) return NO_ERROR;
    if (!environmentFile.empty()) unlink(environmentFile.c_str());
    return started.error != NO_ERROR ? started.error : USHORT(ERROR_GEN_FAILURE);
}

bool findTerminalEmulator(const std::string& folder, std::string& emulator) {
    if (const char* chosen = environment("TERMINAL"))
        if (findProgram(chosen, folder, emulator)) return true;
    for (const char* name : SEARCH_ORDER)
        if (findProgram(name, folder, emulator)) return true;
    return false;
}

// The emulator a path stands for: links followed (x-terminal-emulator is a
// chain of them), then known by its name.
const Emulator& emulatorFor(const std::string& path) {
    std::string name = baseName(path);
    if (char* real = realpath(path.c_str(), nullptr)) {
        name = baseName(real);
        std::free(real);
    }
    for (const Emulator& e : EMULATORS)
        if (name == e.name) return e;
    return OTHER_EMULATOR;
}

// emulator: the one already found, or empty to look for one.
USHORT runInWindow(const HostCommand& command, const std::string& program,
                   std::string emulator) {
    if (emulator.empty() && !findTerminalEmulator(command.folder, emulator))
        return ERROR_FILE_NOT_FOUND;
    std::vector<std::string> run;
    if (command.pauseAfter) {
        run = scriptedCommand("", true, program, command.argv);
    } else {
        run = command.argv;
        run[0] = program;
    }
    return spawn(terminalEmulatorCommand(emulator, command.folder, run), command.folder,
                 Attachment::Detached)
        .error;
}

// The file manager waits here, as the program owns the terminal; Ctrl+C and
// Ctrl+\ are the program's, not ours.
int waitIgnoringInterrupts(pid_t pid) {
    struct sigaction ignore {
    }, oldInterrupt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInterrupt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    int status = waitForChild(pid);
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return status;
}

USHORT runInline(const HostCommand& command, const std::string& program,
                 const InlineSessionHooks& hooks) {
    hooks.putScreenAside();
    std::vector<std::string> argv = command.argv;
    argv[0] = program;
    SpawnResult started = spawn(argv, command.folder, Attachment::Terminal);
    if (started.error == NO_ERROR) {
        waitIgnoringInterrupts(started.pid);
        if (command.pauseAfter) {
            waitForOneKey(PAUSE_TEXT);
        }
    }
    hooks.bringScreenBack();
    return started.error;
}

}  // namespace

SessionPlace chooseSessionPlace(const char* setting, bool insideTmux, bool desktopWithTerminal) {
    if (setting) {
        if (std::strcmp(setting, "tmux") == 0) return SessionPlace::Tmux;
        if (std::strcmp(setting, "window") == 0) return SessionPlace::Window;
        if (std::strcmp(setting, "inline") == 0) return SessionPlace::Inline;
    }
    if (insideTmux) return SessionPlace::Tmux;
    if (desktopWithTerminal) return SessionPlace::Window;
    return SessionPlace::Inline;
}

std::vector<std::string> terminalEmulatorCommand(const std::string& emulator,
                                                 const std::string& folder,
                                                 const std::vector<std::string>& program) {
    const Emulator& e = emulatorFor(emulator);
    std::vector<std::string> out = {emulator};
    for (const char* a : e.options) {
        std::string option = a;
        size_t at = option.find("{folder}");
        if (at != std::string::npos) option.replace(at, 8, folder);
        out.push_back(option);
    }
    if (e.form == CommandForm::Arguments) {
        out.insert(out.end(), program.begin(), program.end());
        return out;
    }
    std::string line;
    for (const std::string& word : program) {
        if (!line.empty()) line += ' ';
        line += shellQuoted(word);
    }
    out.push_back(line);
    return out;
}

USHORT runHostCommand(const HostCommand& command, const InlineSessionHooks& hooks) {
    if (command.argv.empty()) return ERROR_FILE_NOT_FOUND;
    std::string program;
    if (!findProgram(command.argv[0], command.folder, program)) return ERROR_FILE_NOT_FOUND;
    bool desktop = environment("DISPLAY") || environment("WAYLAND_DISPLAY");
    std::string emulator;
    bool desktopWithTerminal = desktop && findTerminalEmulator(command.folder, emulator);
    switch (chooseSessionPlace(environment("KORVANEL_SESSION"), environment("TMUX") != nullptr,
                               desktopWithTerminal)) {
        case SessionPlace::Tmux:
            return runInTmux(command, program);
        case SessionPlace::Window:
            return runInWindow(command, program, emulator);
        case SessionPlace::Inline:
            break;
    }
    return runInline(command, program, hooks);
}
