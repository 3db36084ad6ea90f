// The real program in a real terminal (a private tmux server): what the
// terminal shows, and the state the terminal is left in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "tmux_session.h"

using namespace std::chrono_literals;


namespace {

const char SMALL_NOTICE[] = "Please make the terminal at least 80 x 25";

// The program's modes are on: mouse reporting and the application keypad.
bool programModesOn(TmuxSession& t) {
    return t.paneFormat("#{mouse_any_flag}#{mouse_sgr_flag}#{keypad_flag}") == "111";
}

// Mouse reporting and the application keypad are off, the cursor is visible.
bool programModesOff(TmuxSession& t) {
    return t.paneFormat("#{mouse_any_flag}#{mouse_sgr_flag}#{keypad_flag}#{cursor_flag}") == "0001";
}

// The terminal settings of the pane's terminal, as the shell in it sees them.
bool paneTerminalSettings(TmuxSession& t, termios& settings) {
    std::string tty = t.paneFormat("#{pane_tty}");
    int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    bool ok = tcgetattr(fd, &settings) == 0;
    close(fd);
    return ok;
}

// Starts the program from a shell in the pane and waits until it has set up the terminal.
int startProgramFromShell(TmuxSession& t) {
    if (!t.startShell() || !t.waitForText("$")) return -1;
    t.typeText(shellWord(KORVANEL_BINARY));
    t.sendKeys({"Enter"});
    if (!t.waitUntil([&] { return programModesOn(t); })) return -1;
    return t.childOfPane();
}

TEST(TerminalEndToEnd, BannerShowsKorvanelInABoxFirst) {
    TmuxSession t;
    ASSERT_TRUE(t.startProgram());
    // The banner stays 2.5 s; it must be seen within them.
    ASSERT_TRUE(t.waitForText("Korvanel", 2500ms)) << t.screen();
    // The name stands in a box: a frame line on either side of its row.
    std::vector<std::string> rows = t.rows();
    size_t row = 0;
    while (row < rows.size() && rows[row].find("Korvanel") == std::string::npos) ++row;
    ASSERT_LT(row, rows.size());
    ASSERT_GT(row, 0u);
    const std::string& line = rows[row];
    size_t name = line.find("Korvanel");
    auto hasFrameSide = [](const std::string& part) {
        return part.find("\u2551") != std::string::npos || part.find("\u2502") != std::string::npos;
    };
    EXPECT_TRUE(hasFrameSide(line.substr(0, name))) << line;
    EXPECT_TRUE(hasFrameSide(line.substr(name))) << line;
    EXPECT_TRUE(rows[row - 1].find("\u2550") != std::string::npos ||
                rows[row - 1].find("\u2500") != std::string::npos)
        << rows[row - 1];
}

TEST(TerminalEndToEnd, WhileRunningTheTerminalReadsKeysRawWithMouseAndKeypadModes) {
    TmuxSession t;
    ASSERT_GT(startProgramFromShell(t), 0) << t.screen();
    termios settings{};
    ASSERT_TRUE(paneTerminalSettings(t, settings));
    EXPECT_FALSE(settings.c_lflag & ECHO);
    EXPECT_FALSE(settings.c_lflag & ICANON);
    EXPECT_EQ(t.paneFormat("#{alternate_on}"), "0");  // the normal screen, so the last one stays
}

TEST(TerminalEndToEnd, SigtermRestoresTheTerminalForTheShell) {
    TmuxSession t;
    int program = startProgramFromShell(t);
    ASSERT_GT(program, 0) << t.screen();
    ASSERT_EQ(kill(program, SIGTERM), 0);

    ASSERT_TRUE(t.waitUntil([&] {
        return t.paneFormat("#{mouse_any_flag}#{keypad_flag}") == "00";
    })) << t.paneFormat("#{mouse_any_flag}#{mouse_sgr_flag}#{keypad_flag}");
    EXPECT_EQ(t.paneFormat("#{mouse_sgr_flag}#{cursor_flag}"), "01");
    termios settings{};
    ASSERT_TRUE(t.waitUntil([&] {
        return paneTerminalSettings(t, settings) && (settings.c_lflag & ECHO) &&
               (settings.c_lflag & ICANON);
    })) << "echo and line input not back";

    // Echo and line input work: the typed line shows, and the shell runs it on Enter.
    t.typeText("echo ab\"\"cd");
    ASSERT_TRUE(t.waitForText("echo ab\"\"cd")) << t.screen();
    t.sendKeys({"Enter"});
    EXPECT_TRUE(t.waitUntil([&] {
        for (const std::string& row : t.rows())
            if (trimmedRight(row) == "abcd") return true;
        return false;
    })) << t.screen();
}

TEST(TerminalEndToEnd, AStoppedProgramGivesTheTerminalBackAndComesBackWithItsScreen) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer runs the program's signal handlers itself, later and with "
                    "every signal blocked, so the stop that the SIGTSTP handler raises does not "
                    "stop the program";
#endif
    TmuxSession t;
    int program = startProgramFromShell(t);
    ASSERT_GT(program, 0) << t.screen();
    ASSERT_EQ(kill(program, SIGTSTP), 0);
    ASSERT_TRUE(t.waitUntil([&] { return programModesOff(t); }));
    termios settings{};
    ASSERT_TRUE(t.waitUntil([&] {
        return paneTerminalSettings(t, settings) && (settings.c_lflag & ECHO) &&
               (settings.c_lflag & ICANON);
    }));
    ASSERT_TRUE(t.waitForText("Stopped")) << t.screen();
    t.typeText("fg");
    t.sendKeys({"Enter"});
    EXPECT_TRUE(t.waitUntil([&] { return programModesOn(t); }));
    ASSERT_TRUE(paneTerminalSettings(t, settings));
    EXPECT_FALSE(settings.c_lflag & ECHO);
    // Everything is drawn again: the shell's lines are gone.
    EXPECT_TRUE(t.waitForNoText("Stopped")) << t.screen();
}

