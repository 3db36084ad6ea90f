// The real program in a real terminal (a private tmux server): the screen is
// live while commands work, keys typed meanwhile keep their order and timing,
// and the program ends when its terminal goes away.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tmux_session.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const char PAUSE_TEXT[] = "Press any key to continue . . .";

bool panelsShown(TmuxSession& t, const std::string& entry) {
    std::vector<std::string> rows = t.rows();
    return rows.size() >= 25 && rows[24].rfind("[C:\\", 0) == 0 &&
           t.screen().find(entry) != std::string::npos;
}

bool waitForPanels(TmuxSession& t, const std::string& entry) {
    return t.waitUntil([&] { return panelsShown(t, entry); }, 10s);
}

// Nanoseconds on a processor, all threads of the process together.
long long processorTime(int pid) {
    long long total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        long long onCpu = 0;
        std::ifstream(task.path() / "schedstat") >> onCpu;
        total += onCpu;
    }
    return total;
}

bool waitForProcessEnd(int pid, std::chrono::milliseconds deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        if (processEnded(pid)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return processEnded(pid);
}

TEST(LiveTerminalEndToEnd, TheWaitBoxesAreSeenWhileALargeFolderIsCopiedAndErased) {
    TmuxSession t;
    fs::create_directories(t.driveFolder() + "/big");
    fs::create_directories(t.driveFolder() + "/dest");
    constexpr int FILES = 40000;
    for (int i = 0; i < FILES; ++i)
        std::ofstream(t.driveFolder() + "/big/f" + std::to_string(i) + ".txt") << i;
    ASSERT_TRUE(t.startProgram()) << t.screen();
    ASSERT_TRUE(waitForPanels(t, "DEST")) << t.screen();
    // The right panel goes into DEST (row 4), the left one copies BIG (row 3) there.
    t.sendKeys({"Tab"});
    t.sendKeys({"Down"});
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitUntil([&] { return t.screen().find("C:\\DEST") != std::string::npos; }))
        << t.screen();
    t.sendKeys({"Tab"});
    ASSERT_TRUE(t.waitUntil([&] { return t.rows().at(24).rfind("[C:\\]", 0) == 0; }))
        << t.screen();
    t.sendKeys({"F5"});
    // The box stands while the files are copied, and is seen then.
    EXPECT_TRUE(t.waitForText("copying files from C:\\", 5s)) << t.screen();
    EXPECT_TRUE(t.waitForNoText("copying files from", 60s)) << t.screen();
    size_t copied = 0;
    for (const auto& e : fs::directory_iterator(t.driveFolder() + "/dest/big")) {
        (void)e;
        ++copied;
    }
    EXPECT_EQ(copied, size_t(FILES));

    // Erasing the copy: once the question is answered, the wait box replaces it.
    t.sendKeys({"Tab"});
    ASSERT_TRUE(t.waitUntil([&] { return t.rows().at(24).rfind("[C:\\DEST]", 0) == 0; }))
        << t.screen();
    t.sendKeys({"Down"});
    t.sendKeys({"F8"});
    ASSERT_TRUE(t.waitForText("you are about to erase data")) << t.screen();
    t.typeText("y");
    EXPECT_TRUE(t.waitForText("erasing files from", 5s)) << t.screen();
    EXPECT_EQ(t.screen().find("you are about to erase data"), std::string::npos) << t.screen();
    EXPECT_TRUE(t.waitForNoText("erasing files from", 60s)) << t.screen();
    EXPECT_FALSE(fs::exists(t.driveFolder() + "/dest/big"));
}

// Types "abc" on the command line, starts Options (F10) and presses Esc while
// its wait box stands (it stands a second), a third of a second before the
// test types its next key.
void escapeDuringTheOptionsBox(TmuxSession& t) {
    t.typeText("abc");
    ASSERT_TRUE(t.waitUntil([&] { return t.rows().at(24).rfind("[C:\\]abc", 0) == 0; }));
    t.sendKeys({"F10"});
    ASSERT_TRUE(t.waitForText("reading configuration file", 2s)) << t.screen();
    t.sendKeys({"Escape"});
    std::this_thread::sleep_for(330ms);
}

TEST(LiveTerminalEndToEnd, EscThenAKeyTypedDuringTheOptionsBoxAreEscAndThatKey) {
    TmuxSession t;
    std::string config = t.folder() + "/test.ini";
    std::ofstream(config) << "af02: touch af02-ran\n";
    std::ofstream(t.driveFolder() + "/first.txt") << "1";
    ASSERT_TRUE(t.startProgram(80, 25, {config})) << t.screen();
    ASSERT_TRUE(waitForPanels(t, "first")) << t.screen();
    // Made after the panels were read: only Update (F2) shows it.
    std::ofstream(t.driveFolder() + "/second.txt") << "2";
    ASSERT_NO_FATAL_FAILURE(escapeDuringTheOptionsBox(t));
    t.sendKeys({"F2"});
    // Both keys were typed while the box stood (it stands a second).
    EXPECT_NE(t.screen().find("reading configuration file"), std::string::npos)
        << "the box went before F2 was typed";

    EXPECT_TRUE(t.waitForText("second", 5s)) << t.screen();
    // Esc cleared the command line; no user command ran.
    EXPECT_TRUE(t.waitUntil([&] { return trimmedRight(t.rows().at(24)) == "[C:\\]"; }))
        << t.rows().at(24);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(t.paneFormat("#{session_windows}"), "1");
    EXPECT_FALSE(fs::exists(t.driveFolder() + "/af02-ran"));

    // Esc, then x: Esc clears the line, and x is typed on the cleared one.
    ASSERT_NO_FATAL_FAILURE(escapeDuringTheOptionsBox(t));
    t.typeText("x");
    EXPECT_NE(t.screen().find("reading configuration file"), std::string::npos)
        << "the box went before x was typed";
    EXPECT_TRUE(t.waitUntil([&] { return trimmedRight(t.rows().at(24)) == "[C:\\]x"; }))
        << t.rows().at(24);
}

