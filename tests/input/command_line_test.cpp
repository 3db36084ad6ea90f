// Editing the command line on the screen and the history ring.
#include <string>
#include <utility>
#include <vector>

#include "tests/support/keyboard_support.h"

namespace {

using namespace keytest;

using Key = std::pair<UCHAR, UCHAR>;
// Each key pairs a character code with a scan code, the order press() hands them on. The character
// matters: HISTORY_BACK and HISTORY_FORWARD share their scan codes with the grey Up and Down keys
// and differ from them by character 0 instead of GREY.
const Key ESC{0x1B, SCAN_ESC};
const Key LEFT{GREY, SCAN_LEFT};
const Key RIGHT{GREY, SCAN_RIGHT};
const Key DEL{GREY, SCAN_DELETE};
const Key BACKSPACE{0x08, SCAN_BACKSPACE};
const Key ENTER{'\r', SCAN_ENTER};
const Key HISTORY_BACK{0x00, SCAN_UP};
const Key HISTORY_FORWARD{0x00, SCAN_DOWN};

class CommandLineTest : public KeyboardTest {
protected:
    using KeyboardTest::press;
    // Declaring this overload would hide the inherited press, so the using declaration above
    // brings that one back for calls with separate codes.
    static uint16_t press(Key key) { return KeyboardTest::press(key.first, key.second); }
    static void pressAll(const std::vector<Key>& keys) {
        for (const Key& key : keys) press(key);
    }
    // Runs a typed line with Enter.
    static void run(const std::string& line) {
        type(line);
        press(ENTER);
    }
};

TEST_F(CommandLineTest, EditingKeysChangeTheTextAreaOnTheScreen) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::string text;  // the text area afterwards, without its trailing blanks
        unsigned cursor;   // text cursor, counted from the end of the prompt
    };
    // Each case starts with "abcdef" typed and the cursor at offset 6. Backspace and Delete treat
    // the rest of the line differently. After two Lefts the cursor is at 4, and Backspace blanks
    // the d at 3 without closing the gap, giving "abc ef". After three Lefts Delete removes the
    // same d, but pulls "ef" one cell left, giving "abcef".
    const Case cases[] = {
        {"typing", {}, "abcdef", 6},
        {"Esc", {ESC}, "", 0},
        {"Left", {LEFT, LEFT}, "abcdef", 4},
        {"Left stops at the prompt", std::vector<Key>(9, LEFT), "abcdef", 0},
        {"keypad 4 with NumLock on", {{'4', SCAN_LEFT}}, "abcdef", 5},
        {"Right", {RIGHT, RIGHT}, "abcdef", 8},
        {"keypad 6 with NumLock on", {{'6', SCAN_RIGHT}}, "abcdef", 7},
        {"typing overwrites", {LEFT, LEFT, LEFT, {'X', 0}}, "abcXef", 4},
        {"typing after Right leaves blanks", {RIGHT, RIGHT, {'Z', 0}}, "abcdef  Z", 9},
        {"Delete", {LEFT, LEFT, LEFT, DEL}, "abcef", 3},
        {"keypad full stop with NumLock on", {LEFT, {'.', SCAN_DELETE}}, "abcde", 5},
        {"Delete at the end", {DEL}, "abcdef", 6},
        {"Backspace", {BACKSPACE}, "abcde", 5},
        {"Backspace in the text keeps what follows", {LEFT, LEFT, BACKSPACE}, "abc ef", 3},
        {"Backspace at the prompt", {ESC, BACKSPACE}, "", 0},
        {"keypad 8 with NumLock on types", {{'8', SCAN_UP}}, "abcdef8", 7},
        {"a line feed is not typed", {{'\n', 0x24}}, "abcdef", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showPanels();
        ASSERT_EQ(promptLength(), 5u);
        type("abcdef");
        // Editing keys return 1, while the history keys further down return 0.
        for (const Key& key : c.keys) EXPECT_EQ(press(key), 1);
        EXPECT_EQ(row(24), "[C:\\]" + areaWith(c.text));
        EXPECT_EQ(cursorRow(), 24);
        // The table counts from the end of the five-character prompt, so offset 4 after two Lefts
        // means screen column 9.
        EXPECT_EQ(cursorColumn(), 5 + c.cursor);
        EXPECT_EQ(row(23), std::string(80, ' ')) << "nothing scrolled";
    }
}

TEST_F(CommandLineTest, DeleteFillsTheLastColumnWithAGreyBlank) {
    showPanels();
    type("abc");
    BYTE coloured = 0x5A;
    // Colours the whole input row, so that cells moved by Delete can be told from a cell it fills
    // in.
    VioWrtNAttr(&coloured, 80, 24, 0, 0);
    press(LEFT);
    press(LEFT);
    press(DEL);
    EXPECT_EQ(textArea(), areaWith("ac"));
    // The shift carries the 0x5A attributes along, and only the cell freed in column 79 gets 07.
    EXPECT_EQ(attributes(24), tb::attributeRun(0x5A, 79) + "07");
}

TEST_F(CommandLineTest, RightStopsOnTheLastColumnAndTypingBeepsFromColumn78) {
    showPanels();
    // The prompt takes 5 columns, so 72 characters put the cursor on column 77, the last one that
    // accepts typing.
    std::string text(72, 'x');
    type(text);
    EXPECT_EQ(cursorColumn(), 77);
    EXPECT_TRUE(tb::beeps().empty());
    type("y");  // column 77 is the last one typed into
    EXPECT_EQ(cursorColumn(), 78);
    type("z");
    EXPECT_EQ(tb::beeps(), (std::vector<std::pair<USHORT, USHORT>>{{2000, 100}}));
    // The refused z leaves no trace: 5 + 72 + 1 characters are followed by two blanks, which fill
    // the 80 columns.
    EXPECT_EQ(row(24), "[C:\\]" + text + "y  ");
    press(RIGHT);
    EXPECT_EQ(cursorColumn(), 79);
    press(RIGHT);
    EXPECT_EQ(cursorColumn(), 79);
    type("z");
    // The beeps add up over the test, so this is one more than before.
    EXPECT_EQ(tb::beeps().size(), 2u);
    EXPECT_EQ(row(24), "[C:\\]" + text + "y  ");
}

