// F1 to F12, Alt+F1 to Alt+F12 and the expansion of the user command templates.
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "input/function_keys.h"
#include "input/menu_table.h"
#include "panels/cursor.h"
#include "panels/tags.h"
#include "panels/display.h"
#include "tests/input/menu_recorder.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/fixture.h"
#include "tests/support/two_panel_fixture.h"

namespace {

// Position i holds the scan code of F(i + 1), matching the order of menuCommands, so one index
// serves for both key and command.
const UCHAR F_KEY_SCANS[12] = {
    SCAN_F1, SCAN_F2, SCAN_F3, SCAN_F4,  SCAN_F5,  SCAN_F6,
    SCAN_F7, SCAN_F8, SCAN_F9, SCAN_F10, SCAN_F11, SCAN_F12};

// Fills state.keyInfo by hand and calls the handler directly, without going through
// pollKeyboard(). The handler thus sees just the scan code and a character of 0.
void pressKey(UCHAR scan) {
    state.keyInfo.chChar = 0;
    state.keyInfo.chScan = scan;
    runFunctionKey();
}

// Works like pressKey(), but enters the handler for the user commands, which expects the Alt scan
// codes.
void pressAltKey(UCHAR scan) {
    state.keyInfo.chChar = 0;
    state.keyInfo.chScan = scan;
    runUserCommandKey();
}

// ---------------------------------------------------------------------------
// Template expansion

struct ExpandCase {
    const char* templateText;
    const char* name;
    const char* expected;
};

TEST(ExpandUserCommand, FillsTheNameAndKeepsEverythingElse) {
    // Only "%s" and "%%" are special, and they are taken from left to right. In "echo %%s" the
    // first two signs become one percent sign, so the s after them is plain text and no name is
    // filled in. A lone percent sign at the end is copied.
    const ExpandCase cases[] = {
        {"less %s", "readme.txt", "less readme.txt"},
        {"%s", "OS2", "OS2"},
        {"wc -l", "readme.txt", "wc -l"},  // no %s: runs unchanged
        {"", "readme.txt", ""},
        {"less %s", "", "less "},                         // nothing selected
        {"cp %s %s.bak", "a.txt", "cp a.txt a.txt.bak"},  // every %s is the one name
        {"echo 100%% %s", "x", "echo 100% x"},
        {"echo %%s", "x", "echo %s"},                             // a percent sign, then an s
        {"printf %d %x %5s %-3s", "x", "printf %d %x %5s %-3s"},  // other conversions stay text
        {"tail %", "x", "tail %"},
        {"a%", "x", "a%"},
        {"rm %s", "-rf", "rm ./-rf"},  // a name, never an option
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.templateText);
        char out[256];
        // With no zero bytes in the buffer beforehand, a missing terminator shows up in the
        // comparison, even for the empty template.
        std::memset(out, 'Z', sizeof out);
        EXPECT_TRUE(expandUserCommand(c.templateText, c.name, out, sizeof out));
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(ExpandUserCommand, RefusesACommandThatDoesNotFitAndNeverWritesPastItsCapacity) {
    // The guard lies directly behind the buffer, since char arrays need no padding between them. A
    // write past the tenth byte therefore changes a G.
    struct Guarded {
        char out[10];
        char guard[8];
    };
    struct FitCase {
        const char* templateText;
        const char* name;
        bool fits;
        const char* expected;  // empty when refused
    };
    // What must fit is the expanded text plus its terminator, not the template. Three times "abc"
    // makes 9 + 1 = 10 bytes and fits, and so do eighteen percent signs, which shrink to nine
    // characters. Three times "abcd" needs 13 bytes and is refused, leaving an empty string.
    const FitCase cases[] = {
        {"012345678", "x", true, "012345678"},  // nine characters and the terminator
        {"0123456789", "x", false, ""},
        {"ab %s", "name.txt", false, ""},  // a cut name would name another file
        {"ab %s", "name.t", true, "ab name.t"},
        {"%s%s%s", "abc", true, "abcabcabc"},
        {"%s%s%s", "abcd", false, ""},
        {"%%%%%%%%%%%%%%%%%%", "x", true, "%%%%%%%%%"},
        {"%%%%%%%%%%%%%%%%%%%%", "x", false, ""},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.templateText);
        Guarded g;
        std::memset(&g, 'G', sizeof g);
        EXPECT_EQ(expandUserCommand(c.templateText, c.name, g.out, sizeof g.out), c.fits);
        EXPECT_STREQ(g.out, c.expected);
        // The guard has no terminator, so it is compared by its explicit length.
        EXPECT_EQ(std::string(g.guard, sizeof g.guard), std::string(sizeof g.guard, 'G'));
    }
    // A capacity of one has room for the terminator alone: "abc" is refused, yet the buffer still
    // becomes an empty string, while the empty template succeeds.
    char one[1] = {'Z'};
    EXPECT_FALSE(expandUserCommand("abc", "x", one, sizeof one));
    EXPECT_EQ(one[0], '\0');
    EXPECT_TRUE(expandUserCommand("", "x", one, sizeof one));
    EXPECT_EQ(one[0], '\0');
}

// ---------------------------------------------------------------------------
// The function keys and the menu commands they share with the mouse

class FunctionKeyTable : public KorvanelTest {
protected:
    // As a fixture member it is built anew for each test and lives until that test ends. The tests
    // read the indexes of the commands that ran through the static ran().
    MenuRecorder recorder;
};

TEST_F(FunctionKeyTable, EachKeyRunsItsMenuCommandWhileThePanelHasEntries) {
    // Some commands need entries in the active panel, so a nonzero count lets all twelve run.
    state.panels[LEFT_PANEL].entryCount = 3;
    for (unsigned i = 0; i < 12; ++i) {
        SCOPED_TRACE(menuCommands[i].label);
        MenuRecorder::ran().clear();
        pressKey(F_KEY_SCANS[i]);
        // The braces make a list with the single element i, so a key that ran two commands would
        // fail here too.
        EXPECT_EQ(MenuRecorder::ran(), std::vector<unsigned>{i});
    }
    // The loop compares only indexes; these two labels tie both ends of the table to real
    // commands.
    EXPECT_STREQ(menuCommands[0].label, "Help");
    EXPECT_STREQ(menuCommands[11].label, "Drive");
}

TEST_F(FunctionKeyTable, OtherScanCodesRunNothing) {
    // With entries present, an empty result can only come from the scan codes, not from the check
    // for an empty panel.
    state.panels[LEFT_PANEL].entryCount = 3;
    // F1 - 1, F10 + 1, Shift+F1, Ctrl+F1, Alt+F1, F11 - 1, F12 + 1, Enter.
    const UCHAR others[] = {SCAN_F1 - 1, SCAN_F10 + 1, 0x54,         0x5E,
                            SCAN_ALT_F1, SCAN_F11 - 1, SCAN_F12 + 1, SCAN_ENTER};
    for (UCHAR scan : others) pressKey(scan);
    EXPECT_TRUE(MenuRecorder::ran().empty());
}

TEST_F(FunctionKeyTable, SizeFindCopyMoveAndEraseNeedEntriesInTheActivePanel) {
    // The active left panel is empty; the other panel has entries, which does not count.
    state.panels[LEFT_PANEL].entryCount = 0;
    state.panels[RIGHT_PANEL].entryCount = 4;
    state.activeSide = LEFT_PANEL;
    for (UCHAR scan : F_KEY_SCANS) pressKey(scan);
    // Missing are 2, 3, 4, 5 and 7, that is F3 to F6 and F8, the keys that need entries.
    EXPECT_EQ(MenuRecorder::ran(), (std::vector<unsigned>{0, 1, 6, 8, 9, 10, 11}));

    MenuRecorder::ran().clear();
    // Making the right panel active is the only change, and its four entries now let the five
    // refused commands run.
    state.activeSide = RIGHT_PANEL;
    for (unsigned i : {2u, 3u, 4u, 5u, 7u}) pressKey(F_KEY_SCANS[i]);
    EXPECT_EQ(MenuRecorder::ran(), (std::vector<unsigned>{2, 3, 4, 5, 7}));
}

// ---------------------------------------------------------------------------
// With the real panels

class FunctionKeyTest : public TwoPanelTest {
protected:
};

TEST_F(FunctionKeyTest, UpdateReadsOnlyTheActivePanelAgain) {
    makeFile("c/left/a.txt");
    makeFile("c/left/b.txt");
    makeFile("c/right/c.txt");
    makeFile("c/right/d.txt");
    showPanels("left", "right");
    // The arguments are screen row and column. The list starts on row 3 with the parent entry, and
    // columns 1 and 41 are the left edges of the two panels.
    toggleTag(4, 1);   // a.txt, after the parent entry
    toggleTag(4, 41);  // c.txt
    toggleTag(5, 41);  // d.txt
    // Both files appear after the listing, so the entry counts below tell which panel was read
    // again.
    makeFile("c/left/new.txt");
    makeFile("c/right/other.txt");

    pressKey(SCAN_F2);

    EXPECT_EQ(state.activeSide, LEFT_PANEL);
    EXPECT_EQ(state.panels[LEFT_PANEL].entryCount, 4);  // .., a.txt, b.txt, new.txt
    EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 0);
    EXPECT_EQ(state.panels[RIGHT_PANEL].entryCount, 3);  // other.txt not listed yet
    EXPECT_EQ(state.panels[RIGHT_PANEL].taggedCount, 2);
    // The tag mark stands 37 columns after a panel's left edge, in column 78 on the right and 38
    // on the left.
    EXPECT_EQ(tb::characterAt(4, 41 + 37), UCHAR(0x1B));  // the right panel's tags still show
    EXPECT_NE(tb::characterAt(4, 1 + 37), UCHAR(0x1B));
    // The new file is the fourth entry, and 3 + 3 gives row 6.
    EXPECT_EQ(tb::cellsText(6, 1, 8), "new     ");
    EXPECT_EQ(state.cursorRow, 3);
    EXPECT_EQ(state.cursorColumn, 1);
}

