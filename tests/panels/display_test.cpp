// The screen frame, panel titles, lists, footers and the command-line prompt,
// the binding of the active panel to the current directory, and its failures.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "panels/display.h"
#include "panels/cursor.h"
#include "platform/common/devices.h"
#include "tests/support/panels_records.h"
#include "tests/support/fixture.h"

namespace {

using namespace panels_test;

// Builds whole expected screen rows, text and colours, and compares them with what the display
// code wrote to the test backend. A typical test prepares directories, draws the frame, calls
// refreshPanels, or activatePanel followed by loadPanel, and then checks rows, state, mouse
// pointer and text cursor. Where an error is expected, the body runs on the program thread, which
// waits in a message box until a key is pushed and the test resumes it. The frame has to be drawn
// before the panels, since titles, lists and footers are laid over it.
const std::string MENU =
    " Help  Update  Size  Find  Copy  Move  MkDir  Erase  Comp  Options  Type  Drive ";
// One half of the screen is 40 cells: a corner, 38 cells of line and a corner. Two of these
// strings make a full row of 80.
const std::string TOP = "\xC9" + std::string(38, '\xCD') + "\xBB";
const std::string DIVIDERS = "\xBA" + BLANK_LINE + "\xBA";
const std::string BOTTOM = "\xC8" + std::string(38, '\xCD') + "\xBC";

// An expected screen row: CP437 text and one attribute per cell.
struct Row {
    std::string text;
    // One attribute byte for the character at the same index, so both strings must keep the same
    // length.
    std::string attributes;

    Row(const std::string& cells, BYTE colour) : text(cells), attributes(cells.size(), char(colour)) {}
    // Overwrites text and colour together and returns the row so that calls can be chained. The
    // piece has to end within the row: replace would otherwise lengthen both strings, and a column
    // past the end throws.
    Row& put(unsigned column, const std::string& cells, BYTE colour) {
        text.replace(column, cells.size(), cells);
        attributes.replace(column, cells.size(), std::string(cells.size(), char(colour)));
        return *this;
    }
    std::string glyphText() const { return glyphs(text); }
    // Converts the bytes cell by cell to the form that tb::rowAttributes returns, so that the two
    // can be compared as strings.
    std::string hexAttributes() const {
        std::string out;
        for (char a : attributes) out += tb::attributeRun(BYTE(a), 1);
        return out;
    }
};

// The trace names the row, which matters where callers check many rows in a loop.
void expectRow(unsigned r, const Row& expected) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(tb::rowText(r), expected.glyphText());
    EXPECT_EQ(tb::rowAttributes(r), expected.hexAttributes());
}

// A path is cut at 33 characters, which with 3 cells on either side gives at most 39, one less
// than a half.
std::string title(const std::string& path) { return " \x1E " + path.substr(0, 33) + " \x1E "; }

// The singular is used for exactly 1; a count of 0 reads "0 files use". The total is written
// without separators.
std::string footer(unsigned count, uint64_t total) {
    return " \x1F " + std::to_string(count) + (count == 1 ? " file uses " : " files use ") +
           std::to_string(total) + " bytes \x1F ";
}

// Row 1 with the two titles centred in their halves.
Row titleRow(const std::string& left, BYTE leftColour, const std::string& right, BYTE rightColour) {
    Row row(TOP + TOP, 0x17);
    // Halving rounds down, so an odd spare cell goes to the right: "C:\" gives 9 cells, which
    // start at (40 - 9) / 2 = 15 and leave 16 after them. The text must not exceed 40 cells, or
    // the unsigned difference wraps.
    row.put((40 - unsigned(left.size())) / 2, left, leftColour);
    row.put(40 + (40 - unsigned(right.size())) / 2, right, rightColour);
    return row;
}

// Unlike the titles, both footers have the same colour whichever panel is active.
Row footerRow(const std::string& left, const std::string& right) {
    Row row(BOTTOM + BOTTOM, 0x17);
    row.put((40 - unsigned(left.size())) / 2, left, 0x1E);
    row.put(40 + (40 - unsigned(right.size())) / 2, right, 0x1E);
    return row;
}

