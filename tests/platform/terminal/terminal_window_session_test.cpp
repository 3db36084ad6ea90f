// Sessions in a window of their own: each terminal emulator is told in its
// own way what to run, and a window that cannot start is an error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/terminal_session.h"
#include "tests/platform/terminal/terminal_session_support.h"

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

// Checks the command line built for each terminal emulator, then starts sessions with scripts
// posing as emulators. SetUp forces the window place and leaves PATH with only the test's bin
// folder, so a test decides which emulator is found by what it puts there or by TERMINAL. The
// scripts write their arguments to one note file, and waitForNote() waits until it has text.
// start() gives 0 once the window counts as started and an error number otherwise.
TEST(TerminalWindowCommand, EachEmulatorInItsOwnForm) {
    const Words program = {"/usr/bin/tool", "two words", "it's"};
    const std::string folder = "/home/a b";
    struct Case {
        const char* emulator;
        Words expected;
    };
    // The emulator's file name, not its directory, selects the form; a name without a form of its
    // own, such as my-term, gets -e and the program's words. The xterm, uxterm, sakura and my-term
    // commands carry no folder, so it has to reach those windows in another way.
    const Case cases[] = {
        {"/usr/bin/xterm", {"/usr/bin/xterm", "-e", "/usr/bin/tool", "two words", "it's"}},
        {"/usr/bin/uxterm", {"/usr/bin/uxterm", "-e", "/usr/bin/tool", "two words", "it's"}},
        {"/usr/bin/gnome-terminal",
         {"/usr/bin/gnome-terminal", "--working-directory=/home/a b", "--", "/usr/bin/tool",
          "two words", "it's"}},
        {"/usr/bin/konsole",
         {"/usr/bin/konsole", "--workdir", "/home/a b", "-e", "/usr/bin/tool", "two words",
          "it's"}},
        {"/usr/bin/xfce4-terminal",
         {"/usr/bin/xfce4-terminal", "--working-directory=/home/a b", "-x", "/usr/bin/tool",
          "two words", "it's"}},
        {"/usr/bin/kitty",
         {"/usr/bin/kitty", "--directory", "/home/a b", "/usr/bin/tool", "two words", "it's"}},
        {"/usr/bin/alacritty",
         {"/usr/bin/alacritty", "--working-directory", "/home/a b", "-e", "/usr/bin/tool",
          "two words", "it's"}},
        {"/usr/bin/foot",
         {"/usr/bin/foot", "--working-directory=/home/a b", "/usr/bin/tool", "two words",
          "it's"}},
        {"/opt/wezterm",
         {"/opt/wezterm", "start", "--cwd", "/home/a b", "--", "/usr/bin/tool", "two words",
          "it's"}},
        // These two take the command as one string and split it as a shell would.
        {"/usr/bin/sakura",
         {"/usr/bin/sakura", "-x", "'/usr/bin/tool' 'two words' 'it'\\''s'"}},
        {"/usr/bin/lxterminal",
         {"/usr/bin/lxterminal", "--working-directory=/home/a b", "-e",
          "'/usr/bin/tool' 'two words' 'it'\\''s'"}},
        {"/usr/bin/terminator",
         {"/usr/bin/terminator", "--working-directory=/home/a b", "-x", "/usr/bin/tool",
          "two words", "it's"}},
        {"/usr/local/bin/my-term", {"/usr/local/bin/my-term", "-e", "/usr/bin/tool", "two words",
                                    "it's"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emulator);
        EXPECT_EQ(terminalEmulatorCommand(c.emulator, folder, program), c.expected);
    }
}

class WindowSessionTest : public SessionFolderTest {
protected:
    void SetUp() override {
        SessionFolderTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Going on could leave
        // root_ empty and turn root_ + "/bin" into the machine's own /bin.
        if (HasFatalFailure()) return;
        fs::create_directories(root_ + "/bin");
        tool_ = makeScript("bin/tool", "exit 0\n");
        setenv("KORVANEL_SESSION", "window", 1);
        setenv("DISPLAY", ":99", 1);
        setenv("PATH", (root_ + "/bin").c_str(), 1);
        unsetenv("TMUX");
        unsetenv("TERMINAL");
    }

    // A stand-in emulator that notes its arguments, one a line, and then runs
    // the given body.
    std::string makeEmulator(const std::string& relative, const std::string& body) {
        // The note's full path is written into the script, and > empties the file at each start.
        // The body runs afterwards, so even an emulator that fails or stays open leaves its note.
        return makeScript(relative, "for a in \"$@\"; do echo \"[$a]\"; done > \"" + root_ +
                                        "/note\"\n" + body);
    }

    std::string note() { return fileText("note"); }

    bool waitForNote() {
        // 500 rounds of 10 milliseconds: the wait gives up after about 5 seconds.
        for (int i = 0; i < 500; ++i) {
            if (!note().empty()) return true;
            usleep(10000);
        }
        return false;
    }

    USHORT start() {
        HostCommand command;
        command.argv = {"tool", "a b"};
        command.folder = root_;
        return runHostCommand(command, InlineSessionHooks{[] {}, [] {}});
    }

    std::string tool_;
};

TEST_F(WindowSessionTest, DebiansChoiceIsKnownByWhatItStandsFor) {
    // x-terminal-emulator -> /etc/alternatives/... -> sakura, as links.
    makeEmulator("real/sakura", "exit 0\n");
    // Two links in a row, so following just the first would stop at the name alternative, which
    // says nothing about the options.
    fs::create_symlink(root_ + "/real/sakura", root_ + "/alternative");
    fs::create_symlink(root_ + "/alternative", root_ + "/bin/x-terminal-emulator");
    ASSERT_EQ(start(), 0);
    ASSERT_TRUE(waitForNote());
    // -x and one quoted string is the form of sakura; going by the name x-terminal-emulator would
    // not give it.
    EXPECT_EQ(note(), "[-x]\n['" + tool_ + "' 'a b']\n");
}

TEST_F(WindowSessionTest, TheChosenTerminalComesFirst) {
    makeEmulator("bin/x-terminal-emulator", "exit 0\n");
    std::string chosen = makeEmulator("elsewhere/foot", "exit 0\n");
    setenv("TERMINAL", chosen.c_str(), 1);
    ASSERT_EQ(start(), 0);
    ASSERT_TRUE(waitForNote());
    // The folder option belongs to foot, which shows that the emulator on the search path was
    // passed over.
    EXPECT_EQ(note(), "[--working-directory=" + root_ + "]\n[" + tool_ + "]\n[a b]\n");
}

TEST_F(WindowSessionTest, AWindowThatCannotStartIsAnError) {
    const std::string emulator = root_ + "/bin/x-terminal-emulator";
    enum class Made { Nothing, Script, MissingInterpreter };
    struct Case {
        const char* what;
        Made made;
        std::string body;  // of the emulator's script
        USHORT error;
    };
    // 31 means that the emulator ran and failed, by its exit code or by a signal; 2 means that
    // nothing could be run.
    const Case cases[] = {
        {"no emulator at all", Made::Nothing, "", 2},
        {"the emulator refuses its options", Made::Script,
         "echo 'unknown option -e' >&2; exit 1\n", 31},
        {"the emulator dies of a signal", Made::Script, "kill -KILL $$\n", 31},
        {"its interpreter is missing", Made::MissingInterpreter, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(emulator);
        if (c.made == Made::Script) makeEmulator("bin/x-terminal-emulator", c.body);
        if (c.made == Made::MissingInterpreter) {
            // A new file made this way is not executable, so the mode has to be set as well.
            std::ofstream(emulator) << "#!" << root_ << "/none\n";
            chmod(emulator.c_str(), 0755);
        }
        EXPECT_EQ(start(), c.error);
    }
}

TEST_F(WindowSessionTest, AWindowThatStaysOrHandsOverHasStarted) {
    struct Case {
        const char* what;
        std::string body;
    };
    // The open window waits on a pipe of the test's folder until released.
    const std::string fifo = root_ + "/window-open";
    // Opening a pipe for reading blocks until a writer opens it, which keeps the first script
    // alive as an open window would.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {"the window stays open", "read line < '" + fifo + "'\n"},
        {"a server opens the window and the launcher ends", "exit 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the second case would be satisfied by the first one's note.
        fs::remove(root_ + "/note");
        makeEmulator("bin/x-terminal-emulator", c.body);
        auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(start(), 0);
        // The file manager is held only for the short watch, not for the window.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
        EXPECT_TRUE(waitForNote());
    }
    // The window ends (without blocking when it never opened).
    int end = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // Opening for writing without blocking fails when nobody reads the pipe, so end is negative
    // then. The newline completes the script's read, and the script ends.
    if (end >= 0) {
        EXPECT_EQ(write(end, "x\n", 2), 2);
        close(end);
    }
}

}  // namespace