TEST_F(FunctionKeyTest, ThePanelCommandsDoNothingInAnEmptyPanel) {
    // An empty root directory: only the empty-directory record. The real
    // commands would show boxes or move files; none of them may run.
    configureDrives("C=" + driveC(), driveC());
    drawScreenFrame();
    queryCurrentPath();
    activatePanel(LEFT_PANEL);
    loadPanel(LEFT_PANEL);
    // The empty-directory record is drawn on the screen but not counted as an entry, which is why
    // the commands see an empty panel.
    ASSERT_EQ(activeEntryCount(), 0);
    std::vector<std::string> screen = screenRows();

    for (unsigned i : {2u, 3u, 4u, 5u, 7u}) pressKey(F_KEY_SCANS[i]);

    EXPECT_EQ(screenRows(), screen);
    // An unchanged screen alone could hide a pause or a started program, so both records are
    // checked as well.
    EXPECT_TRUE(tb::sleeps().empty());
    EXPECT_TRUE(tb::sessions().empty());
}

TEST_F(FunctionKeyTest, HelpOptionsAndTypeRunTheirRealCommands) {
    makeFile("c/left/a.txt");
    makeDir("c/right");
    showPanels("left", "right");
    ScopedVariable visual("VISUAL", "vi -n");  // no lookup of an editor on PATH
    // The line for af03 belongs to Alt+F3 and ends up at index 2 of userCommands.
    makeFile("k.ini", "af03: wc %s\n");
    std::strcpy(state.settings.configPath, (root() + "/k.ini").c_str());

    pressKey(SCAN_F10);  // F10: Options reads the file again after its second
    EXPECT_STREQ(state.settings.userCommands[2], "wc %s");
    EXPECT_EQ(tb::sleeps(), std::vector<ULONG>{1000});

    pressKey(SCAN_F1);  // F1: Help opens the file in the editor
    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmName, "e.exe");
    EXPECT_EQ(tb::sessions()[0].pgmInputs, root() + "/k.ini");

    // drawCursorNormal() takes no position, so it has to run while state.cursorRow still names the
    // old row. Only then is the row changed and the new one highlighted; otherwise the old bar
    // would stay on the screen.
    drawCursorNormal();
    state.cursorRow = 4;  // a.txt
    drawCursorHighlighted(4, 1);
    pressKey(SCAN_F11);  // F11: Type puts the name after the prompt
    // The prompt takes nine characters and the name with one blank six, hence 15.
    EXPECT_EQ(row(24).substr(0, 15), "[C:\\LEFT]a.txt ");
}