// The text starts at column 0 and the rest of the row stays blank, so comparing with this row also
// shows that no old characters remain.
Row promptRow(const std::string& text) {
    Row row(std::string(80, ' '), 0x07);
    row.put(0, text, 0x07);
    return row;
}

class PanelDisplayTest : public KorvanelTest {
protected:
    // A fresh start for one case of a table: state, backend and the screen with
    // both panels on the root of drive C:, as after start-up.
    void startOnDriveC() {
        // The backend comes first and the drives before the panels, because refreshPanels reads
        // the current drive and directory.
        tb::install();
        clearProgramState();
        initDefaults();
        configureDrives("C=" + driveC(), driveC());
        drawScreenFrame();
        refreshPanels();
    }

    // The folder is given relative to the test root and so includes the drive's own directory, as
    // in "c/SUB".
    void startIn(const std::string& folder) { configureDrives("C=" + driveC(), root() + "/" + folder); }

    // Runs body on the program thread; when it stops in a message box, checks
    // the box's text and colour, dismisses it with a key and lets it go on.
    // Returns the exit code, or -1 when the body returned.
    int runExpectingMessage(std::function<void()> body, const std::string& message,
                            BYTE colour = 0x4F) {
        // Comes back when the program either waits for input or has ended, so the state must be
        // asked before the box is read.
        tb::startProgram(std::move(body));
        EXPECT_TRUE(tb::programRunning()) << "no message box was shown";
        // With no box there is nothing to dismiss, so the result is returned here instead of
        // resuming a program that has ended.
        if (!tb::programRunning()) return tb::exitCode() ? int(*tb::exitCode()) : -1;
        std::string line = tb::cellsText(11, 20, 40);
        // Searches within the 40 cells, so the message may be centred or padded; the line is
        // printed if the text is missing.
        EXPECT_NE(line.find(message), std::string::npos) << line;
        EXPECT_EQ(tb::cellsAttributes(11, 20, 40), tb::attributeRun(colour, 40));
        // The key must be queued before the program resumes, because the box is waiting for it.
        tb::pushKey('x');
        tb::resume();
        // One key has to be enough: a second message box would leave the program running and fail
        // here.
        EXPECT_FALSE(tb::programRunning());
        return tb::exitCode() ? int(*tb::exitCode()) : -1;
    }

    static void textCursor(USHORT* row, USHORT* column) { VioGetCurPos(row, column, 0); }
};

TEST_F(PanelDisplayTest, TheFrameHasTheMenuBarFramesDividersAndHeadings) {
    // Written outside the panels, on the message row, to show that drawing the frame clears rows
    // 23 and 24 too.
    VioWrtCharStr("stale", 5, 23, 10, 0);
    drawScreenFrame();
    expectRow(0, Row(MENU, 0x71));
    expectRow(1, Row(TOP + TOP, 0x17));
    Row headings(DIVIDERS + DIVIDERS, 0x17);
    // The right half repeats the headings 40 columns further on, so "Name" stands at columns 5 and
    // 45.
    for (unsigned side = 0; side < 2; ++side) {
        headings.put(5 + 40 * side, "Name", 0x1E).put(16 + 40 * side, "Size", 0x1E);
        headings.put(26 + 40 * side, "Date", 0x1E).put(34 + 40 * side, "Time", 0x1E);
    }
    expectRow(2, headings);
    for (unsigned r = 3; r <= 21; ++r) expectRow(r, Row(DIVIDERS + DIVIDERS, 0x17));
    expectRow(22, Row(BOTTOM + BOTTOM, 0x17));
    expectRow(23, Row(std::string(80, ' '), 0x07));
    expectRow(24, Row(std::string(80, ' '), 0x07));
}