TEST_F(CommandLineTest, APromptReachingColumn79LeavesNoRoomForTyping) {
    // C:\ and eight names of eight characters and one of two: a path of 77.
    std::string folder = "c";
    for (int i = 1; i <= 8; ++i) folder += "/aaaaaaa" + std::to_string(i);
    folder += "/zz";
    makeFile(folder + "/inner.txt");
    configureDrives("C=" + driveC(), root() + "/" + folder);
    showPanels();
    // The two brackets around the path of 77 make 79, which leaves column 79 as the whole text
    // area.
    ASSERT_EQ(promptLength(), 79u);
    EXPECT_EQ(cursorColumn(), 79);
    type("x");
    EXPECT_EQ(tb::beeps().size(), 1u);
    EXPECT_EQ(textArea(), " ");
    press(RIGHT);
    press(LEFT);
    press(BACKSPACE);
    EXPECT_EQ(cursorColumn(), 79);
    press(ESC);
    EXPECT_EQ(textArea(), " ");
    EXPECT_EQ(row(24).substr(0, 5), "[C:\\A");
    // Enter right after the prompt still opens the entry under the bar: the parent.
    press(ENTER);
    // Going to the parent drops "\zz", so the path shrinks from 77 to 74 and the prompt to 76.
    EXPECT_EQ(std::string(activePanel().path).size(), 74u);
    EXPECT_EQ(promptLength(), 76u);
}

TEST_F(CommandLineTest, HistoryRecallGoesBackThroughTheSlotsAndForwardAgain) {
    makeDir("c/sub");
    struct Step {
        Key key;
        std::string shown;
        int16_t index;  // historyIndex afterwards
    };
    // Two lines run from a fresh start: A in slot 1, B in slot 2.
    const std::string a = "cd sub";
    const std::string b = "Cd \\";
    // Back shows the slot at historyIndex and then steps down; Forward steps up first and then
    // shows. From index 2, Back shows slot 2 and leaves 1, so a Forward right after it shows slot
    // 2 again. Below 0 the index wraps to 19, and from 19 Forward returns to 0; unused slots show
    // as an empty line.
    const std::vector<std::vector<Step>> sequences = {
        {{HISTORY_BACK, b, 1},
         {HISTORY_BACK, a, 0},
         {HISTORY_BACK, "", 19},
         {HISTORY_FORWARD, "", 0},
         {HISTORY_FORWARD, a, 1}},
        {{HISTORY_BACK, b, 1}, {HISTORY_FORWARD, b, 2}, {HISTORY_FORWARD, "", 3}},
    };
    for (const auto& steps : sequences) {
        showPanels();
        // Both sequences need the same slots and index, so what the previous one left is cleared.
        state.history = CommandHistory{};
        run(a);
        run(b);
        ASSERT_EQ(state.history.historyIndex, 2);
        EXPECT_EQ(std::string(state.history.historySlots[1]), a);
        EXPECT_EQ(std::string(state.history.historySlots[2]), b) << "kept as typed";
        // This is longer than either recalled line, so a recall that did not clear the old text
        // would leave its tail visible.
        type("leftover text");
        for (const Step& step : steps) {
            SCOPED_TRACE("recall of '" + step.shown + "'");
            EXPECT_EQ(press(step.key), 0);
            EXPECT_EQ(textArea(), areaWith(step.shown));
            EXPECT_EQ(std::string(state.commandLine.commandText), step.shown);
            EXPECT_EQ(cursorColumn(), promptLength() + step.shown.size());
            EXPECT_EQ(state.history.historyIndex, step.index);
        }
    }
}

TEST_F(CommandLineTest, TheRingWrapsAfterTwentyLines) {
    makeDir("c/sub");
    showPanels();
    // Odd runs enter SUB and even ones return to the root, so the folder is found each time.
    for (int i = 1; i <= 21; ++i)
        run("cd " + std::string(i % 2 ? "sub" : "\\") + std::string(i, ' '));
    EXPECT_EQ(state.history.historyIndex, 1);
    // Trailing blanks are not stored, so slots 1 and 0 hold the last two lines.
    EXPECT_EQ(std::string(state.history.historySlots[1]), "cd sub");
    EXPECT_EQ(std::string(state.history.historySlots[0]), "cd \\");
    // The three recalls show slots 1, 0 and 19, leaving the index at 18.
    press(HISTORY_BACK);
    press(HISTORY_BACK);
    press(HISTORY_BACK);
    EXPECT_EQ(textArea(), areaWith("cd sub")) << "slot 19, the line run nineteenth";
    EXPECT_EQ(state.history.historyIndex, 18);
}

TEST_F(CommandLineTest, ARecalledLineLongerThanTheTextAreaIsCutAtTheRowsEnd) {
    showPanels();
    // The slot is filled directly, because typing stops before a line gets this long. Of its 79
    // characters only 75 fit after the prompt.
    std::snprintf(state.history.historySlots[1], sizeof state.history.historySlots[1], "%s",
                  std::string(79, 'q').c_str());
    state.history.historyIndex = 1;
    press(HISTORY_BACK);
    EXPECT_EQ(row(24), "[C:\\]" + std::string(75, 'q'));
    EXPECT_EQ(cursorColumn(), 79);
}

}  // namespace