class UserCommandKeyTest : public FunctionKeyTest {};

TEST_F(UserCommandKeyTest, TheFirstTaggedEntryInListOrderIsTheName) {
    makeFile("c/left/a.txt");
    makeFile("c/left/b.txt");
    makeFile("c/left/c.txt");
    makeFile("c/left/d.txt");
    makeDir("c/right");
    showPanels("left", "right");
    std::strcpy(state.settings.userCommands[0], "less %s");
    // The tags are set in the order d, b, c, so list order and tagging order give different names.
    // The expected b.txt is the topmost tagged row, and the single session shows that the command
    // runs once, not once per tag.
    toggleTag(7, 1);  // d.txt
    toggleTag(5, 1);  // b.txt
    toggleTag(6, 1);  // c.txt

    pressAltKey(0x68);

    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmName, "cmd.exe");
    EXPECT_EQ(tb::sessions()[0].pgmInputs, "/C less b.txt");
    // The buffer keeps the expanded command alone; "/C " is added only to what cmd.exe receives.
    EXPECT_STREQ(state.userCommandBuffer, "less b.txt");
}

TEST_F(UserCommandKeyTest, WithNothingTaggedTheEntryUnderTheBarIsTheName) {
    makeFile("c/left/a.txt");
    makeFile("c/left/b.txt");
    makeDir("c/right");
    showPanels("left", "right");
    // The ampersand is ordinary text to the expansion and reaches cmd.exe unchanged, which then
    // runs pause as a second command.
    std::strcpy(state.settings.userCommands[0], "file %s & pause");
    drawCursorNormal();
    state.cursorRow = 5;  // b.txt
    drawCursorHighlighted(5, 1);

    pressAltKey(0x68);  // Alt+F1

    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmName, "cmd.exe");
    EXPECT_EQ(tb::sessions()[0].pgmInputs, "/C file b.txt & pause");
}