TEST_F(PanelDisplayTest, AnEmptyRootShowsBlankLinesTheBarAndAZeroFooter) {
    drawScreenFrame();
    refreshPanels();
    expectRow(1, titleRow(title("C:\\"), 0x1E, title("C:\\"), 0x17));
    // Spelled out with fixed columns, so that the centring is also checked without titleRow's own
    // arithmetic.
    EXPECT_EQ(tb::cellsText(1, 15, 9), glyphs(" \x1E C:\\ \x1E "));
    EXPECT_EQ(tb::cellsText(1, 55, 9), glyphs(" \x1E C:\\ \x1E "));
    // The bar is shown on row 3 even though no entry stands there.
    expectRow(3, Row(DIVIDERS + DIVIDERS, 0x17).put(1, BLANK_LINE, 0x67));
    for (unsigned r = 4; r <= 21; ++r) expectRow(r, Row(DIVIDERS + DIVIDERS, 0x17));
    expectRow(22, footerRow(footer(0, 0), footer(0, 0)));
    expectRow(24, promptRow("[C:\\]"));
    for (PanelSide side : {LEFT_PANEL, RIGHT_PANEL}) {
        EXPECT_STREQ(state.panels[side].path, "C:\\");
        EXPECT_EQ(state.panels[side].entryCount, 0);
        // An empty list has 0 here and not -1, the same value as a list of one entry, so
        // entryCount is needed to tell them apart.
        EXPECT_EQ(state.panels[side].bottomIndex, 0);
    }
    EXPECT_EQ(state.activeSide, LEFT_PANEL);
    EXPECT_EQ(state.cursorRow, 3);
    EXPECT_EQ(state.cursorColumn, 1);
    EXPECT_EQ(mouseState().pointer.row, 3);
    EXPECT_EQ(mouseState().pointer.col, 38);
    USHORT row = 0, column = 0;
    textCursor(&row, &column);
    EXPECT_EQ(row, 24);
    // The text cursor stands right after the prompt, and "[C:\]" is 5 characters long.
    EXPECT_EQ(column, 5);
}

TEST_F(PanelDisplayTest, ALongListShowsItsFirstNineteenEntriesAndCountsThemAll) {
    for (unsigned i = 0; i < 25; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "c/F%05u.TXT", i);
        makeFile(name, "x");
        // The list shows date and time, so a fixed time keeps the expected cells independent of
        // when the test runs.
        setModified(name, 1989, 3, 7, 14, 5);
    }
    drawScreenFrame();
    refreshPanels();
    const Panel& left = state.panels[LEFT_PANEL];
    EXPECT_EQ(left.entryCount, 25);
    // 19 rows from entry 0 end with entry 18, while entryCount and the footer cover all 25.
    EXPECT_EQ(left.bottomIndex, 18);
    for (unsigned r = 3; r <= 21; ++r) {
        char name[9];
        std::snprintf(name, sizeof name, "f%05u", r - 3);
        DirEntry e = record(FILE_MARKER, name, ".txt", "1");
        // The list shows 38 characters of the record from its second one on; text[0] is not drawn.
        std::string cells = std::string(e.text + 1, 38);
        // Both panels list the same directory, but the bar is in the active left one alone.
        expectRow(r, Row(DIVIDERS + DIVIDERS, 0x17)
                         .put(1, cells, r == 3 ? 0x67 : 0x17)
                         .put(41, cells, 0x17));
    }
    expectRow(22, footerRow(footer(25, left.totalBytes), footer(25, left.totalBytes)));
}

// The one entry is "..", which counts as a file in the footer and so gives the singular form.
TEST_F(PanelDisplayTest, ASubdirectoryWithoutFilesSaysOneFileUses) {
    makeDir("c/SUB");
    startIn("c/SUB");
    drawScreenFrame();
    refreshPanels();
    const Panel& left = state.panels[LEFT_PANEL];
    EXPECT_EQ(left.entryCount, 1);
    expectRow(22, footerRow(footer(1, left.totalBytes), footer(1, left.totalBytes)));
    expectRow(1, titleRow(title("C:\\SUB"), 0x1E, title("C:\\SUB"), 0x17));
    expectRow(24, promptRow("[C:\\SUB]"));
}