// Button 1 pressed on the bottom frame line of the left panel (row 22).
const char PRESS_ON_BOTTOM_FRAME[] = "\x1b[<0;11;23M";
const char RELEASE_ON_BOTTOM_FRAME[] = "\x1b[<0;11;23m";

TEST(LiveTerminalEndToEnd, TheProgramEndsWhenItsTerminalGoesAway) {
    struct Case {
        const char* what;
        bool ownSession;  // started with setsid: no hang-up signal reaches it
        bool heldButton;  // button 1 held on a frame line, its release never reported
    };
    const Case cases[] = {
        {"started in the terminal's session", false, false},
        {"started with setsid", true, false},
        {"started with setsid, scrolling with a held button", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TmuxSession t;
        for (int i = 0; i < 40; ++i)
            std::ofstream(t.driveFolder() + "/f" + std::to_string(100 + i) + ".txt") << i;
        std::string pidFile = t.folder() + "/program.pid";
        std::string script = std::string(c.ownSession ? "exec setsid -w " : "exec ") +
                             "sh -c 'echo $$ > \"$1\"; cd \"$2\" && exec \"$3\"' sh \"$@\"";
        ASSERT_TRUE(t.start({"sh", "-c", script, "sh", pidFile, t.driveFolder(), KORVANEL_BINARY}))
            << t.screen();
        ASSERT_TRUE(waitForPanels(t, "f100")) << t.screen();
        int pid = 0;
        std::ifstream(pidFile) >> pid;
        ASSERT_GT(pid, 0);
        ASSERT_FALSE(processEnded(pid));
        if (c.heldButton) {
            t.sendBytes(PRESS_ON_BOTTOM_FRAME);
            ASSERT_TRUE(t.waitForText("f139")) << t.screen();
        }
        t.tmux({"kill-server"});
        EXPECT_TRUE(waitForProcessEnd(pid, 3s)) << "still running after its terminal went away";
        if (!processEnded(pid)) kill(pid, SIGKILL);
    }
}

TEST(LiveTerminalEndToEnd, AHeldButtonWhoseReleaseIsLostScrollsToTheEndAndThenCostsNothing) {
    TmuxSession t;
    constexpr int FILES = 120;
    for (int i = 0; i < FILES; ++i)
        std::ofstream(t.driveFolder() + "/f" + std::to_string(100 + i) + ".txt") << i;
    ASSERT_TRUE(t.startProgram()) << t.screen();
    ASSERT_TRUE(waitForPanels(t, "f100")) << t.screen();
    int pid = t.panePid();
    ASSERT_GT(pid, 0);

    t.sendBytes(PRESS_ON_BOTTOM_FRAME);
    // Every step is shown: the list scrolls to its last entry, one line a frame.
    ASSERT_TRUE(t.waitForText("f219", 20s)) << t.screen();
    EXPECT_EQ(t.rows().at(21).rfind("\u2551f219", 0), 0u) << t.rows().at(21);
    // At the end nothing changes, and the loop waits for the mouse.
    std::this_thread::sleep_for(200ms);
    long long before = processorTime(pid);
    std::this_thread::sleep_for(1s);
    long long used = processorTime(pid) - before;
    EXPECT_LT(used, 50'000'000) << "processor time over a second at the list's end (ns)";

    // Any report ends the loop; keys typed meanwhile come after it.
    t.typeText("abc");
    t.sendBytes(RELEASE_ON_BOTTOM_FRAME);
    EXPECT_TRUE(t.waitUntil([&] { return t.rows().at(24).rfind("[C:\\]abc", 0) == 0; }))
        << t.screen();
}

TEST(LiveTerminalEndToEnd, CtrlCAndCtrlBackslashAtTheInlinePauseAreKeysThatEndOnlyThePause) {
    for (const char* key : {"C-c", "C-\\"}) {
        SCOPED_TRACE(key);
        TmuxSession t;
        t.setEnvironment("KORVANEL_SESSION=inline");
        std::ofstream(t.driveFolder() + "/first.txt") << "1";
        ASSERT_TRUE(t.startProgram()) << t.screen();
        ASSERT_TRUE(waitForPanels(t, "first")) << t.screen();
        t.typeText("echo inline pause");
        t.sendKeys({"Enter"});
        ASSERT_TRUE(t.waitForText(PAUSE_TEXT)) << t.screen();
        t.sendKeys({key});
        EXPECT_TRUE(t.waitForNoText(PAUSE_TEXT)) << t.screen();
        EXPECT_TRUE(waitForPanels(t, "first")) << t.screen();
        EXPECT_EQ(t.paneFormat("#{pane_dead}"), "0");
        EXPECT_TRUE(
            t.waitUntil([&] { return t.paneFormat("#{mouse_any_flag}#{keypad_flag}") == "11"; }));
    }
}

}  // namespace
