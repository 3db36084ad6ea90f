// --help, --version and unknown options on the real program: answered on the
// standard streams, with the right exit codes, and without the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The tests that share the fixture start the built binary through runWithoutTerminal, which
// collects its exit code and both output streams in a Finished for them to compare. The fixture
// gives each test a fresh temporary folder and builds the program's whole environment around it,
// so no configuration of the person running the tests can change a result. The last test goes
// through a shell in tmux instead, because only there can the terminal's modes be looked at
// afterwards.
struct Finished {
    int status = -1;  // the exit code, or -1 when the program did not end by itself
    std::string out;
    std::string err;
};

// Where a standard stream of the program goes.
enum class Sink { Pipe, FullDevice };

// Runs the program in a session of its own (so it has no controlling
// terminal: had it tried to set one up, it would end with "no terminal to run
// in"), with its input from /dev/null and these settings only; kills it after
// ten seconds. Its output and errors are read from pipes, or go to /dev/full,
// where every write fails.
Finished runWithoutTerminal(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& settings,
                            Sink output = Sink::Pipe, Sink errors = Sink::Pipe) {
    Finished result;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output == Sink::Pipe)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    if (errors == Sink::Pipe)
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/full", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<std::string> argv = {KORVANEL_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args = execWords(argv), environment = execWords(settings);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    close(err[1]);
    if (spawned == 0) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        std::string* texts[2] = {&result.out, &result.err};
        int open = 2;
        while (open > 0 && std::chrono::steady_clock::now() < deadline) {
            if (poll(fds, 2, 100) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char buffer[4096];
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    texts[i]->append(buffer, size_t(n));
                } else {
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        if (open > 0) kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        if (open == 0 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    }
    close(out[0]);
    close(err[0]);
    return result;
}

class ArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korvanel-args-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so pattern is copied to folder only
        // after the call.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
        settings = {"HOME=" + folder + "/home", "XDG_CONFIG_HOME=" + folder + "/config",
                    "TERM=xterm", "PATH=/usr/bin:/bin"};
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string folder;
    std::vector<std::string> settings;
};

TEST_F(ArgumentsTest, HelpPrintsTheUsageOnStandardOutputAndEndsWithZero) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"my.ini", "--help"}}) {
        Finished run = runWithoutTerminal(arguments, settings);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("Usage: korvanel [CONFIGURATION-FILE]\n", 0), 0u) << run.out;
        for (const std::string& part :
             {std::string("KORVANEL_DRIVES"), std::string("KORVANEL_SESSION"),
              std::string("F10 Options"), std::string("Alt+F1 ... Alt+F12"),
              "your own             " + folder + "/config/korvanel/korvanel.ini\n",
              std::string("beside the program   ") +
                  fs::path(KORVANEL_BINARY).parent_path().string() + "/korvanel.ini\n",
              std::string("installed with it    "), std::string("korvanel(1)")})
            EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
        // Nothing for a terminal: no escape sequence, and no line wider than
        // the screen but those that name a place, whose length is the path's.
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
        const std::string places[] = {folder, fs::path(KORVANEL_BINARY).parent_path().parent_path()};
        size_t start = 0;
        for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = run.out.substr(start, end - start);
            bool namesPlace = false;
            for (const std::string& place : places)
                namesPlace = namesPlace || line.find(place) != std::string::npos;
            if (!namesPlace) {
                EXPECT_LE(line.size(), 79u) << line;
            }
        }
    }
}

TEST_F(ArgumentsTest, HelpNamesTheFileInUse) {
    fs::create_directories(folder + "/config/korvanel");
    std::string own = folder + "/config/korvanel/korvanel.ini";
    // The file does not exist yet, so this run proves that the line checked below comes from
    // creating it. An empty file is enough.
    Finished before = runWithoutTerminal({"--help"}, settings);
    EXPECT_EQ(before.out.find("In use now: " + own), std::string::npos) << before.out;
    { FILE* f = std::fopen(own.c_str(), "w"); ASSERT_TRUE(f); std::fclose(f); }
    Finished after = runWithoutTerminal({"--help"}, settings);
    EXPECT_NE(after.out.find("In use now: " + own + "\n"), std::string::npos) << after.out;
}

TEST_F(ArgumentsTest, VersionPrintsTheVersionAndEndsWithZero) {
    Finished run = runWithoutTerminal({"--version"}, settings);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "korvanel " KORVANEL_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ArgumentsTest, AnyOtherDoubleDashArgumentIsRefusedWithOneLineAndCodeTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string shown;  // the option as the message shows it
    };
    // Longer and shortened spellings are refused alike, and so is a bare "--". The last case has
    // 202 characters and is shown cut to 64: the two dashes and 62 x's.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--"}, "--"},
        {{"--helpme"}, "--helpme"},
        {{"my.ini", "--vers"}, "--vers"},
        {{"--\x1b[31mred"}, "--?[31mred"},  // control characters never reach the terminal
        {{"--" + std::string(200, 'x')}, "--" + std::string(62, 'x')},
    };
    for (const Case& c : cases) {
        Finished run = runWithoutTerminal(c.arguments, settings);
        EXPECT_EQ(run.status, 2) << c.shown;
        EXPECT_EQ(run.out, "");
        // Comparing the whole text also proves that nothing else is printed, such as the usage.
        EXPECT_EQ(run.err,
                  "korvanel: unknown option " + c.shown + " (korvanel --help shows the usage)\n");
    }
}

TEST_F(ArgumentsTest, AnAnswerThatCannotBeWrittenEndsWithAFailure) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
    const std::string lost = "korvanel: the answer could not be written\n";
    struct Case {
        std::vector<std::string> arguments;
        Sink output, errors;
        int status;
        std::string err;  // what standard error shows, when it is a pipe
    };
    const Case cases[] = {
        {{"--help"}, Sink::FullDevice, Sink::Pipe, 1, lost},
        {{"--version"}, Sink::FullDevice, Sink::Pipe, 1, lost},
        {{"--help"}, Sink::FullDevice, Sink::FullDevice, 1, ""},
        {{"--version"}, Sink::FullDevice, Sink::FullDevice, 1, ""},
        // A refusal is a failure already, written or not.
        {{"--bogus"}, Sink::Pipe, Sink::FullDevice, 2, ""},
    };
    for (const Case& c : cases) {
        Finished run = runWithoutTerminal(c.arguments, settings, c.output, c.errors);
        EXPECT_EQ(run.status, c.status) << c.arguments[0] << "\n" << run.err;
        EXPECT_EQ(run.err, c.err) << c.arguments[0];
        EXPECT_EQ(run.out, "") << c.arguments[0];
    }
}

TEST_F(ArgumentsTest, AnArgumentWithoutDoubleDashStillStartsTheProgram) {
    // Without a terminal the start stops where the terminal is set up: the
    // argument was not taken for an option.
    Finished run = runWithoutTerminal({"-h"}, settings);
    // Code 1, not the 2 of a refused option, tells the two endings apart.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "korvanel: no terminal to run in\n");
}

TEST(ArgumentsInTmuxTest, VersionLeavesTheTerminalAsItWas) {
    TmuxSession t;
    ASSERT_TRUE(t.startShell() && t.waitForText("$"));
    t.typeText(shellWord(KORVANEL_BINARY) + " --version; echo status=$?");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitForText("status=0")) << t.screen();
    EXPECT_NE(t.screen().find("korvanel " KORVANEL_VERSION "\nstatus=0"), std::string::npos)
        << t.screen();
    EXPECT_EQ(t.paneFormat("#{mouse_any_flag}#{keypad_flag}#{cursor_flag}"), "001");
}

}  // namespace