TEST_F(PanelDisplayTest, ALongPathShowsItsFirstThirtyThreeCharactersInTheTitle) {
    const std::string folder = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/E";
    makeDir("c/" + folder);
    startIn("c/" + folder);
    drawScreenFrame();
    refreshPanels();
    const std::string path = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\E";
    ASSERT_EQ(path.size(), 40u);
    EXPECT_EQ(state.panels[LEFT_PANEL].path, path);
    // At 39 cells the title starts at (40 - 39) / 2 = 0. It covers the left corner of its half and
    // leaves the right corner at column 39.
    expectRow(1, Row(TOP + TOP, 0x17)
                     .put(0, title(path), 0x1E)
                     .put(40, title(path), 0x17));
    EXPECT_EQ(title(path).size(), 39u);
}

TEST_F(PanelDisplayTest, LoadingTheRightPanelPutsTheBarAndPointerThere) {
    makeDir("c/SUB");
    makeFile("c/SUB/A.TXT", "a");
    drawScreenFrame();
    refreshPanels();
    // Text without attributes, because the left entry is expected to lose the bar's colour.
    std::string leftBefore = tb::cellsText(3, 0, 40);
    // The panel's own path decides where it goes: activatePanel makes that directory current and
    // loadPanel then reads it.
    std::snprintf(state.panels[RIGHT_PANEL].path, 80, "C:\\SUB");
    activatePanel(RIGHT_PANEL);
    loadPanel(RIGHT_PANEL);
    EXPECT_EQ(state.activeSide, RIGHT_PANEL);
    EXPECT_EQ(state.cursorRow, 3);
    EXPECT_EQ(state.cursorColumn, 41);
    EXPECT_EQ(mouseState().pointer.row, 3);
    EXPECT_EQ(mouseState().pointer.col, 41);
    EXPECT_EQ(state.panels[RIGHT_PANEL].entryCount, 2);  // .. and a.txt
    EXPECT_EQ(tb::cellsAttributes(3, 41, 38), tb::attributeRun(0x67, 38));
    EXPECT_EQ(tb::cellsText(3, 41, 2), "..");
    EXPECT_EQ(tb::cellsText(4, 41, 8), "a       ");
    // The left panel's bar is gone, its entry otherwise unchanged.
    EXPECT_EQ(tb::cellsAttributes(3, 1, 38), tb::attributeRun(0x17, 38));
    EXPECT_EQ(tb::cellsText(3, 0, 40), leftBefore);
    expectRow(1, titleRow(title("C:\\"), 0x17, title("C:\\SUB"), 0x1E));
    expectRow(24, promptRow("[C:\\SUB]"));
    char name[FILE_NAME_SIZE];
    selectedFileName(name);
    EXPECT_STREQ(name, "..");
}

// Stops the load at a chosen pointer call by making that call fail; while the message box waits,
// the screen shows how far the load had come.
TEST_F(PanelDisplayTest, LoadingMovesThePointerBeforeTheListIsWrittenAndAfterIt) {
    makeFile("c/A.TXT", "a");
    drawScreenFrame();
    refreshPanels();
    const std::string marker = "marker";
    struct Case {
        PanelSide side;
        unsigned failingCall;  // the call of MouSetPtrPos that fails
        // On the left the pointer still stands at 38, where the start put it. On the right the
        // first call has moved it to 78, and the second, which would take it to 41, fails.
        USHORT pointerColumn;  // where the pointer stands when it fails
        bool listWritten;      // whether the list is already written then
    };
    const Case cases[] = {
        {LEFT_PANEL, 1, 38, false},
        {RIGHT_PANEL, 2, 78, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " call " + std::to_string(c.failingCall));
        startOnDriveC();
        unsigned column = c.side == LEFT_PANEL ? 1 : 41;
        // Row 5 lies below the one entry of the root, so the marker there disappears once the
        // list's blank rows are written. The marker on row 22 lasts until the footer is drawn.
        VioWrtCharStr(marker.c_str(), USHORT(marker.size()), 5, USHORT(column), 0);
        VioWrtCharStr(marker.c_str(), USHORT(marker.size()), 22, USHORT(column + 1), 0);
        // Injected after the start, because refreshPanels positions the pointer too and the number
        // counts calls from here on.
        tb::injectFault("MouSetPtrPos", c.failingCall, 87);
        tb::startProgram([&c] {
            activatePanel(c.side);
            loadPanel(c.side);
        });
        // The program has to be waiting in its box; had it ended, the checks below would not be
        // looking at a half-finished load.
        ASSERT_TRUE(tb::programRunning());
        EXPECT_EQ(mouseState().pointer.row, 3);
        EXPECT_EQ(mouseState().pointer.col, c.pointerColumn);
        // The blank list row under the marker is written with the list.
        EXPECT_EQ(tb::cellsText(5, column, 6), c.listWritten ? "      " : marker);
        // The old bar is gone from the left panel; no bar is drawn yet, nor the footer.
        EXPECT_EQ(tb::cellsAttributes(3, 1, 38), tb::attributeRun(0x17, 38));
        EXPECT_EQ(tb::cellsAttributes(3, 41, 38), tb::attributeRun(0x17, 38));
        EXPECT_EQ(tb::cellsText(22, column + 1, 6), marker);
        tb::pushKey('x');
        tb::resume();
        // A pointer that cannot be positioned is fatal, so the program ends with code 1 after the
        // key.
        EXPECT_EQ(tb::exitCode(), 1);
    }
}

