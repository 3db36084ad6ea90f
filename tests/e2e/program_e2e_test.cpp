// The whole program in a real terminal: the screen it draws, the keys and the
// mouse reports it reacts to, sessions, and how it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tmux_session.h"

using namespace std::chrono_literals;

namespace {

// ANSI colour numbers of the default colours: the cursor bar's background is
// brown (ANSI 3), the panels' blue (ANSI 4); tagged entries are yellow (ANSI 11).
constexpr int BAR_BACKGROUND = 3;
constexpr int TAGGED_FOREGROUND = 11;
const char TAG_MARK[] = "\u2190";  // the glyph of the tag byte 0x1B
const char PAUSE_TEXT[] = "Press any key to continue . . .";

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Listed directories first, then files: SUB on row 3, then alpha, beta, gamma.
        std::filesystem::create_directories(t.driveFolder() + "/sub");
        for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"})
            std::ofstream(t.driveFolder() + "/" + name) << name;
    }

    // Waits for the frame and both panels after the banner.
    bool waitForPanels() {
        return t.waitUntil([&] {
            std::vector<std::string> rows = t.rows();
            return rows.size() >= 25 && rows[24].rfind("[C:\\]", 0) == 0 &&
                   rows[6].find("gamma") != std::string::npos &&
                   rows[6].find("gamma", rows[6].find("gamma") + 1) != std::string::npos;
        });
    }

    bool startAndWait() { return t.startProgram() && waitForPanels(); }

    // The list row of the cursor bar in a panel (0 left, 1 right), or -1.
    int barRow(int side) {
        std::vector<std::vector<ScreenCell>> cells = t.cells();
        int col = side == 0 ? 1 : 41;
        for (int row = 3; row <= 21 && row < int(cells.size()); ++row)
            if (int(cells[row].size()) > col && cells[row][col].background == BAR_BACKGROUND)
                return row;
        return -1;
    }

    bool waitForBar(int side, int row) {
        return t.waitUntil([&] { return barRow(side) == row; });
    }

    bool tagged(int row, int side = 0) {
        std::vector<std::vector<ScreenCell>> cells = t.cells();
        int mark = side == 0 ? 38 : 78;
        return int(cells.size()) > row && int(cells[row].size()) > mark &&
               cells[row][mark].glyph == TAG_MARK &&
               cells[row][mark - 36].foreground == TAGGED_FOREGROUND;
    }

    bool waitForTags(const std::vector<bool>& rowsThreeToSix) {
        return t.waitUntil([&] {
            for (int i = 0; i < 4; ++i)
                if (tagged(3 + i) != rowsThreeToSix[size_t(i)]) return false;
            return true;
        });
    }

    TmuxSession t;
};

TEST_F(ProgramTest, FrameAndBothPanelsAfterTheBanner) {
    ASSERT_TRUE(startAndWait()) << t.screen();
    std::vector<std::string> rows = t.rows();
    EXPECT_EQ(rows[0].rfind(" Help  Update  Size  Find  Copy  Move  MkDir  Erase  Comp", 0), 0u)
        << rows[0];
    std::vector<std::vector<ScreenCell>> cells = t.cells();
    EXPECT_EQ(cells[1][0].glyph, "\u2554");
    EXPECT_EQ(cells[1][39].glyph, "\u2557");
    EXPECT_EQ(cells[1][40].glyph, "\u2554");
    EXPECT_EQ(cells[22][79].glyph, "\u255d");
    EXPECT_EQ(cells[5][1].background, 4);  // the panel's blue
    for (int row : {3, 4, 5, 6}) {
        const char* name = row == 3 ? "SUB" : row == 4 ? "alpha" : row == 5 ? "beta" : "gamma";
        size_t left = rows[size_t(row)].find(name);
        ASSERT_NE(left, std::string::npos) << row;
        EXPECT_NE(rows[size_t(row)].find(name, left + 1), std::string::npos) << row;
    }
    EXPECT_EQ(barRow(0), 3);
    EXPECT_EQ(barRow(1), -1);
    // The text cursor stands after the prompt.
    EXPECT_TRUE(t.waitUntil([&] { return t.paneFormat("#{cursor_y} #{cursor_x}") == "24 5"; }))
        << t.paneFormat("#{cursor_y} #{cursor_x}");
}