TEST_F(UserCommandKeyTest, EachAltKeyUsesItsTemplateAndAnEmptyOneStartsAnEmptyCommand) {
    makeFile("c/left/a.txt");
    makeDir("c/right");
    showPanels("left", "right");
    const UCHAR altScans[12] = {SCAN_ALT_F1, SCAN_ALT_F2, SCAN_ALT_F3, SCAN_ALT_F4,
                                SCAN_ALT_F5, SCAN_ALT_F6, SCAN_ALT_F7, SCAN_ALT_F8,
                                SCAN_ALT_F9, SCAN_ALT_F10, SCAN_ALT_F11, SCAN_ALT_F12};
    // Each template names its own key: snprintf turns the doubled percent sign into one, so Alt+F1
    // holds "t1 %s". Index 4 is skipped to keep Alt+F5 empty.
    for (unsigned i = 0; i < 12; ++i)
        if (i != 4) std::snprintf(state.settings.userCommands[i], 75, "t%u %%s", i + 1);

    for (UCHAR scan : altScans) pressAltKey(scan);
    pressAltKey(0x3B);  // F1 is no user command

    // Thirteen presses give twelve sessions: the empty template still starts one, and plain F1
    // does not.
    ASSERT_EQ(tb::sessions().size(), 12u);
    for (unsigned i = 0; i < 12; ++i) {
        SCOPED_TRACE(i + 1);
        // Nothing is tagged and the bar is on the parent entry, so the name filled in is "..".
        std::string expected = i == 4 ? "/C " : "/C t" + std::to_string(i + 1) + " ..";
        EXPECT_EQ(tb::sessions()[i].pgmName, "cmd.exe");
        EXPECT_EQ(tb::sessions()[i].pgmInputs, expected);
    }
}

TEST_F(UserCommandKeyTest, ACommandTooLongForItsBufferIsRefusedNotCut) {
    makeFile("c/left/readme.txt");
    makeDir("c/right");
    showPanels("left", "right");
    drawCursorNormal();
    state.cursorRow = 4;  // readme.txt
    drawCursorHighlighted(4, 1);
    // Thirty-seven names of ten characters: 370 characters, more than the buffer holds.
    std::string manyNames;
    for (int i = 0; i < 37; ++i) manyNames += "%s";
    std::strcpy(state.settings.userCommands[2], manyNames.c_str());
    // Old text in the buffer makes sure that the refusal really empties it.
    std::strcpy(state.userCommandBuffer, "old command");

    // The error message waits for a key, so the call runs as a program that can stop there and
    // hand control back to the test. The key is queued before resume(), which lets the handler
    // finish.
    tb::startProgram([] { pressAltKey(0x6A); });  // Alt+F3
    ASSERT_TRUE(tb::programRunning()) << "the message waits for a key";
    EXPECT_NE(row(11).find("error starting session = SYS0111"), std::string::npos) << row(11);
    tb::pushKey('x');
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    EXPECT_TRUE(tb::sessions().empty());
    EXPECT_STREQ(state.userCommandBuffer, "") << "no cut command is left behind";

    // Twenty-five names, 250 characters, still run.
    std::strcpy(state.settings.userCommands[2], manyNames.substr(0, 50).c_str());
    pressAltKey(0x6A);
    ASSERT_EQ(tb::sessions().size(), 1u);
    // The buffer is filled anew after the refusal: 25 names of ten characters make 250.
    EXPECT_EQ(std::string(state.userCommandBuffer).size(), 250u);
    EXPECT_EQ(tb::sessions()[0].pgmInputs, "/C " + std::string(state.userCommandBuffer));
}

}  // namespace
