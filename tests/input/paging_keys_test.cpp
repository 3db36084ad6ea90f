// The grey paging keys: Page Down and Page Up move the bar 19 entries, Home
// and End to the first and the last entry, the list scrolling as single steps
// would scroll it; their keypad twins keep doing nothing.
#include <string>
#include <vector>

#include "tests/support/keyboard_support.h"

namespace {

using namespace keytest;

class PagingKeysTest : public KeyboardTest {
protected:
    // The active panel's list rows show its entries from topIndex on, the bar
    // on cursorRow, the other panel's rows as they were.
    static void expectListDrawn(const std::vector<std::string>& otherPanelRows) {
        const Panel& panel = state.panels[state.activeSide];
        unsigned column = state.activeSide == LEFT_PANEL ? 1 : 41;
        for (unsigned r = FIRST_LIST_ROW; r <= LAST_LIST_ROW; ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            unsigned index = panel.topIndex + r - FIRST_LIST_ROW;
            ASSERT_LT(index, panel.entryCount);
            std::string cells = tb::cellsText(r, column, ENTRY_SHOWN_LENGTH);
            EXPECT_EQ(cells, panels_test::shown(panel.entries[index]));
            BYTE colour = r == state.cursorRow ? state.colours.cursorColour : state.colours.panelColour;
            EXPECT_EQ(attributes(r).substr(column * 2, 2), tb::attributeRun(colour, 1));
            EXPECT_EQ(tb::cellsText(r, column == 1 ? 41 : 1, ENTRY_SHOWN_LENGTH),
                      otherPanelRows[r - FIRST_LIST_ROW]);
        }
    }
    static std::vector<std::string> rowsOfPanel(unsigned column) {
        std::vector<std::string> rows;
        for (unsigned r = FIRST_LIST_ROW; r <= LAST_LIST_ROW; ++r)
            rows.push_back(tb::cellsText(r, column, ENTRY_SHOWN_LENGTH));
        return rows;
    }
};

struct PageStep {
    const char* key;
    UCHAR scan;
    unsigned times;    // of the key
    unsigned barRow;   // afterwards
    unsigned topIndex;
};

// 45 files f101.txt to f145.txt in the root, which has no parent entry.
TEST_F(PagingKeysTest, PagesAndEndsMoveTheBarAsSingleStepsWouldAndStopAtTheEnds) {
    for (int i = 1; i <= 45; ++i) makeFile("c/f" + std::to_string(100 + i) + ".txt");
    showPanels();
    std::vector<std::string> rightRows = rowsOfPanel(41);
    const PageStep steps[] = {
        {"Page Up at the top", SCAN_PAGE_UP, 1, 3, 0},
        {"Home at the top", SCAN_HOME, 1, 3, 0},
        {"Page Down: entry 19", SCAN_PAGE_DOWN, 1, 21, 1},
        {"Page Down: entry 38", SCAN_PAGE_DOWN, 1, 21, 20},
        {"Page Down: the last entry", SCAN_PAGE_DOWN, 1, 21, 26},
        {"Page Down at the end", SCAN_PAGE_DOWN, 1, 21, 26},
        {"End at the end", SCAN_END, 1, 21, 26},
        {"Page Up: entry 25", SCAN_PAGE_UP, 1, 3, 25},
        {"Home", SCAN_HOME, 1, 3, 0},
        {"End", SCAN_END, 1, 21, 26},
        {"Up five times: entry 39", SCAN_UP, 5, 16, 26},
        {"Page Up from inside the page: entry 20", SCAN_PAGE_UP, 1, 3, 20},
        {"Down four times: entry 24", SCAN_DOWN, 4, 7, 20},
        {"Page Down from inside the page: entry 43", SCAN_PAGE_DOWN, 1, 21, 25},
        {"Page Up to the first entry", SCAN_PAGE_UP, 3, 3, 0},
    };
    for (const PageStep& step : steps) {
        SCOPED_TRACE(step.key);
        for (unsigned i = 0; i < step.times; ++i) EXPECT_EQ(press(GREY, step.scan), 1);
        EXPECT_EQ(state.cursorRow, step.barRow);
        EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, step.topIndex);
        EXPECT_EQ(state.panels[LEFT_PANEL].bottomIndex, step.topIndex + LIST_ROWS - 1);
        expectListDrawn(rightRows);
    }
}