TEST(TerminalEndToEnd, EverySignalThatEndsTheProgramRestoresTheTerminalFirst) {
    struct Case {
        const char* what;
        int signalNumber;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP},   {"SIGINT", SIGINT},
                          {"SIGQUIT", SIGQUIT}, {"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT},
                          {"SIGBUS", SIGBUS},   {"SIGFPE", SIGFPE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TmuxSession t;
        int program = startProgramFromShell(t);
        ASSERT_GT(program, 0) << t.screen();
        ASSERT_EQ(kill(program, c.signalNumber), 0);
        ASSERT_TRUE(t.waitUntil([&] { return programModesOff(t); }));
        termios settings{};
        ASSERT_TRUE(t.waitUntil([&] {
            return paneTerminalSettings(t, settings) && (settings.c_lflag & ECHO) &&
                   (settings.c_lflag & ICANON);
        }));
        // The program still dies of the signal, as the shell reports. Under the
        // address or the thread sanitizer the faults go on to its handler,
        // which reports them and ends the process its own way.
        t.typeText("echo status=$?");
        t.sendKeys({"Enter"});
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        bool sanitizerEnds = c.signalNumber == SIGSEGV || c.signalNumber == SIGBUS ||
                             c.signalNumber == SIGFPE;
#else
        bool sanitizerEnds = false;
#endif
        if (sanitizerEnds) {
            ASSERT_TRUE(t.waitForText("status=")) << t.screen();
            EXPECT_EQ(t.screen().find("status=0"), std::string::npos) << t.screen();
        } else {
            EXPECT_TRUE(t.waitForText("status=" + std::to_string(128 + c.signalNumber)))
                << t.screen();
        }
    }
}

TEST(TerminalEndToEnd, ATerminalWithoutMouseReportingEndsTheProgramWithTheMouseError) {
    TmuxSession t;
    ASSERT_TRUE(t.startShell() && t.waitForText("$"));
    // vt100's description has no mouse reporting.
    t.typeText("TERM=vt100 " + shellWord(KORVANEL_BINARY) + "; echo status=$?");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitForText("SYS0385", 10s)) << t.screen();
    t.sendKeys({"Enter"});  // dismisses the message box
    EXPECT_TRUE(t.waitForText("status=1")) << t.screen();
}

