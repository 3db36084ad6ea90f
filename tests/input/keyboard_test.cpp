// The key rules of the dispatch: the cursor bar, Tab, Insert, tagging all,
// the keys that do nothing, and reading the keyboard.
#include <string>
#include <vector>

#include "tests/support/keyboard_support.h"

namespace {

using namespace keytest;

class KeyboardDispatchTest : public KeyboardTest {};

TEST_F(KeyboardDispatchTest, GreyUpAndDownMoveTheBarAndScrollAtTheEdges) {
    for (int i = 1; i <= 25; ++i) makeFile("c/f" + std::to_string(100 + i) + ".txt");
    showPanels();
    struct Step {
        UCHAR scan;
        unsigned times;
        unsigned barRow;
        unsigned topIndex;
    };
    const Step steps[] = {
        {SCAN_UP, 1, 3, 0},      // at the top of the list nothing moves
        {SCAN_DOWN, 1, 4, 0},    //
        {SCAN_DOWN, 17, 21, 0},  // onto the last list row
        {SCAN_DOWN, 6, 21, 6},   // six scrolls show entries 6 to 24
        {SCAN_DOWN, 1, 21, 6},   // the last entry: nothing more
        {SCAN_UP, 18, 3, 6},     //
        {SCAN_UP, 2, 3, 4},      // scrolling back, bar kept on row 3
    };
    for (const Step& step : steps) {
        for (unsigned i = 0; i < step.times; ++i) EXPECT_EQ(press(GREY, step.scan), 1);
        SCOPED_TRACE("bar on row " + std::to_string(step.barRow));
        EXPECT_EQ(state.cursorRow, step.barRow);
        EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, step.topIndex);
        for (unsigned row = FIRST_LIST_ROW; row <= LAST_LIST_ROW; ++row) {
            BYTE left = row == step.barRow ? state.colours.cursorColour : state.colours.panelColour;
            EXPECT_EQ(attributes(row), listAttributes(left, state.colours.panelColour)) << row;
        }
        EXPECT_EQ(nameOnRow(LEFT_PANEL, step.barRow),
                  "f" + std::to_string(101 + step.topIndex + step.barRow - 3) + ".txt");
    }
}

TEST_F(KeyboardDispatchTest, TabSwitchesPanelsKeepingTheTypedTextAndABarRowWithAnEntry) {
    for (int i = 1; i <= 5; ++i) makeFile("c/a" + std::to_string(i) + ".txt");
    makeFile("c/sub/x.txt");
    showPanels();
    // The right panel goes into SUB, which holds the parent entry and x.txt.
    EXPECT_EQ(press('\t', SCAN_TAB), 1);
    EXPECT_EQ(state.activeSide, RIGHT_PANEL);
    EXPECT_EQ(state.cursorColumn, 41);
    barOnto("SUB");
    press('\r', SCAN_ENTER);
    ASSERT_STREQ(state.panels[RIGHT_PANEL].path, "C:\\SUB");

    press('\t', SCAN_TAB);
    EXPECT_EQ(state.activeSide, LEFT_PANEL);
    EXPECT_EQ(state.cursorColumn, 1);
    EXPECT_EQ(state.cursorRow, 3);
    for (int i = 0; i < 4; ++i) press(GREY, SCAN_DOWN);
    type("abc");

    EXPECT_EQ(press('\t', SCAN_TAB), 1);
    EXPECT_EQ(state.activeSide, RIGHT_PANEL);
    EXPECT_EQ(state.cursorColumn, 41);
    EXPECT_EQ(state.cursorRow, 4) << "row 7 holds nothing in SUB: the bar goes to its last entry";
    EXPECT_EQ(row(24), "[C:\\SUB]abc" + std::string(69, ' '));
    EXPECT_EQ(cursorColumn(), 11);
    EXPECT_EQ(attributes(7), listAttributes(state.colours.panelColour, state.colours.panelColour));
    EXPECT_EQ(attributes(4), listAttributes(state.colours.panelColour, state.colours.cursorColour));

    // Back on the left the bar keeps row 4, which holds an entry there; the
    // panel is not listed again.
    makeFile("c/later.txt");
    press('\t', SCAN_TAB);
    EXPECT_EQ(state.panels[LEFT_PANEL].entryCount, 6);
    EXPECT_EQ(state.cursorRow, 4);
    EXPECT_EQ(row(24), "[C:\\]abc" + std::string(72, ' '));
    EXPECT_EQ(attributes(4), listAttributes(state.colours.cursorColour, state.colours.panelColour));
}