TEST_F(PanelDisplayTest, TitlesAndTheFooterAreWrittenOnAFreshFrame) {
    makeDir("c/SUB");
    drawScreenFrame();
    refreshPanels();
    // What stands on the frame rows besides the titles and footers, such as
    // the ends of longer ones shown before.
    VioWrtCharStr("old", 3, 1, 2, 0);
    VioWrtCharStr("old", 3, 1, 75, 0);
    VioWrtCharStr("old", 3, 22, 2, 0);
    VioWrtCharStr("old", 3, 22, 75, 0);
    activatePanel(LEFT_PANEL);
    // The whole top frame is new; only the loaded panel's bottom frame.
    expectRow(1, titleRow(title("C:\\"), 0x1E, title("C:\\"), 0x17));
    // activatePanel leaves the bottom row alone; the footer is the work of loadPanel.
    EXPECT_EQ(tb::cellsText(22, 2, 3), "old");
    loadPanel(LEFT_PANEL);
    const std::string leftFooter = footer(1, state.panels[LEFT_PANEL].totalBytes);
    Row bottom(BOTTOM + BOTTOM, 0x17);
    bottom.put((40 - unsigned(leftFooter.size())) / 2, leftFooter, 0x1E);
    bottom.put(40 + (40 - unsigned(leftFooter.size())) / 2, leftFooter, 0x1E);
    // VioWrtCharStr writes characters and keeps the attributes already there, so the leftover has
    // the frame's colour.
    bottom.put(75, "old", 0x17);
    expectRow(22, bottom);
}

TEST_F(PanelDisplayTest, RefreshingReadsEachPanelFromItsOwnDirectoryAndKeepsTheActiveOne) {
    makeFile("c/ROOT.TXT", "r");
    makeFile("c/SUB/INNER.TXT", "i");
    for (PanelSide active : {LEFT_PANEL, RIGHT_PANEL}) {
        SCOPED_TRACE(int(active));
        startOnDriveC();
        // The active panel's directory becomes SUB, as a typed CD makes it.
        PanelSide other = active == LEFT_PANEL ? RIGHT_PANEL : LEFT_PANEL;
        activatePanel(active);
        // Changes the directory behind the panel's back; its stored path still says "C:\" until
        // refreshPanels asks for the current one.
        ASSERT_EQ(DosChDir("SUB", 0), NO_ERROR);
        refreshPanels();

        EXPECT_EQ(state.activeSide, active);
        EXPECT_STREQ(state.panels[active].path, "C:\\SUB");
        EXPECT_STREQ(state.panels[other].path, "C:\\");
        unsigned activeColumn = active == LEFT_PANEL ? 1 : 41;
        unsigned otherColumn = active == LEFT_PANEL ? 41 : 1;
        // Row 4 is the second entry: row 3 holds ".." in SUB and the folder SUB in the root.
        EXPECT_EQ(tb::cellsText(4, activeColumn, 12), "inner   .txt");
        EXPECT_EQ(tb::cellsText(4, otherColumn, 12), "root    .txt");
        EXPECT_EQ(state.cursorRow, 3);
        EXPECT_EQ(state.cursorColumn, activeColumn);
        EXPECT_EQ(tb::cellsAttributes(3, activeColumn, 38), tb::attributeRun(0x67, 38));
        EXPECT_EQ(tb::cellsAttributes(3, otherColumn, 38), tb::attributeRun(0x17, 38));
        expectRow(24, promptRow("[C:\\SUB]"));
        // The other panel was read from the root, yet the current directory must end up as the
        // active panel's.
        EXPECT_EQ(currentDirectory(), "SUB");
    }
}