TEST_F(ProgramTest, CursorBarFollowsArrowKeys) {
    ASSERT_TRUE(startAndWait()) << t.screen();
    t.sendKeys({"Down", "Down"});
    EXPECT_TRUE(waitForBar(0, 5)) << t.screen();
    t.sendKeys({"Up"});
    EXPECT_TRUE(waitForBar(0, 4)) << t.screen();
}

// The terminal's own Home, End, Page Up and Page Down keys reach the bar.
TEST_F(ProgramTest, CursorBarGoesToTheEndsWithHomeEndAndThePageKeys) {
    ASSERT_TRUE(startAndWait()) << t.screen();
    t.sendKeys({"End"});
    EXPECT_TRUE(waitForBar(0, 6)) << t.screen();
    t.sendKeys({"Home"});
    EXPECT_TRUE(waitForBar(0, 3)) << t.screen();
    t.sendKeys({"NPage"});
    EXPECT_TRUE(waitForBar(0, 6)) << t.screen();
    t.sendKeys({"PPage"});
    EXPECT_TRUE(waitForBar(0, 3)) << t.screen();
}

TEST_F(ProgramTest, CursorBarFollowsTheHoveringPointerIntoEitherPanel) {
    ASSERT_TRUE(startAndWait()) << t.screen();
    t.sendMouse(35, 5, 10);  // motion without a button
    EXPECT_TRUE(waitForBar(0, 5)) << t.screen();
    t.sendMouse(35, 4, 50);
    EXPECT_TRUE(waitForBar(1, 4)) << t.screen();
    EXPECT_EQ(barRow(0), -1);
}

TEST_F(ProgramTest, TabSwitchesPanelsAndBack) {
    ASSERT_TRUE(startAndWait()) << t.screen();
    t.sendKeys({"Down", "Tab"});
    EXPECT_TRUE(waitForBar(1, 4)) << t.screen();
    EXPECT_EQ(barRow(0), -1);
    t.sendKeys({"Tab"});
    EXPECT_TRUE(waitForBar(0, 4)) << t.screen();
}

TEST_F(ProgramTest, RightClickTagsAndUntagsTheEntry) {
    ASSERT_TRUE(startAndWait()) << t.screen();
    t.sendMouse(2, 5, 6);
    t.sendMouse(2, 5, 6, true);
    EXPECT_TRUE(waitForTags({false, false, true, false})) << t.screen();
    t.sendMouse(2, 5, 6);
    t.sendMouse(2, 5, 6, true);
    EXPECT_TRUE(waitForTags({false, false, false, false})) << t.screen();
}

TEST_F(ProgramTest, KeypadPlusAndMinusAndTheirSecondKeysTagAndUntagAllFiles) {
    ASSERT_TRUE(startAndWait()) << t.screen();
    // tmux sends the keypad keys as keypad keys while the program's
    // application keypad mode is on.
    t.sendKeys({"KP+"});
    EXPECT_TRUE(waitForTags({false, true, true, true})) << t.screen();
    t.sendKeys({"KP-"});
    EXPECT_TRUE(waitForTags({false, false, false, false})) << t.screen();
    t.sendKeys({"M-="});
    EXPECT_TRUE(waitForTags({false, true, true, true})) << t.screen();
    t.sendKeys({"M--"});
    EXPECT_TRUE(waitForTags({false, false, false, false})) << t.screen();
}

TEST_F(ProgramTest, TypedTextInCp437AndALoneEscClearingIt) {
    ASSERT_TRUE(startAndWait()) << t.screen();
    auto commandLine = [&] { return trimmedRight(t.rows().at(24)); };
    // The euro sign has no place in code page 437 and is ignored.
    t.typeText("a\u00e9\u20acb");
    ASSERT_TRUE(t.waitUntil([&] { return commandLine() == "[C:\\]a\u00e9b"; })) << commandLine();
    t.sendKeys({"Escape"});
    EXPECT_TRUE(t.waitUntil([&] { return commandLine() == "[C:\\]"; })) << commandLine();
    // The text and the cursor may reach the terminal in two frames.
    EXPECT_TRUE(t.waitUntil([&] { return t.paneFormat("#{cursor_x}") == "5"; }))
        << t.paneFormat("#{cursor_x}");
}