TEST_F(KeyboardDispatchTest, InsertTagsTheEntryAndMovesDownButNeverTagsTheParent) {
    makeFile("c/sub/one.txt");
    makeFile("c/sub/two.txt");
    configureDrives("C=" + driveC(), driveC() + "/sub");
    showPanels();
    const Panel& panel = state.panels[LEFT_PANEL];
    ASSERT_EQ(nameOnRow(LEFT_PANEL, 3), "..");

    EXPECT_EQ(press(GREY, SCAN_INSERT), 1);  // the parent entry is refused, the bar moves on
    EXPECT_EQ(panel.taggedCount, 0);
    EXPECT_EQ(state.cursorRow, 4);
    EXPECT_EQ(press(0x00, SCAN_INSERT), 1);  // keypad 0 with NumLock off
    EXPECT_EQ(press('0', SCAN_INSERT), 1);   // and with NumLock on: both act as Insert
    EXPECT_EQ(panel.taggedCount, 2);
    EXPECT_EQ(state.cursorRow, 5) << "on the last entry the bar stays";
    EXPECT_TRUE(entryIsTagged(&panel.entries[1]));
    EXPECT_TRUE(entryIsTagged(&panel.entries[2]));
    EXPECT_EQ(textArea(), areaWith("")) << "the digit is not typed";
    BYTE normal = state.colours.panelColour;
    EXPECT_EQ(attributes(3), listAttributes(normal, normal));
    EXPECT_EQ(attributes(4), listAttributes(state.colours.taggedColour, normal));
    EXPECT_EQ(attributes(5), listAttributes(state.colours.taggedCursorColour, normal));

    press(GREY, SCAN_INSERT);  // again on the last entry: untagged, bar still there
    EXPECT_EQ(panel.taggedCount, 1);
    EXPECT_EQ(attributes(5), listAttributes(state.colours.cursorColour, normal));
}

TEST_F(KeyboardDispatchTest, KeypadPlusTagsFilesAndOnRequestDirectoriesMinusUntagsAll) {
    makeDir("c/sub/dira");
    makeDir("c/sub/dirb");
    makeFile("c/sub/one.txt");
    makeFile("c/sub/two.txt");
    configureDrives("C=" + driveC(), driveC() + "/sub");
    struct Case {
        int16_t plusTagsDirectories;
        std::vector<bool> tagged;  // .., DIRA, DIRB, one.txt, two.txt
    };
    const Case cases[] = {
        {0, {false, true, false, true, true}},  // DIRA keeps the tag Insert gave it
        {1, {false, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("plusTagsDirectories " + std::to_string(c.plusTagsDirectories));
        state.settings.plusTagsDirectories = c.plusTagsDirectories;
        showPanels();
        const Panel& panel = state.panels[LEFT_PANEL];
        ASSERT_EQ(panel.entryCount, 5);
        press(GREY, SCAN_DOWN);
        press(GREY, SCAN_INSERT);  // tags DIRA, bar onto DIRB

        EXPECT_EQ(press(0x00, SCAN_KEYPAD_PLUS), 0);
        int16_t count = 0;
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_EQ(entryIsTagged(&panel.entries[i]), c.tagged[i]) << i;
            count = int16_t(count + (c.tagged[i] ? 1 : 0));
            BYTE colour = lineColour(c.tagged[i], FIRST_LIST_ROW + i == state.cursorRow);
            EXPECT_EQ(attributes(FIRST_LIST_ROW + i),
                      listAttributes(colour, state.colours.panelColour))
                << "row " << FIRST_LIST_ROW + i;
        }
        EXPECT_EQ(panel.taggedCount, count);

        EXPECT_EQ(press('-', SCAN_KEYPAD_MINUS), 0);
        EXPECT_EQ(panel.taggedCount, 0);
        for (unsigned i = 0; i < 5; ++i) {
            EXPECT_FALSE(entryIsTagged(&panel.entries[i])) << i;
            BYTE colour = lineColour(false, FIRST_LIST_ROW + i == state.cursorRow);
            EXPECT_EQ(attributes(FIRST_LIST_ROW + i),
                      listAttributes(colour, state.colours.panelColour));
        }
    }
}

TEST_F(KeyboardDispatchTest, TagAllKeysCountAndUntagTheRecordOfAnEmptyPanel) {
    showPanels();  // the empty root: only the empty-directory record
    const Panel& panel = state.panels[LEFT_PANEL];
    ASSERT_EQ(panel.entryCount, 0);
    press(GREY, SCAN_INSERT);  // the record can be tagged like an entry
    ASSERT_EQ(panel.taggedCount, 1);
    ASSERT_EQ(tb::characterAt(3, 38), UCHAR(0x1B));

    EXPECT_EQ(press(0x00, SCAN_KEYPAD_PLUS), 0);  // tags no entry, but the mark still counts
    EXPECT_EQ(panel.taggedCount, 1);
    EXPECT_EQ(tb::characterAt(3, 38), UCHAR(0x1B));

    EXPECT_EQ(press(0x00, SCAN_KEYPAD_MINUS), 0);
    EXPECT_EQ(panel.taggedCount, 0);
    EXPECT_FALSE(entryIsTagged(&panel.entries[0]));
    EXPECT_EQ(tb::characterAt(3, 38), UCHAR(' ')) << "no tag mark stays on the screen";
    EXPECT_EQ(attributes(3), listAttributes(state.colours.cursorColour, state.colours.panelColour));

    press(0x00, SCAN_KEYPAD_PLUS);  // the record itself is no file to tag
    EXPECT_EQ(panel.taggedCount, 0);
    EXPECT_EQ(tb::characterAt(3, 38), UCHAR(' '));
    // Insert on it now tags it again rather than counting below zero.
    press(GREY, SCAN_INSERT);
    EXPECT_EQ(panel.taggedCount, 1);
}

TEST_F(KeyboardDispatchTest, FunctionKeysRunTheMenuCommandsAndAltFunctionKeysTheUserCommands) {
    makeFile("c/readme.txt");
    showPanels();
    // F11 is Type: the name under the bar goes into the command line.
    EXPECT_EQ(press(0x00, SCAN_F11), 0);
    EXPECT_EQ(textArea(), areaWith("readme.txt"));
    // F2 is Update: a file made since the listing shows.
    makeFile("c/later.txt");
    EXPECT_EQ(press(0x00, SCAN_F2), 0);
    EXPECT_GE(indexOf(LEFT_PANEL, "later.txt"), 0);

    const UCHAR altScans[12] = {SCAN_ALT_F1, SCAN_ALT_F2, SCAN_ALT_F3, SCAN_ALT_F4,
                                SCAN_ALT_F5, SCAN_ALT_F6, SCAN_ALT_F7, SCAN_ALT_F8,
                                SCAN_ALT_F9, SCAN_ALT_F10, SCAN_ALT_F11, SCAN_ALT_F12};
    for (unsigned i = 0; i < 12; ++i)
        std::snprintf(state.settings.userCommands[i], sizeof state.settings.userCommands[i],
                      "run%u %%s", i + 1);
    barOnto("readme.txt");
    for (unsigned i = 0; i < 12; ++i) {
        SCOPED_TRACE("Alt+F" + std::to_string(i + 1));
        EXPECT_EQ(press(0x00, altScans[i]), 0);
        ASSERT_EQ(tb::sessions().size(), i + 1);
        EXPECT_EQ(tb::sessions()[i].pgmName, "cmd.exe");
        EXPECT_EQ(tb::sessions()[i].pgmInputs, "/C run" + std::to_string(i + 1) + " readme.txt");
    }
}

TEST_F(KeyboardDispatchTest, KeysWithoutAnActionHereChangeNothing) {
    makeFile("c/one.txt");
    makeFile("c/two.txt");
    showPanels();
    type("ab");
    struct Case {
        const char* name;
        UCHAR chChar;
        UCHAR chScan;
    };
    const Case cases[] = {
        {"keypad Home", 0x00, SCAN_HOME},
        {"keypad End", 0x00, SCAN_END},
        {"keypad Page Up", 0x00, SCAN_PAGE_UP},
        {"keypad Page Down", 0x00, SCAN_PAGE_DOWN},
        {"Alt+A", 0x00, 0x1E},
        {"Shift+Tab", 0x00, SCAN_TAB},
    };
    std::vector<std::string> before = screenRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(press(c.chChar, c.chScan), 1);
        EXPECT_EQ(screenRows(), before);
        EXPECT_EQ(cursorColumn(), 7);
        EXPECT_EQ(state.cursorRow, 3);
        EXPECT_EQ(state.activeSide, LEFT_PANEL);
    }
    // The character 0xE0 itself, with the scan code of no grey key, is typed.
    press(GREY, 0x00);
    EXPECT_EQ(tb::characterAt(24, 7), 0xE0);
}