// What the fatal error's box said stays readable after the program has gone:
// one line on standard error, written after the terminal is restored, whether
// standard error is a file or the terminal.
TEST(TerminalEndToEnd, AFatalErrorLeavesItsMessageAndExitCodeOnStandardError) {
    const std::string line = "korvanel: error opening mouse = SYS0385 (exit code 1)";
    for (bool toFile : {true, false}) {
        SCOPED_TRACE(toFile ? "standard error to a file" : "standard error on the terminal");
        TmuxSession t;
        ASSERT_TRUE(t.startShell() && t.waitForText("$"));
        std::string log = t.folder() + "/stderr.log";
        t.typeText(std::string("TERM=vt100 '") + KORVANEL_BINARY + "'" +
                   (toFile ? " 2>'" + log + "'" : "") + "; echo status=$?");
        t.sendKeys({"Enter"});
        ASSERT_TRUE(t.waitForText("SYS0385", 10s)) << t.screen();
        t.sendKeys({"Enter"});  // dismisses the message box
        ASSERT_TRUE(t.waitForText("status=1")) << t.screen();
        // The box is gone with its dismissal, as every box goes.
        std::string screen = t.screen();
        if (toFile) {
            std::ifstream in(log);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), line + "\n");
            EXPECT_EQ(screen.find("korvanel:"), std::string::npos) << screen;
        } else {
            // Below the last screen, on a line of its own, before the shell goes on.
            size_t at = screen.find("\n" + line + "\n");
            ASSERT_NE(at, std::string::npos) << screen;
            EXPECT_LT(at, screen.find("status=1"));
        }
    }
}

TEST(TerminalEndToEnd, ATerminalWithoutADescriptionIsDrivenAsAnXtermLikeOne) {
    TmuxSession t;
    ASSERT_TRUE(t.startShell() && t.waitForText("$"));
    t.typeText("TERM=no-such-terminal " + shellWord(KORVANEL_BINARY));
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitForText("Korvanel")) << t.screen();
    EXPECT_TRUE(t.waitUntil([&] { return programModesOn(t); }));
    // After the banner the mouse is open and the program runs on.
    EXPECT_TRUE(t.waitForText("[C:\\]", 10s)) << t.screen();
    EXPECT_EQ(t.screen().find("SYS0385"), std::string::npos);
}

TEST(TerminalEndToEnd, AnUnusableDriveTableEndsTheProgramBeforeItTouchesTheTerminal) {
    TmuxSession t;
    ASSERT_TRUE(t.startShell() && t.waitForText("$"));
    t.typeText("KORVANEL_DRIVES=" + shellWord("C=" + t.folder() + "/missing") + " " +
               shellWord(KORVANEL_BINARY) + "; echo status=$?");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitForText("status=1")) << t.screen();
    EXPECT_NE(t.screen().find("korvanel: KORVANEL_DRIVES cannot be used"), std::string::npos)
        << t.screen();
    EXPECT_EQ(t.paneFormat("#{mouse_any_flag}#{keypad_flag}"), "00");
}

// tmux does not speak the kitty keyboard protocol, so the test answers the
// program's query itself and watches what the program sends.
TEST(TerminalEndToEnd, KittyKeyboardFlagsArePushedWhenOfferedAndPoppedOnTheWayOut) {
    struct Case {
        const char* what;
        bool answer;
    };
    for (const Case& c : {Case{"terminal with the protocol", true}, Case{"without it", false}}) {
        SCOPED_TRACE(c.what);
        TmuxSession t;
        int program = startProgramFromShell(t);
        ASSERT_GT(program, 0) << t.screen();
        t.recordOutput("output");
        auto recorded = [&] {
            std::ifstream in(t.folder() + "/output");
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        if (c.answer) {
            t.sendBytes("\x1b[?0u");
            EXPECT_TRUE(
                t.waitUntil([&] { return recorded().find("\x1b[>29u") != std::string::npos; }));
        }
        ASSERT_EQ(kill(program, SIGTERM), 0);
        ASSERT_TRUE(t.waitUntil([&] { return t.paneFormat("#{mouse_any_flag}") == "0"; }));
        ASSERT_TRUE(
            t.waitUntil([&] { return recorded().find("\x1b[?1003l") != std::string::npos; }));
        EXPECT_EQ(recorded().find("\x1b[<u") != std::string::npos, c.answer) << recorded().size();
        if (!c.answer) {
            EXPECT_EQ(recorded().find("\x1b[>29u"), std::string::npos);
        }
    }
}

TEST(TerminalEndToEnd, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
    TmuxSession t;
    ASSERT_TRUE(t.startProgram(60, 20));
    ASSERT_TRUE(t.waitForText(SMALL_NOTICE)) << t.screen();
    std::vector<std::string> rows = t.rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].rfind(SMALL_NOTICE, 0), 0u) << rows[0];
    for (size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(trimmedRight(rows[r]), "") << r;

    t.resize(80, 25);
    EXPECT_TRUE(t.waitForNoText(SMALL_NOTICE)) << t.screen();
    t.resize(70, 25);
    EXPECT_TRUE(t.waitForText(SMALL_NOTICE)) << t.screen();
}

}  // namespace