TEST_F(PanelDisplayTest, SwitchingPanelsKeepsTheTypedTextAfterTheNewPrompt) {
    makeDir("c/SUB");
    drawScreenFrame();
    refreshPanels();
    std::snprintf(state.panels[RIGHT_PANEL].path, 80, "C:\\SUB");
    // The two blanks inside the text have to survive, while the trailing blanks and the trailing
    // bar character are cut off.
    const char typed[] = "copy a  b \xB3  ";
    VioWrtCharStr(typed, sizeof typed - 1, 24, 5, 0);
    activatePanel(RIGHT_PANEL);
    EXPECT_STREQ(state.commandLine.commandText, "copy a  b");
    EXPECT_STREQ(state.commandLine.commandPrompt, "[C:\\SUB]");
    expectRow(24, promptRow("[C:\\SUB]copy a  b"));
    USHORT row = 0, column = 0;
    textCursor(&row, &column);
    EXPECT_EQ(row, 24);
    // The prompt "[C:\SUB]" takes 8 cells and the kept text 9, so the cursor goes to column 17.
    EXPECT_EQ(column, 8 + 9);
    EXPECT_EQ(currentDirectory(), "SUB");
}

TEST_F(PanelDisplayTest, TextReachingTheLastColumnLeavesTheTextCursorWhereItWas) {
    makeDir("c/SUB");
    drawScreenFrame();
    refreshPanels();
    std::snprintf(state.panels[RIGHT_PANEL].path, 80, "C:\\SUB");
    const std::string typed = std::string(74, 'x') + "y";  // "[C:\]" and 75 characters: 80
    VioWrtCharStr(typed.c_str(), USHORT(typed.size()), 24, 5, 0);
    // A position away from the prompt row, so that any move of the text cursor would be noticed.
    VioSetCurPos(7, 9, 0);
    activatePanel(LEFT_PANEL);
    // 5 + 75 = 80 cells fill the row, which leaves no column after the text for the cursor.
    expectRow(24, promptRow("[C:\\]" + typed));
    USHORT row = 0, column = 0;
    textCursor(&row, &column);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 9);

    activatePanel(RIGHT_PANEL);  // a longer prompt: what passes column 79 is not shown
    // Just the display is cut, to 80 - 8 = 72 characters; commandText keeps the full 75 for a
    // later, shorter prompt.
    EXPECT_EQ(std::string(state.commandLine.commandText), typed);
    expectRow(24, promptRow("[C:\\SUB]" + typed.substr(0, 72)));
    textCursor(&row, &column);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 9);
}

TEST_F(PanelDisplayTest, BeforeTheFirstPromptTheTextReadBackKeepsWithinCommandText) {
    // No prompt yet: the whole row would be the typed text, one character
    // more than commandText holds with its terminator.
    const std::string row24 = std::string(79, 'x') + "y";
    VioWrtCharStr(row24.c_str(), 80, 24, 0, 0);
    ASSERT_STREQ(state.commandLine.commandPrompt, "");
    // Fills in the panel's path, which activatePanel needs for the prompt, as refreshPanels has
    // not run here.
    queryCurrentPath();
    activatePanel(LEFT_PANEL);
    // strnlen stops at the size of the field, so a missing terminator would give 80 here instead
    // of reading on.
    EXPECT_EQ(strnlen(state.commandLine.commandText, sizeof state.commandLine.commandText), 79u);
    EXPECT_EQ(std::string(state.commandLine.commandText), std::string(79, 'x'));
    EXPECT_EQ(state.commandLine.commandReadLength, 79);
    // Of the 79 characters kept, 80 - 5 = 75 fit after the prompt; the final y was dropped when
    // the row was read.
    expectRow(24, promptRow("[C:\\]" + std::string(75, 'x')));
}

