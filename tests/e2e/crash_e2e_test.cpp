// A crash of the real program (a test-only build of it with a way to crash on
// purpose): the terminal gets its modes back, and the crash is still
// reported: by the sanitizer, with its stack, in a sanitizer build; by the
// signal's exit status otherwise.
#include <fcntl.h>
#include <sched.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tmux_session.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

bool programModesOn(TmuxSession& t) {
    return t.paneFormat("#{mouse_any_flag}#{mouse_sgr_flag}#{keypad_flag}") == "111";
}

bool programModesOff(TmuxSession& t) {
    return t.paneFormat("#{mouse_any_flag}#{mouse_sgr_flag}#{keypad_flag}#{cursor_flag}") == "0001";
}

bool lineInputAndEchoBack(TmuxSession& t) {
    std::string tty = t.paneFormat("#{pane_tty}");
    int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    termios settings{};
    bool ok = tcgetattr(fd, &settings) == 0;
    close(fd);
    return ok && (settings.c_lflag & ECHO) && (settings.c_lflag & ICANON);
}

struct Case {
    const char* how;
    int signalNumber;
    const char* sanitizerReport;  // nullptr: the sanitizer leaves this one to the default
};

int usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// The thread of process pid that the kernel shows as name, or 0.
int threadNamed(int pid, const std::string& name) {
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::string comm = fileText(task.path().string() + "/comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm == name) return std::stoi(task.path().filename().string());
    }
    return 0;
}

// Starts the probe in tmux, makes the thread named threadName (the
// program's own thread when null) crash as c says, and checks that the
// terminal gets its modes back and the crash is still reported.
void crashOnThread(const Case& c, const char* threadName) {
    TmuxSession t;
    t.setEnvironment(std::string("KORVANEL_CRASH=") + c.how);
    std::string config = t.folder() + "/empty.ini";
    std::string log = t.folder() + "/stderr.log";
    std::ofstream{config};
    ASSERT_TRUE(t.startShell() && t.waitForText("$")) << t.screen();
    // Quoted: the build and the temporary folder may lie below a path with blanks.
    t.typeText(shellWord(KORVANEL_CRASH_PROBE) + " " + shellWord(config) + " 2>" + shellWord(log));
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitUntil([&] { return programModesOn(t); })) << t.screen();
    ASSERT_TRUE(t.waitUntil([&] { return t.rows().at(24).rfind("[C:\\]", 0) == 0; }))
        << t.screen();
    int pid = t.childOfPane();
    ASSERT_GT(pid, 0);

    int thread = threadName ? threadNamed(pid, threadName) : pid;
    ASSERT_GT(thread, 0) << "no thread " << threadName;
    ASSERT_EQ(syscall(SYS_tgkill, pid, thread, SIGUSR1), 0);

    EXPECT_TRUE(t.waitUntil([&] { return programModesOff(t); }))
        << t.paneFormat("#{mouse_any_flag}#{mouse_sgr_flag}#{keypad_flag}#{cursor_flag}");
    EXPECT_TRUE(t.waitUntil([&] { return lineInputAndEchoBack(t); }));
    // A sanitizer's report takes a while; what is typed before the end
    // would still go to the program.
    ASSERT_TRUE(t.waitUntil([&] { return processEnded(pid); }, std::chrono::seconds(30)));
    t.typeText("echo status=$?");
    t.sendKeys({"Enter"});
    // The shell's answer (digits after the "="), not the typed command; the
    // prompt may stand before it.
    std::string status;
    ASSERT_TRUE(t.waitUntil([&] {
        for (const std::string& row : t.rows()) {
            size_t at = row.find("status=");
            bool answer = at != std::string::npos && at + 7 < row.size() &&
                          std::isdigit(static_cast<unsigned char>(row[at + 7]));
            if (answer) status = trimmedRight(row.substr(at));
        }
        return !status.empty();
    })) << t.screen();
    if (SANITIZED && c.sanitizerReport) {
        std::string report = fileText(log);
        EXPECT_NE(report.find(c.sanitizerReport), std::string::npos) << report;
        EXPECT_NE(report.find("#1 "), std::string::npos) << "no stack in the report:\n" << report;
        EXPECT_NE(status, "status=0");
    } else {
        EXPECT_EQ(status, "status=" + std::to_string(128 + c.signalNumber));
    }
}

#ifdef __SANITIZE_THREAD__
const char UNDER_THREAD_SANITIZER[] =
    "ThreadSanitizer runs the signal handlers itself and takes the fault signals for its own "
    "report: the probe's crash, made in a signal handler, neither reaches the program's crash "
    "handler nor ends the process (the other builds check the crash reports)";
#endif

TEST(CrashEndToEnd, ACrashRestoresTheTerminalAndIsStillReported) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << UNDER_THREAD_SANITIZER;
#endif
    const Case cases[] = {
        {"stack", SIGSEGV, "AddressSanitizer: stack-overflow"},
        {"wild", SIGSEGV, "AddressSanitizer: SEGV on unknown address"},
        {"null", SIGSEGV, "runtime error: store to null pointer"},
        {"abort", SIGABRT, nullptr},
    };
    // On the program's own thread, where it waits for input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        crashOnThread(c, nullptr);
    }
}

// Every thread starts the one way, so a crash on a helper is handled as one
// on the program's thread: the terminal's threads, and a read-ahead worker
// (the probe starts the workers at once).
TEST(CrashEndToEnd, ACrashOnAHelperThreadRestoresTheTerminalAndIsStillReported) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << UNDER_THREAD_SANITIZER;
#endif
    struct OnThread {
        const char* thread;
        Case crash;
    };
    const OnThread cases[] = {
        {"korvanel-ahead", {"stack", SIGSEGV, "AddressSanitizer: stack-overflow"}},
        {"korvanel-ahead", {"wild", SIGSEGV, "AddressSanitizer: SEGV on unknown address"}},
        {"korvanel-reader", {"null", SIGSEGV, "runtime error: store to null pointer"}},
        {"korvanel-writer", {"abort", SIGABRT, nullptr}},
    };
    for (const OnThread& c : cases) {
        SCOPED_TRACE(std::string(c.thread) + " " + c.crash.how);
        if (std::string(c.thread) == "korvanel-ahead" && usableProcessors() < 2)
            continue;  // no processor to spare: no worker is started
        crashOnThread(c.crash, c.thread);
    }
}

}  // namespace
