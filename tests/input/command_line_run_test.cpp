// Enter: opening the entry under the bar, or running the typed line: the
// built-in commands (drive change, EXIT, CD) and lines for the command
// interpreter.
#include <string>
#include <vector>

#include "platform/host/hostfs.h"
#include "tests/support/keyboard_support.h"

namespace {

using namespace keytest;

// Drives Enter through simulated keys and compares what it leaves behind: the screen, the history,
// the active panel and the sessions recorded for the command interpreter. A test makes its host
// files first, then draws the panels with showPanels(), because the listing is read there, and
// then types. The column of the text cursor picks the outcome: right after the prompt, Enter opens
// the entry under the bar; further right, it runs the line on row 24. Loops over cases call
// tb::install() before each one, and those that look at history slot 1 clear the history too.
class RunLineTest : public KeyboardTest {
protected:
    static uint16_t enter() { return press('\r', SCAN_ENTER); }
    static uint16_t run(const std::string& line) {
        type(line);
        return enter();
    }
    // The screen as the redraw after a command leaves it: empty text area,
    // text cursor after the prompt of the active panel's path.
    static void expectRedrawnWithPath(const std::string& path) {
        EXPECT_STREQ(activePanel().path, path.c_str());
        // The row is 80 columns: the path and its two brackets, then blanks. For "C:\" that is 5 +
        // 75, and the text cursor stands in column 5, counted from 0.
        EXPECT_EQ(row(24), "[" + path + "]" + std::string(78 - path.size(), ' '));
        EXPECT_EQ(cursorRow(), 24);
        EXPECT_EQ(cursorColumn(), path.size() + 2);
        EXPECT_EQ(state.cursorRow, FIRST_LIST_ROW);
    }
    // Runs one key on the program's thread, so that a message box can wait.
    static void pressOnProgramThread(UCHAR chChar, UCHAR chScan) {
        // The key must be queued before the program starts, as pollKeyboard() returns at once when
        // none is pending.
        tb::pushKey(chChar, chScan);
        tb::startProgram([] { pollKeyboard(); });
    }
    static std::string messageRow() { return row(11); }
};

TEST_F(RunLineTest, EnterRightAfterThePromptOpensTheEntryWhateverTextFollows) {
    makeFile("c/sub/inner.txt");
    showPanels();
    type("xyz");
    // Three steps left over "xyz" bring the text cursor from column 8 back to column 5, right
    // after "[C:\]". One step fewer and Enter would run the line.
    for (int i = 0; i < 3; ++i) press(GREY, SCAN_LEFT);
    EXPECT_EQ(enter(), 0);
    EXPECT_STREQ(state.panels[LEFT_PANEL].path, "C:\\SUB");
    EXPECT_GE(indexOf(LEFT_PANEL, "inner.txt"), 0);
    EXPECT_EQ(state.history.historyIndex, 0) << "opening an entry stores nothing";
    EXPECT_TRUE(tb::sessions().empty());
    EXPECT_EQ(row(24), "[C:\\SUB]xyz" + std::string(69, ' ')) << "the typed text stays";
}

TEST_F(RunLineTest, ExitInAnyCaseEndsTheProgramWithCodeZeroAndRedrawsNothing) {
    for (const std::string line : {"exit", "EXIT", "Exit now", "eXiT  x"}) {
        SCOPED_TRACE(line);
        tb::install();
        // Without a cleared history this case's line would not land in slot 1, where the check
        // below looks for it.
        state.history = CommandHistory{};
        showPanels();
        type(line);
        // Taken before Enter, so that the comparison afterwards shows that the exit left the
        // command row alone.
        std::string typed = row(24);
        EXPECT_EQ(exitCodeOf([] { enter(); }), 0);
        // The optional tells an exit with code 0 from a program that has not ended.
        EXPECT_EQ(tb::exitCode(), std::optional<USHORT>(0));
        EXPECT_EQ(row(24), typed);
        EXPECT_EQ(std::string(state.history.historySlots[1]), line);
        EXPECT_TRUE(tb::sessions().empty());
    }
}

TEST_F(RunLineTest, TheRunningProgramGoesOnAfterALineAndEndsOnExit) {
    makeFile("settings.ini");
    makeFile("c/readme.txt");
    runKorvanel({root() + "/settings.ini"});
    ASSERT_TRUE(tb::programRunning());
    ASSERT_EQ(row(24), "[C:\\]" + std::string(75, ' '));
    tb::pushText("Echo Readme.txt\r");
    // The program takes the queued keys up to the carriage return, runs the line and waits for
    // keys again, so it still counts as running.
    tb::resume();
    ASSERT_TRUE(tb::programRunning());
    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmInputs, "/C Echo Readme.txt & pause");
    EXPECT_EQ(row(24), "[C:\\]" + std::string(75, ' '));
    tb::pushText("EXIT now\r");
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    EXPECT_EQ(tb::exitCode(), std::optional<USHORT>(0));
    EXPECT_EQ(row(24), "[C:\\]EXIT now" + std::string(67, ' ')) << "the last screen stays";
}