TEST_F(PanelDisplayTest, TheLongestDirectoryThatFitsFillsPathAndPrompt) {
    // 74 characters below the root: "C:\" and it make 77, the prompt 79.
    const std::string folder = "DIRNAME1/DIRNAME2/DIRNAME3/DIRNAME4/DIRNAME5/DIRNAME6/DIRNAME7/DIRNAME8/XX";
    ASSERT_EQ(folder.size(), 74u);
    makeDir("c/" + folder);
    startIn("c/" + folder);
    drawScreenFrame();
    refreshPanels();
    std::string path = "C:\\" + folder;
    for (char& c : path)
        if (c == '/') c = '\\';
    EXPECT_EQ(state.panels[LEFT_PANEL].path, path);
    EXPECT_EQ(state.commandLine.commandPrompt, "[" + path + "]");
    expectRow(24, promptRow("[" + path + "]"));
    USHORT row = 0, column = 0;
    textCursor(&row, &column);
    // The prompt covers columns 0 to 78, so the cursor still has column 79, the last one.
    EXPECT_EQ(column, 79);
}

TEST_F(PanelDisplayTest, ADirectoryTooLongForThePanelLeavesThePanelWhereItWas) {
    // One character more than the longest that fits: 75 below the root make a path of 78 and a
    // prompt of 80.
    const std::string folder = "DIRNAME1/DIRNAME2/DIRNAME3/DIRNAME4/DIRNAME5/DIRNAME6/DIRNAME7/DIRNAME8/XXX";
    makeDir("c/" + folder);
    makeFile("c/ROOT.TXT", "r");
    drawScreenFrame();
    refreshPanels();
    std::string deep = "C:\\" + folder;
    ASSERT_EQ(DosChDir(deep.c_str(), 0), NO_ERROR);  // as a typed CD would
    int exit = runExpectingMessage(
        [] {
            // The failed query leaves the old path in place, so the two calls after it return to
            // the root and list it again.
            queryCurrentPath();
            activatePanel(state.activeSide);
            loadPanel(state.activeSide);
        },
        "directory error = SYS0111");
    EXPECT_EQ(exit, -1);
    EXPECT_STREQ(state.panels[LEFT_PANEL].path, "C:\\");
    EXPECT_STREQ(state.panels[RIGHT_PANEL].path, "C:\\");
    EXPECT_EQ(state.panels[LEFT_PANEL].entryCount, 2);  // root.txt and the deep folder's top
    expectRow(24, promptRow("[C:\\]"));
}

// There is no earlier panel path to fall back on here, so both panels take the root of the drive.
// One message covers both, since a second box would fail runExpectingMessage.
TEST_F(PanelDisplayTest, StartingInADirectoryTooLongForThePanelShowsTheDriveRoot) {
    const std::string folder = "DIRNAME1/DIRNAME2/DIRNAME3/DIRNAME4/DIRNAME5/DIRNAME6/DIRNAME7/DIRNAME8/XXX";
    makeDir("c/" + folder);
    startIn("c/" + folder);
    int exit = runExpectingMessage(
        [] {
            drawScreenFrame();
            refreshPanels();
        },
        "directory error = SYS0111");
    EXPECT_EQ(exit, -1);
    EXPECT_STREQ(state.panels[LEFT_PANEL].path, "C:\\");
    EXPECT_STREQ(state.panels[RIGHT_PANEL].path, "C:\\");
    EXPECT_EQ(state.panels[LEFT_PANEL].entryCount, 1);  // DIRNAME1
    expectRow(24, promptRow("[C:\\]"));
}