// A list shorter than a page never scrolls: the bar goes to its ends.
TEST_F(PagingKeysTest, InAShortListOfTheActivePanelTheBarGoesToItsEnds) {
    for (int i = 1; i <= 45; ++i) makeFile("c/f" + std::to_string(100 + i) + ".txt");
    for (int i = 1; i <= 9; ++i) makeFile("c/sub/s" + std::to_string(i) + ".txt");
    showPanels();
    // The right panel goes into SUB: the parent entry and nine files.
    press(0x09);
    barOnto("SUB");
    press(0x0D);
    ASSERT_EQ(state.activeSide, RIGHT_PANEL);
    ASSERT_EQ(state.panels[RIGHT_PANEL].entryCount, 10);
    std::vector<std::string> leftRows = rowsOfPanel(1);
    const PageStep steps[] = {
        {"Page Down", SCAN_PAGE_DOWN, 1, 12, 0},
        {"Page Down at the end", SCAN_PAGE_DOWN, 1, 12, 0},
        {"Page Up", SCAN_PAGE_UP, 1, 3, 0},
        {"End", SCAN_END, 1, 12, 0},
        {"Home", SCAN_HOME, 1, 3, 0},
    };
    for (const PageStep& step : steps) {
        SCOPED_TRACE(step.key);
        EXPECT_EQ(press(GREY, step.scan), 1);
        EXPECT_EQ(state.cursorRow, step.barRow);
        EXPECT_EQ(state.panels[RIGHT_PANEL].topIndex, 0);
        EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 0) << "the other panel stays";
        for (unsigned r = FIRST_LIST_ROW; r <= 12; ++r) {
            BYTE colour = r == step.barRow ? state.colours.cursorColour : state.colours.panelColour;
            EXPECT_EQ(attributes(r), listAttributes(state.colours.panelColour, colour)) << r;
        }
        EXPECT_EQ(rowsOfPanel(1), leftRows);
    }
}

// Only the grey keys page: the keypad's Home, End, Page Up and Page Down (with
// NumLock off) change nothing.
TEST_F(PagingKeysTest, TheKeypadTwinsChangeNothing) {
    for (int i = 1; i <= 45; ++i) makeFile("c/f" + std::to_string(100 + i) + ".txt");
    showPanels();
    press(GREY, SCAN_DOWN);
    std::vector<std::string> before = screenRows();
    for (UCHAR scan : {SCAN_HOME, SCAN_END, SCAN_PAGE_UP, SCAN_PAGE_DOWN}) {
        SCOPED_TRACE(int(scan));
        EXPECT_EQ(press(0x00, scan), 1);
        EXPECT_EQ(screenRows(), before);
        EXPECT_EQ(state.cursorRow, 4);
    }
}

// An empty root: the bar shows the empty-directory record and stays there.
TEST_F(PagingKeysTest, InAnEmptyPanelTheKeysChangeNothing) {
    showPanels();
    ASSERT_EQ(state.panels[LEFT_PANEL].entryCount, 0);
    std::vector<std::string> before = screenRows();
    for (UCHAR scan : {SCAN_HOME, SCAN_END, SCAN_PAGE_UP, SCAN_PAGE_DOWN}) {
        SCOPED_TRACE(int(scan));
        EXPECT_EQ(press(GREY, scan), 1);
        EXPECT_EQ(screenRows(), before);
        EXPECT_EQ(state.cursorRow, FIRST_LIST_ROW);
    }
}

}  // namespace