TEST_F(RunLineTest, OtherLinesRunInTheirOwnLetterCaseWithAPauseAfter) {
    makeFile("c/Readme.TXT");
    struct Case {
        std::string typed;
        std::string command;  // what the command interpreter runs
    };
    // Several lines are near misses of the built-in commands: EXIT needs a blank or the end of the
    // line after it, CD alone or before a slash is no directory change, and "c:x" has no blank
    // after the colon.
    const Case cases[] = {
        {"ls -l Readme.TXT", "ls -l Readme.TXT"},
        {"EXITS", "EXITS"},
        {"exit.", "exit."},
        {"cd", "cd"},
        {"CD/", "CD/"},
        {"c:x", "c:x"},
        {"echo two  blanks\xB0  ", "echo two  blanks"},  // trailing non-graphic characters go
        // ... but a letter of code page 437 that ends a name stays: é, É, ß
        {"echo caf\x82 CAF\x90 stra\xE1  ", "echo caf\x82 CAF\x90 stra\xE1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tb::install();
        state.history = CommandHistory{};
        showPanels();
        EXPECT_EQ(run(c.typed), 0);
        ASSERT_EQ(tb::sessions().size(), 1u);
        const tb::RecordedSession& session = tb::sessions()[0];
        EXPECT_EQ(session.pgmName, "cmd.exe");
        EXPECT_EQ(session.pgmInputs, "/C " + c.command + " & pause");
        EXPECT_EQ(session.folder, driveC());
        EXPECT_TRUE(session.command.pauseAfter);
        // The stored line keeps its letter case and inner blanks but has lost the trailing
        // characters, just like the one that is run.
        EXPECT_EQ(std::string(state.history.historySlots[1]), c.command) << "stored as typed";
        expectRedrawnWithPath("C:\\");
    }
}

TEST_F(RunLineTest, AnEmptyLineIsStoredAndRunsOnlyThePause) {
    showPanels();
    // Moves the text cursor off the column after the prompt; otherwise Enter would open the entry
    // under the bar instead of running the empty line.
    press(GREY, SCAN_RIGHT);
    EXPECT_EQ(enter(), 0);
    ASSERT_EQ(tb::sessions().size(), 1u);
    // The two blanks are those on either side of the empty command.
    EXPECT_EQ(tb::sessions()[0].pgmInputs, "/C  & pause");
    EXPECT_EQ(state.history.historyIndex, 1);
    EXPECT_STREQ(state.history.historySlots[1], "");
}

TEST_F(RunLineTest, TheWholeTextAreaReachesTheCommandInterpreter) {
    showPanels();
    // Seventy-five characters up to column 79, as Type or a recall can leave them.
    std::string text;
    for (int i = 0; i < 75; ++i) text += char('a' + i % 26);
    // Written straight to the screen from column 5 to 79, so the command has to be read back from
    // there and not from the keys pressed.
    VioWrtCharStr(text.c_str(), USHORT(text.size()), 24, 5, 0);
    // Column 6 is one past the column where Enter opens an entry. Text on both sides of the cursor
    // must still reach the command.
    VioSetCurPos(24, 6, 0);
    enter();
    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmInputs, "/C " + text + " & pause");
    EXPECT_EQ(std::string(state.history.historySlots[1]), text);
}

