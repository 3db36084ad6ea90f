// Sessions on the host: where they run, how the program is found, and that
// names reach the program as they are.
#include "platform/terminal/terminal_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/platform/terminal/terminal_session_support.h"

namespace fs = std::filesystem;

namespace {

// Checks how a host command is run: the choice of place, the quoting for a shell, the search for
// the program, and whole runs through runHostCommand. The runs use small shell scripts, some of
// which write down their folder and arguments, and steer the choice with environment variables,
// which the base class puts back afterwards. PATH is narrowed to the test's own bin folder, so no
// program installed on the machine is picked up from it. Two counters record how often the
// terminal is put aside and taken back.
class TerminalSessionTest : public SessionFolderTest {};

// The counters outlive a test, so a test sets those it reads to zero before its run.
int asideCalls = 0, backCalls = 0;
void countAside() { ++asideCalls; }
void countBack() { ++backCalls; }
const InlineSessionHooks COUNTING_HOOKS{countAside, countBack};

TEST(TerminalSessionPlace, SettingFirstThenTmuxThenDesktopThenInline) {
    struct Case {
        const char* setting;
        bool tmux;
        bool desktop;
        SessionPlace place;
    };
    // A known setting wins even where its place looks unavailable, as with window and no desktop.
    // An unknown or empty one counts as unset, and then tmux goes before the desktop.
    const Case cases[] = {
        {nullptr, true, true, SessionPlace::Tmux},
        {nullptr, false, true, SessionPlace::Window},
        {nullptr, false, false, SessionPlace::Inline},
        {"inline", true, true, SessionPlace::Inline},
        {"window", true, false, SessionPlace::Window},
        {"tmux", false, false, SessionPlace::Tmux},
        {"something", false, true, SessionPlace::Window},
        {"", true, false, SessionPlace::Tmux},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        EXPECT_EQ(chooseSessionPlace(c.setting, c.tmux, c.desktop), c.place);
    }
}

TEST(TerminalSessionQuoting, AnyTextSurvivesTheShell) {
    EXPECT_EQ(shellQuoted("plain"), "'plain'");
    // Inside single quotes the shell expands nothing; a single quote in the text closes the
    // quoting, follows as \' and opens it again.
    EXPECT_EQ(shellQuoted("it's $(here)"), "'it'\\''s $(here)'");
    // Without the quotes an empty argument would vanish from the command line.
    EXPECT_EQ(shellQuoted(""), "''");
}

TEST_F(TerminalSessionTest, ProgramsAreFoundByPathOrOnTheSearchPath) {
    std::string tool = makeScript("bin/tool", "exit 0\n");
    makeScript("bin/plain-file", "exit 0\n", 0644);
    makeScript("work/local", "exit 0\n");
    std::string found;
    std::string path = "/nonexistent:" + root_ + "/bin";
    EXPECT_TRUE(resolveProgram("tool", root_, path, found));
    EXPECT_EQ(found, tool);
    EXPECT_FALSE(resolveProgram("plain-file", root_, path, found));  // not executable
    EXPECT_FALSE(resolveProgram("missing", root_, path, found));
    EXPECT_FALSE(resolveProgram("", root_, path, found));
    EXPECT_TRUE(resolveProgram("./local", root_ + "/work", path, found));
    // The folder is put in front as it is; the ./ is not tidied away.
    EXPECT_EQ(found, root_ + "/work/./local");
    EXPECT_TRUE(resolveProgram(tool, "/", "", found));
    // A relative directory of the search path is taken in the session's folder.
    EXPECT_TRUE(resolveProgram("local", root_ + "/work", "work-not-here:.", found));
}

TEST_F(TerminalSessionTest, InlineSessionRunsInItsFolderWithArgumentsAsTheyAre) {
    // The brackets make spaces and empty arguments visible. pwd and echo are built into the shell,
    // so the script works with the narrow PATH set below.
    makeScript("bin/record",
               "pwd > \"$HOME_OF_TEST/out\"; for a in \"$@\"; do echo \"[$a]\"; done >> "
               "\"$HOME_OF_TEST/out\"\n");
    fs::create_directories(fs::path(root_) / "work dir");
    setenv("KORVANEL_SESSION", "inline", 1);
    setenv("HOME_OF_TEST", root_.c_str(), 1);
    setenv("PATH", (root_ + "/bin").c_str(), 1);
    HostCommand command;
    command.argv = {"record", "two words", "it's $(touch x) `y` *", ""};
    command.folder = root_ + "/work dir";
    asideCalls = backCalls = 0;
    EXPECT_EQ(runHostCommand(command, COUNTING_HOOKS), 0);
    // This variable is not among those the base class restores, so it is removed here.
    unsetenv("HOME_OF_TEST");
    // An inline session has ended when runHostCommand returns, so the note can be read without
    // waiting.
    EXPECT_EQ(fileText("out"), root_ + "/work dir\n[two words]\n[it's $(touch x) `y` *]\n[]\n");
    EXPECT_FALSE(fs::exists(fs::path(root_) / "work dir" / "x"));
    EXPECT_EQ(asideCalls, 1);
    EXPECT_EQ(backCalls, 1);
}

TEST_F(TerminalSessionTest, ProgramsThatCannotStartGiveErrorNumbers) {
    makeScript("bin/tool", "exit 0\n");
    // makeScript gives the file its executable mode; writing over the text afterwards leaves that
    // mode in place.
    makeScript("bin/broken", "exit 0\n");
    // An interpreter that does not exist: the program is found but cannot start.
    std::ofstream(fs::path(root_) / "bin/broken") << "#!" << root_ << "/no-such-interpreter\n";
    setenv("KORVANEL_SESSION", "inline", 1);
    setenv("PATH", (root_ + "/bin").c_str(), 1);
    struct Case {
        const char* what;
        std::string program;
        std::string folder;
        USHORT error;
    };
    // 2 stands for a program that cannot be found or started, 3 for a missing folder.
    const Case cases[] = {
        {"not on the search path", "missing", root_, 2},
        {"folder gone", "tool", root_ + "/gone", 3},
        {"interpreter missing", "broken", root_, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostCommand command;
        command.argv = {c.program};
        command.folder = c.folder;
        asideCalls = backCalls = 0;
        EXPECT_EQ(runHostCommand(command, COUNTING_HOOKS), c.error);
        EXPECT_EQ(asideCalls, backCalls);  // the screen always comes back
    }
    HostCommand empty;
    empty.folder = root_;
    EXPECT_EQ(runHostCommand(empty, COUNTING_HOOKS), 2);
}

TEST_F(TerminalSessionTest, OnADesktopTheProgramGetsATerminalWindowOfItsOwn) {
    // A stand-in for a terminal emulator: it notes its folder and arguments.
    std::string emulator = makeScript(
        "bin/fake-term", "{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$0.out\"\n"
                         ": > \"$0.done\"\n");
    std::string tool = makeScript("bin/tool", "exit 0\n");
    unsetenv("KORVANEL_SESSION");
    unsetenv("TMUX");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":99", 1);
    setenv("TERMINAL", emulator.c_str(), 1);
    setenv("PATH", (root_ + "/bin").c_str(), 1);
    struct Case {
        bool pause;
        std::string expected;
    };
    const Case cases[] = {
        {false, root_ + "\n[-e]\n[" + tool + "]\n[a b]\n"},
        // With a pause, the session script runs the program and then waits.
        {true, root_ + "\n[-e]\n[/bin/sh]\n[-c]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause);
        // The script creates .done after .out is complete. A .done left from the first case would
        // end the second wait at once and let the old note be read.
        fs::remove(emulator + ".done");
        HostCommand command;
        command.argv = {"tool", "a b"};
        command.folder = root_;
        command.pauseAfter = c.pause;
        asideCalls = 0;
        ASSERT_EQ(runHostCommand(command, COUNTING_HOOKS), 0);
        EXPECT_EQ(asideCalls, 0);  // this terminal stays the file manager's
        // The window is not waited for: its note comes when it comes.
        for (int i = 0; i < 500 && !fs::exists(emulator + ".done"); ++i) usleep(10000);
        std::string note = fileText("bin/fake-term.out");
        // Only the beginning is compared, because with a pause the text of the session script
        // follows -c.
        EXPECT_EQ(note.substr(0, c.expected.size()), c.expected);
        if (c.pause) {
            EXPECT_NE(note.find("[1]\n[" + tool + "]\n[a b]\n"), std::string::npos) << note;
        }
    }
}

TEST_F(TerminalSessionTest, AChosenWindowWithoutATerminalEmulatorIsNotFound) {
    makeScript("bin/tool", "exit 0\n");
    // The setting demands a window, and neither TERMINAL nor the narrowed PATH offers an emulator.
    setenv("KORVANEL_SESSION", "window", 1);
    unsetenv("TERMINAL");
    setenv("PATH", (root_ + "/bin").c_str(), 1);
    HostCommand command;
    command.argv = {"tool"};
    command.folder = root_;
    EXPECT_EQ(runHostCommand(command, COUNTING_HOOKS), 2);
}

}  // namespace