TEST_F(PanelDisplayTest, FailuresAreReportedAndTheFatalOnesEndTheProgram) {
    struct Case {
        const char* operation;
        unsigned nth;
        USHORT error;
        std::function<void()> action;
        const char* message;
        // As returned by runExpectingMessage: 1 when the program ended itself, -1 when it carried
        // on after the message.
        int exitCode;
    };
    // Reads the current directory into the active panel and lists it again, which passes through
    // the drive, directory, mouse and search calls named in the table.
    auto update = [] {
        queryCurrentPath();
        activatePanel(state.activeSide);
        loadPanel(state.activeSide);
    };
    // The second pointer call is tested on the right, where it moves the pointer from column 78 to
    // 41.
    auto loadRight = [] {
        activatePanel(RIGHT_PANEL);
        loadPanel(RIGHT_PANEL);
    };
    const Case cases[] = {
        {"DosQCurDisk", 1, 15, update, "drive error = SYS0015", 1},
        {"DosQCurDir", 1, 111, update, "directory error = SYS0111", -1},
        {"DosSelectDisk", 1, 15, update, "invalid drive = SYS0015", 1},
        {"DosChDir", 1, 3, update, "invalid subdirectory = SYS0003", -1},
        {"MouSetPtrPos", 1, 87, update, "error positioning mouse = SYS0087", 1},
        {"MouSetPtrPos", 2, 87, loadRight, "error positioning mouse = SYS0087", 1},
        // A folder that may not be read is no broken machine; other failures are.
        {"DosFindFirst", 1, 5, update, "error opening directory search = SYS0005", -1},
        {"DosFindFirst", 1, 6, update, "error opening directory search = SYS0006", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.message);
        // A case may end the program halfway through a load, so the next one needs a new backend,
        // state and screen.
        startOnDriveC();
        tb::injectFault(c.operation, c.nth, c.error);
        EXPECT_EQ(runExpectingMessage(c.action, c.message), c.exitCode);
    }
}

// The error is reported, but the switch is completed from the stored path, so the title and prompt
// name a directory that is not the current one.
TEST_F(PanelDisplayTest, AFailedChangeOfDirectoryStillSwitchesTitlesAndPrompt) {
    makeDir("c/SUB");
    drawScreenFrame();
    refreshPanels();
    std::snprintf(state.panels[RIGHT_PANEL].path, 80, "C:\\GONE");
    int exit = runExpectingMessage([] { activatePanel(RIGHT_PANEL); }, "invalid subdirectory = SYS0003");
    EXPECT_EQ(exit, -1);
    EXPECT_EQ(state.activeSide, RIGHT_PANEL);
    expectRow(1, titleRow(title("C:\\"), 0x17, title("C:\\GONE"), 0x1E));
    expectRow(24, promptRow("[C:\\GONE]"));
}

TEST_F(PanelDisplayTest, ChangingDriveReportsWhatFailsAndKeepsAReadableDrive) {
    makeDir("d");
    configureDrives("C=" + driveC() + ";D=" + root() + "/d", driveC());
    drawScreenFrame();
    refreshPanels();
    USHORT drive = 0;
    ULONG map = 0;

    // Drives are numbered from 1 for A:, so 3 is C:, 4 is D: and 7 is G:, which is not configured.
    changeDrive(4);  // D:
    DosQCurDisk(&drive, &map);
    EXPECT_EQ(drive, 4);

    // A drive that does not exist: reported, and the current drive stays.
    EXPECT_EQ(runExpectingMessage([] { changeDrive(7); }, "invalid drive = SYS0015"), -1);
    DosQCurDisk(&drive, &map);
    EXPECT_EQ(drive, 4);

    // A drive whose directory cannot be read: the active panel's drive again.
    tb::injectFault("DosQCurDir", 1, 21);
    EXPECT_EQ(runExpectingMessage([] { changeDrive(4); }, "drive error = SYS0021"), -1);
    DosQCurDisk(&drive, &map);
    // changeDrive does not touch the panels, so the active one still has a path on C:, and that is
    // the drive returned to although D: was current before the call.
    EXPECT_EQ(drive, 3);
}

}  // namespace
