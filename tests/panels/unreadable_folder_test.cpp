// A folder that may be entered but not read: the box, and the panel goes on
// showing the folder it showed before, which is the current one again.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "launch/sessions.h"
#include "panels/display.h"
#include "platform/os2.h"
#include "tests/support/fixture.h"

namespace {

const char REFUSED_MESSAGE[] = "error opening directory search = SYS0005";
constexpr unsigned MESSAGE_ROW = 11;

class UnreadableFolder : public KorvanelTest {
protected:
    void SetUp() override {
        KorvanelTest::SetUp();
        makeFile("c/korvanel.ini");
        makeDir("c/SUB");
        makeFile("c/SUB/inner.txt");
        for (int i = 0; i < 30; ++i) makeFile("c/F" + std::to_string(i) + ".TXT");
    }

    // The whole program, paused in its main loop whenever no key is queued.
    void start() {
        tb::onSleep([](ULONG milliseconds) {
            if (milliseconds == 10 && tb::pendingKeys() == 0) {
                KBDKEYINFO key{};
                KbdCharIn(&key, IO_NOWAIT, 0);
            }
        });
        runKorvanel({driveC() + "/korvanel.ini"});
        ASSERT_TRUE(tb::programRunning());
    }

    // Queues keys and lets the program take them.
    static void press(const std::function<void()>& keys) {
        keys();
        tb::resume();
        ASSERT_TRUE(tb::programRunning());
    }

    static bool boxShows(const char* message) {
        return tb::rowText(MESSAGE_ROW).find(message) != std::string::npos &&
               tb::cellsAttributes(MESSAGE_ROW, 20, 40) == tb::attributeRun(0x4F, 40);
    }
};

void pressDown(unsigned times) {
    for (unsigned i = 0; i < times; ++i) tb::pushExtendedKey(SCAN_DOWN);
}

// Each way into a folder that cannot be read, and Update of one that no longer
// can: after the box the screen is as it was, scroll position and tags too.
TEST_F(UnreadableFolder, TheBoxShowsAndThePanelStaysWhereItWas) {
    struct Case {
        const char* what;
        std::function<void()> before;  // keys that set the panel up
        std::function<void()> keys;    // keys that reach the folder
        unsigned refusedSearch;        // which search from then on is refused
        int16_t tags;                  // tagged before
        bool scrolled;
    };
    const Case cases[] = {
        {"Enter on SUB", [] {}, [] { tb::pushText("\r"); }, 1, 0, false},
        // The other panel is read again first: the second search is SUB's.
        {"CD SUB typed", [] {}, [] { tb::pushText("cd sub\r"); }, 2, 0, false},
        {"Update of a scrolled panel with a tag",
         [] {
             pressDown(24);  // the list scrolls
             tb::pushExtendedKey(SCAN_INSERT);
             tb::pushExtendedKey(SCAN_UP);
         },
         [] { tb::pushFunctionKey(2); }, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tb::stopProgram();
        tb::install();
        clearProgramState();
        start();
        press(c.before);
        const std::vector<std::string> screen = screenRows();
        const Panel& left = state.panels[LEFT_PANEL];
        const uint16_t topIndex = left.topIndex;
        const int16_t tagged = left.taggedCount;
        ASSERT_EQ(tagged, c.tags);
        ASSERT_EQ(topIndex > 0, c.scrolled);
        const uint16_t cursorRow = state.cursorRow;

        tb::injectFault("DosFindFirst", c.refusedSearch, ERROR_ACCESS_DENIED);
        press(c.keys);
        EXPECT_TRUE(boxShows(REFUSED_MESSAGE)) << tb::rowText(MESSAGE_ROW);
        press([] { tb::pushKey('x'); });

        EXPECT_EQ(tb::exitCode(), std::nullopt);
        EXPECT_EQ(screenRows(), screen);
        EXPECT_STREQ(left.path, "C:\\");
        EXPECT_EQ(currentDirectory(), "");
        EXPECT_EQ(left.topIndex, topIndex);
        EXPECT_EQ(left.taggedCount, tagged);
        EXPECT_EQ(state.cursorRow, cursorRow);

        // The program goes on: the next key moves the bar, and Update now reads the folder.
        press([] { tb::pushExtendedKey(SCAN_DOWN); });
        EXPECT_EQ(state.cursorRow, cursorRow + 1);
        makeFile("c/LATE.TXT");
        press([] { tb::pushFunctionKey(2); });
        EXPECT_EQ(left.entryCount, 33);  // SUB, korvanel.ini, 30 files and LATE.TXT
        ::unlink((driveC() + "/LATE.TXT").c_str());
    }
}

// A folder the panel has not shown yet has nothing to go back to: at start it
// shows as an empty folder, and Update reads it once it can be read.
TEST_F(UnreadableFolder, AtStartTheFolderShowsAsEmpty) {
    tb::injectFault("DosFindFirst", 1, ERROR_ACCESS_DENIED);  // the right panel
    tb::injectFault("DosFindFirst", 2, ERROR_ACCESS_DENIED);  // the left one
    start();
    for (int box = 0; box < 2; ++box) {
        EXPECT_TRUE(boxShows(REFUSED_MESSAGE)) << box;
        press([] { tb::pushKey('x'); });
    }
    EXPECT_EQ(tb::exitCode(), std::nullopt);
    for (PanelSide side : {LEFT_PANEL, RIGHT_PANEL}) {
        EXPECT_EQ(state.panels[side].entryCount, 0);
        EXPECT_STREQ(state.panels[side].path, "C:\\");
    }
    const std::string emptyLine = std::string("\xE2\x95\x91") + std::string(12, ' ') + "\xE2\x94\x82";
    EXPECT_EQ(tb::rowText(3).substr(0, emptyLine.size()), emptyLine);
    EXPECT_NE(tb::rowText(22).find("0 files use 0 bytes"), std::string::npos) << tb::rowText(22);

    press([] { tb::pushFunctionKey(2); });
    EXPECT_EQ(state.panels[LEFT_PANEL].entryCount, 32);
}

// The same with the host's own permission, for a user who is not root: the
// folder is entered (mode 0311) but its listing is refused.
TEST_F(UnreadableFolder, AFolderTheUserMayNotReadIsReportedAndLeftAgain) {
    ::chmod(root().c_str(), 0755);
    ::chmod(driveC().c_str(), 0755);
    ::chmod((driveC() + "/SUB").c_str(), 0311);
    drawScreenFrame();
    refreshPanels();
    const std::vector<std::string> screen = screenRows();

    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        tb::pushKey('x');  // dismisses the box
        int exit = exitCodeOf([] { openEntry(3, 1); });  // SUB, under the bar
        if (exit != -1) _exit(1);
        if (std::string(state.messageBuffer) != REFUSED_MESSAGE) _exit(2);
        if (std::string(state.panels[LEFT_PANEL].path) != "C:\\") _exit(3);
        char directory[80];
        USHORT length = sizeof directory;
        if (DosQCurDir(0, directory, &length) != NO_ERROR || directory[0] != '\0') _exit(4);
        if (screenRows() != screen) _exit(5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