TEST_F(ProgramTest, ExitLeavesTheLastScreenAndAWorkingShell) {
    ASSERT_TRUE(t.startShell() && t.waitForText("$"));
    t.typeText(shellWord(KORVANEL_BINARY));
    t.sendKeys({"Enter"});
    ASSERT_TRUE(waitForPanels()) << t.screen();
    t.sendKeys({"Down"});
    ASSERT_TRUE(waitForBar(0, 4));
    t.typeText("exit");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(
        t.waitUntil([&] { return t.paneFormat("#{mouse_any_flag}#{keypad_flag}") == "00"; }));
    // The shell's prompt comes on the line below the grid.
    ASSERT_TRUE(t.waitUntil([&] { return trimmedRight(t.rows().back()) == "$"; })) << t.screen();
    t.typeText("echo status=$?");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitForText("status=0")) << t.screen();
    // The last screen stays as it was, moved up by the lines the shell has
    // written below it since.
    std::vector<std::string> rows = t.rows();
    size_t commandLine = 0;
    while (commandLine < rows.size() && rows[commandLine].rfind("[C:\\]exit", 0) != 0)
        ++commandLine;
    ASSERT_LT(commandLine, rows.size()) << t.screen();
    ASSERT_GE(commandLine, 21u) << t.screen();
    // Grid row r is now on screen row commandLine - (24 - r).
    EXPECT_EQ(rows[commandLine - 2].rfind("\u255a", 0), 0u) << rows[commandLine - 2];
    EXPECT_NE(rows[commandLine - 20].find("alpha"), std::string::npos) << rows[commandLine - 20];
    EXPECT_NE(rows[commandLine - 21].find("SUB"), std::string::npos) << rows[commandLine - 21];
    EXPECT_EQ(trimmedRight(rows[commandLine + 1]), "$ echo status=$?");
}

TEST_F(ProgramTest, TooManyArgumentsAreReportedAfterTheTerminalIsRestored) {
    ASSERT_TRUE(t.startShell() && t.waitForText("$"));
    t.typeText(shellWord(KORVANEL_BINARY) + " one two; echo status=$?");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitForText("status=0", 10s)) << t.screen();
    EXPECT_NE(t.screen().find("program started incorrectly - too many arguments\nstatus=0"),
              std::string::npos)
        << t.screen();
    EXPECT_EQ(t.paneFormat("#{mouse_any_flag}#{keypad_flag}"), "00");
}

TEST_F(ProgramTest, TooManyArgumentsThatCannotBeWrittenEndWithAFailure) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
    ASSERT_TRUE(t.startShell() && t.waitForText("$"));
    t.typeText(shellWord(KORVANEL_BINARY) + " one two >/dev/full; echo status=$?");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitForText("status=1", 10s)) << t.screen();
    EXPECT_EQ(t.paneFormat("#{mouse_any_flag}#{keypad_flag}"), "00");
}

TEST_F(ProgramTest, CommandRunsInANewTmuxWindowWithOurEnvironmentAndPausesThere) {
    ASSERT_TRUE(startAndWait()) << t.screen();
    // TMPDIR is set for the program only, not in the tmux server.
    t.typeText("echo session sees $TMPDIR");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitUntil([&] { return t.paneFormat("#{session_windows}") == "2"; }))
        << t.screen();
    ASSERT_TRUE(t.waitForText(PAUSE_TEXT)) << t.screen();
    EXPECT_NE(t.screen().find("session sees " + t.folder() + "/tmp"), std::string::npos)
        << t.screen();
    // The session's window runs in the drive's folder.
    EXPECT_EQ(t.paneFormat("#{pane_current_path}"), t.driveFolder());
    t.sendKeys({"x"});
    ASSERT_TRUE(t.waitUntil([&] { return t.paneFormat("#{session_windows}") == "1"; }));
    EXPECT_TRUE(waitForPanels()) << t.screen();
    // The file that carried the environment is gone.
    EXPECT_TRUE(std::filesystem::is_empty(t.folder() + "/tmp"));
}