TEST_F(RunLineTest, CdFormsChangeTheActivePanelsDirectory) {
    makeFile("c/top.txt");
    makeFile("c/sub/deeper/deep.txt");
    makeFile("c/other/other.txt");
    struct Case {
        std::string typed;
        std::string path;
        std::string folder;  // the host folder, below the drive's
        std::string shown;   // a name the new listing holds
    };
    // Relative forms start from C:\SUB, so "cd deeper" ends in C:\SUB\DEEPER, while a leading
    // backslash starts from the root. Before ".." or a backslash the blank may be left out.
    const Case cases[] = {
        {"cd ..", "C:\\", "", "top.txt"},
        {"Cd..", "C:\\", "", "top.txt"},
        {"CD \\", "C:\\", "", "top.txt"},
        {"cd\\", "C:\\", "", "top.txt"},
        {"cd deeper", "C:\\SUB\\DEEPER", "/sub/deeper", "deep.txt"},
        {"cd DeePer", "C:\\SUB\\DEEPER", "/sub/deeper", "deep.txt"},
        {"cd \\other", "C:\\OTHER", "/other", "other.txt"},
        {"CD\\OTHER", "C:\\OTHER", "/other", "other.txt"},
        {"cd ..\\other", "C:\\OTHER", "/other", "other.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tb::install();
        // The second argument is the starting folder, which puts both panels in C:\SUB before the
        // command.
        configureDrives("C=" + driveC(), driveC() + "/sub");
        showPanels();
        EXPECT_EQ(run(c.typed), 0);
        expectRedrawnWithPath(c.path);
        EXPECT_GE(indexOf(LEFT_PANEL, c.shown), 0);
        EXPECT_STREQ(state.panels[RIGHT_PANEL].path, "C:\\SUB") << "the other panel keeps its path";
        // The panel shows the path in capitals, but the host folder keeps its own case: "cd
        // DeePer" must end in /sub/deeper.
        EXPECT_EQ(hostfsCurrentFolder(), driveC() + c.folder);
        EXPECT_TRUE(tb::sessions().empty());
    }
}

TEST_F(RunLineTest, AFailedCdIsShownAndTheScreenIsRedrawnAsBefore) {
    makeDir("c/sub");
    struct Case {
        std::string typed;
        USHORT error;
    };
    const Case cases[] = {
        {"cd nowhere", ERROR_PATH_NOT_FOUND},
        {"CD  sub", ERROR_PATH_NOT_FOUND},  // only one blank is skipped: " sub" is looked for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tb::install();
        showPanels();
        type(c.typed);
        // The message box waits for a key, which would block the test if Enter were pressed on its
        // own thread.
        pressOnProgramThread('\r', SCAN_ENTER);
        ASSERT_TRUE(tb::programRunning());
        char message[64];
        // The error number is padded to four digits: ERROR_PATH_NOT_FOUND is 3 and shows as
        // SYS0003.
        std::snprintf(message, sizeof message, "invalid subdirectory = SYS%.4hu", c.error);
        EXPECT_NE(messageRow().find(message), std::string::npos) << messageRow();
        // Each column takes two hex digits, so offset 40 is column 20; 4F is bright white on red.
        EXPECT_EQ(attributes(11).substr(40, 2), "4F");
        // This key closes the box and must not end up in the command line, which is expected empty
        // below.
        tb::pushKey('x');
        tb::resume();
        EXPECT_FALSE(tb::programRunning());
        expectRedrawnWithPath("C:\\");
        EXPECT_GE(indexOf(LEFT_PANEL, "SUB"), 0);
        EXPECT_TRUE(tb::sessions().empty());
    }
}

TEST_F(RunLineTest, ADriveLetterInAnyCaseChangesTheDrive) {
    makeFile("c/onc.txt");
    makeFile("d/ond.txt");
    configureDrives("C=" + driveC() + ";D=" + root() + "/d", driveC());
    showPanels();
    EXPECT_EQ(run("d:"), 0);
    expectRedrawnWithPath("D:\\");
    EXPECT_GE(indexOf(LEFT_PANEL, "ond.txt"), 0);
    EXPECT_STREQ(state.panels[RIGHT_PANEL].path, "C:\\");
    // A blank after the colon still makes this a drive change; the rest of the line is ignored but
    // kept in the history.
    EXPECT_EQ(run("C: and the rest"), 0);
    expectRedrawnWithPath("C:\\");
    EXPECT_GE(indexOf(LEFT_PANEL, "onc.txt"), 0);
    EXPECT_EQ(std::string(state.history.historySlots[1]), "d:");
    EXPECT_EQ(std::string(state.history.historySlots[2]), "C: and the rest");
    EXPECT_TRUE(tb::sessions().empty());
}

TEST_F(RunLineTest, AnUnknownDriveIsShownAndTheDriveStays) {
    makeFile("c/onc.txt");
    showPanels();
    // No drive Q is set up here, so the change fails with ERROR_INVALID_DRIVE, 15, shown as
    // SYS0015.
    type("q:");
    pressOnProgramThread('\r', SCAN_ENTER);
    ASSERT_TRUE(tb::programRunning());
    EXPECT_NE(messageRow().find("invalid drive = SYS0015"), std::string::npos) << messageRow();
    tb::pushKey('x');
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    expectRedrawnWithPath("C:\\");
    EXPECT_GE(indexOf(LEFT_PANEL, "onc.txt"), 0);
}

}  // namespace