TEST_F(KeyboardDispatchTest, NoPendingKeyReturnsZeroAndAHandledKeyClearsItsStatus) {
    showPanels();
    EXPECT_EQ(pollKeyboard(), 0);
    EXPECT_EQ(press('x'), 1);
    EXPECT_EQ(state.keyInfo.fbStatus, 0);
    EXPECT_EQ(pollKeyboard(), 0) << "the key was consumed";
    EXPECT_EQ(press(0x00, SCAN_KEYPAD_PLUS), 0);
    EXPECT_EQ(state.keyInfo.fbStatus, 0);
    EXPECT_EQ(tb::pendingKeys(), 0u);
}

TEST_F(KeyboardDispatchTest, TheTextCursorIsReadOnlyForKeysAfterTheBarKeys) {
    showPanels();
    unsigned reads = tb::callCount("VioGetCurPos");
    press(GREY, SCAN_DOWN);
    press(GREY, SCAN_UP);
    EXPECT_EQ(tb::callCount("VioGetCurPos"), reads);
    press('\t', SCAN_TAB);
    press('x');
    EXPECT_EQ(tb::callCount("VioGetCurPos"), reads + 2);
}

TEST_F(KeyboardDispatchTest, AKeyboardReadErrorIsShownAndEndsTheProgram) {
    showPanels();
    tb::injectFault("KbdCharIn", 1, ERROR_GEN_FAILURE);
    tb::startProgram([] { pollKeyboard(); });
    ASSERT_TRUE(tb::programRunning()) << "the message waits for a key";
    EXPECT_NE(row(11).find("error on character input = SYS0031"), std::string::npos) << row(11);
    EXPECT_EQ(attributes(11).substr(2 * 20, 2), "4F");
    tb::pushKey('x');
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    EXPECT_EQ(tb::exitCode(), std::optional<USHORT>(1));
}

}  // namespace