TEST_F(ProgramTest, AltFunctionKeysAndTheRightButtonOnTheMenuBarRunUserCommands) {
    std::string config = t.folder() + "/test.ini";
    std::ofstream(config) << "af01: echo first user command for %s & pause\n"
                          << "af12: echo last user command for %s & pause\n";
    ASSERT_TRUE(t.startProgram(80, 25, {config}) && waitForPanels()) << t.screen();
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string shows;
    };
    const Case cases[] = {
        {"Alt+F1", [&] { t.sendKeys({"M-F1"}); }, "first user command for sub"},
        {"Alt+F12", [&] { t.sendKeys({"M-F12"}); }, "last user command for sub"},
        {"right button under Help",
         [&] {
             // Press and release in one write: the press opens a new window, and a
             // release sent after it would reach that window's pause instead.
             t.sendBytes("\x1b[<2;3;1M\x1b[<2;3;1m");
         },
         "first user command for sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        ASSERT_TRUE(t.waitUntil([&] { return t.paneFormat("#{session_windows}") == "2"; }))
            << t.screen();
        EXPECT_TRUE(t.waitForText(c.shows)) << t.screen();
        ASSERT_TRUE(t.waitForText(PAUSE_TEXT)) << t.screen();
        t.sendKeys({"x"});
        ASSERT_TRUE(t.waitUntil([&] { return t.paneFormat("#{session_windows}") == "1"; }));
        ASSERT_TRUE(waitForPanels()) << t.screen();
    }
}

TEST_F(ProgramTest, HistoryKeysRecallTheCommandLineInEveryForm) {
    ASSERT_TRUE(startAndWait()) << t.screen();
    t.typeText("echo one");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitForText(PAUSE_TEXT)) << t.screen();
    t.sendKeys({"x"});
    ASSERT_TRUE(t.waitUntil([&] { return t.paneFormat("#{session_windows}") == "1"; }));
    ASSERT_TRUE(waitForPanels()) << t.screen();
    auto commandLine = [&] { return trimmedRight(t.rows().at(24)); };
    // Back and forward alternate, so each of them shows the one stored line.
    for (const char* key : {"C-Up", "C-Down", "M-Up", "M-Down", "C-p", "C-n"}) {
        SCOPED_TRACE(key);
        t.sendKeys({"Escape"});
        ASSERT_TRUE(t.waitUntil([&] { return commandLine() == "[C:\\]"; })) << commandLine();
        t.sendKeys({key});
        EXPECT_TRUE(t.waitUntil([&] { return commandLine() == "[C:\\]echo one"; }))
            << commandLine();
    }
}

TEST_F(ProgramTest, InlineSessionPutsTheScreenAsideAndBringsItBack) {
    t.setEnvironment("KORVANEL_SESSION=inline");
    ASSERT_TRUE(startAndWait()) << t.screen();
    t.sendKeys({"Down"});
    ASSERT_TRUE(waitForBar(0, 4));
    t.typeText("echo hello inline");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitForText(PAUSE_TEXT)) << t.screen();
    EXPECT_NE(t.screen().find("hello inline"), std::string::npos);
    EXPECT_EQ(t.paneFormat("#{mouse_any_flag}#{keypad_flag}"), "00");  // the program's terminal
    t.sendKeys({"x"});
    ASSERT_TRUE(waitForPanels()) << t.screen();
    EXPECT_TRUE(
        t.waitUntil([&] { return t.paneFormat("#{mouse_any_flag}#{keypad_flag}") == "11"; }));
    EXPECT_EQ(t.screen().find(PAUSE_TEXT), std::string::npos);
    // A command line redraws both panels, with the bar on the first entry.
    EXPECT_TRUE(waitForBar(0, 3)) << t.screen();
}

TEST_F(ProgramTest, ResizeBackToFullSizeRedrawsEverything) {
    ASSERT_TRUE(t.startProgram(60, 20));
    ASSERT_TRUE(t.waitForText("Please make the terminal at least 80 x 25", 10s)) << t.screen();
    // Keys typed meanwhile are held back, not lost.
    t.typeText("abc");
    EXPECT_TRUE(t.waitForText("Please make the terminal at least 80 x 25"));
    t.resize(80, 25);
    EXPECT_TRUE(waitForPanels()) << t.screen();
    EXPECT_EQ(barRow(0), 3);
    EXPECT_TRUE(t.waitUntil([&] { return trimmedRight(t.rows().at(24)) == "[C:\\]abc"; }))
        << t.screen();
}

}  // namespace
