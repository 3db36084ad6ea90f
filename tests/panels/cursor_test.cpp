// The cursor bar, scrolling by one entry, tags and the selected name, on
// panels filled by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/cursor.h"
#include "panels/tags.h"
#include "panels/display.h"
#include "panels/entry.h"
#include "tests/support/panels_records.h"
#include "tests/support/fixture.h"

namespace {

using namespace panels_test;

// Every row's text and attributes, to show that nothing changed.
std::vector<std::string> screenSnapshot() {
    std::vector<std::string> rows;
    for (unsigned r = 0; r < SCREEN_ROWS; ++r) rows.push_back(tb::rowText(r) + tb::rowAttributes(r));
    return rows;
}

class PanelCursorTest : public KorvanelTest {
protected:
    // Draws the frame and a panel of count numbered records with the bar on row 3.
    void showPanel(PanelSide side, unsigned count) {
        drawScreenFrame();
        fillPanel(side, count);
        state.activeSide = side;
        state.cursorRow = FIRST_LIST_ROW;
        state.cursorColumn = side == LEFT_PANEL ? 1 : 41;
        redrawPanel(side);
    }
    // The bar moves as the input code moves it: old bar off, move, new bar on.
    static void barDown() {
        drawCursorNormal();
        moveCursorDown();
        drawCursorHighlighted(state.cursorRow, state.cursorColumn);
    }
    static void barUp() {
        drawCursorNormal();
        if (state.cursorRow > FIRST_LIST_ROW)
            --state.cursorRow;
        else
            scrollListDown();
        drawCursorHighlighted(state.cursorRow, state.cursorColumn);
    }
    // Puts the bar on a row the way the input code does.
    static void barTo(uint16_t row) {
        drawCursorNormal();
        state.cursorRow = row;
        drawCursorHighlighted(state.cursorRow, state.cursorColumn);
    }
    // The left panel shows entries first.. on rows 3 to 21, the bar on barRow.
    void expectLeftListShows(unsigned first, unsigned barRow) {
        for (unsigned row = FIRST_LIST_ROW; row <= LAST_LIST_ROW; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(tb::rowText(row),
                      listRow(shown(numberedRecord(first + row - FIRST_LIST_ROW)), glyphs(BLANK_LINE)));
            BYTE colour = row == barRow ? 0x67 : 0x17;
            EXPECT_EQ(tb::rowAttributes(row),
                      tb::attributeRun(0x17, 1) + tb::attributeRun(colour, 38) +
                          tb::attributeRun(0x17, 41));
        }
    }
};

TEST_F(PanelCursorTest, APanelOfNineteenEntriesNeverScrolls) {
    showPanel(LEFT_PANEL, 19);
    barTo(LAST_LIST_ROW);
    auto before = screenSnapshot();
    for (int i = 0; i < 3; ++i) barDown();
    scrollListUp();
    EXPECT_EQ(state.cursorRow, LAST_LIST_ROW);
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 0);
    EXPECT_EQ(state.panels[LEFT_PANEL].bottomIndex, 18);
    EXPECT_EQ(tb::callCount("VioScrollUp"), 1u);  // the frame's clear only
    EXPECT_EQ(screenSnapshot(), before);
}

TEST_F(PanelCursorTest, TheBarStopsOnTheLastEntryOfAShortList) {
    showPanel(LEFT_PANEL, 4);
    for (int i = 0; i < 6; ++i) barDown();
    EXPECT_EQ(state.cursorRow, 6);
    EXPECT_EQ(tb::rowAttributes(6).substr(2, 76), tb::attributeRun(0x67, 38));
    EXPECT_EQ(tb::rowText(7), listRow(glyphs(BLANK_LINE), glyphs(BLANK_LINE)));
}

TEST_F(PanelCursorTest, PanelsOfNoneOrOneEntryNeverScrollUp) {
    for (unsigned count : {0u, 1u}) {
        SCOPED_TRACE(count);
        showPanel(LEFT_PANEL, count);
        auto before = screenSnapshot();
        unsigned scrolls = tb::callCount("VioScrollUp");
        for (int i = 0; i < 1000; ++i) scrollListUp();
        EXPECT_EQ(tb::callCount("VioScrollUp"), scrolls);
        EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 0);
        EXPECT_EQ(state.cursorRow, FIRST_LIST_ROW);
        EXPECT_EQ(screenSnapshot(), before);
    }
}

TEST_F(PanelCursorTest, SixStepsDownFromTheLastRowShowEntriesSixToTwentyFour) {
    showPanel(LEFT_PANEL, 25);
    barTo(LAST_LIST_ROW);
    unsigned writesBefore = tb::callCount("VioWrtCharStrAtt");
    for (int i = 0; i < 6; ++i) moveCursorDown();
    // One scroll and one written entry per step.
    EXPECT_EQ(tb::callCount("VioScrollUp"), 1u + 6u);
    EXPECT_EQ(tb::callCount("VioWrtCharStrAtt"), writesBefore + 6);
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 6);
    EXPECT_EQ(state.panels[LEFT_PANEL].bottomIndex, 24);
    EXPECT_EQ(state.cursorRow, LAST_LIST_ROW);
    for (unsigned row = FIRST_LIST_ROW; row <= LAST_LIST_ROW; ++row)
        EXPECT_EQ(tb::cellsText(row, 1, 38), shown(numberedRecord(6 + row - FIRST_LIST_ROW)));

    auto before = screenSnapshot();
    moveCursorDown();
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 6);
    EXPECT_EQ(state.cursorRow, LAST_LIST_ROW);
    EXPECT_EQ(screenSnapshot(), before);
}

TEST_F(PanelCursorTest, TheBarFollowsScrollingAsTheInputCodeMovesIt) {
    showPanel(LEFT_PANEL, 25);
    for (int i = 0; i < 18 + 6; ++i) barDown();
    expectLeftListShows(6, LAST_LIST_ROW);
    for (int i = 0; i < 18; ++i) barUp();  // up to row 3
    drawCursorNormal();
    unsigned writesBefore = tb::callCount("VioWrtCharStrAtt");
    scrollListDown();
    scrollListDown();
    // One scroll and one written entry per step.
    EXPECT_EQ(tb::callCount("VioScrollDn"), 2u);
    EXPECT_EQ(tb::callCount("VioWrtCharStrAtt"), writesBefore + 2);
    EXPECT_EQ(state.cursorRow, FIRST_LIST_ROW);
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 4);
    EXPECT_EQ(state.panels[LEFT_PANEL].bottomIndex, 22);
    expectLeftListShows(4, FIRST_LIST_ROW);
}

TEST_F(PanelCursorTest, ScrollingDownAtTheTopChangesNothing) {
    showPanel(LEFT_PANEL, 25);
    barTo(7);
    auto before = screenSnapshot();
    scrollListDown();
    EXPECT_EQ(state.cursorRow, 7);
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 0);
    EXPECT_EQ(tb::callCount("VioScrollDn"), 0u);
    EXPECT_EQ(screenSnapshot(), before);
}

TEST_F(PanelCursorTest, TheRightPanelScrollsOnlyItsOwnColumns) {
    drawScreenFrame();
    fillPanel(LEFT_PANEL, 25);
    redrawPanel(LEFT_PANEL);  // the bar still stands off the screen: entries only
    fillPanel(RIGHT_PANEL, 25);
    state.activeSide = RIGHT_PANEL;
    state.cursorColumn = 41;
    state.cursorRow = LAST_LIST_ROW;
    redrawPanel(RIGHT_PANEL);
    barDown();
    EXPECT_EQ(state.panels[RIGHT_PANEL].topIndex, 1);
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 0);
    for (unsigned row = FIRST_LIST_ROW; row <= LAST_LIST_ROW; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(tb::rowText(row), listRow(shown(numberedRecord(row - FIRST_LIST_ROW)),
                                            shown(numberedRecord(row - FIRST_LIST_ROW + 1))));
        BYTE colour = row == LAST_LIST_ROW ? 0x67 : 0x17;
        EXPECT_EQ(tb::rowAttributes(row),
                  tb::attributeRun(0x17, 41) + tb::attributeRun(colour, 38) + tb::attributeRun(0x17, 1));
    }
}

TEST_F(PanelCursorTest, AnEntryScrolledIntoViewShowsItsTag) {
    // Scrolled up by one, entry 19 comes in on row 21; scrolled back, entry 0 on row 3.
    showPanel(LEFT_PANEL, 25);
    Panel& left = state.panels[LEFT_PANEL];
    left.entries[0].text[ENTRY_TAG] = TAG_MARK;
    left.entries[19].text[ENTRY_TAG] = TAG_MARK;
    left.taggedCount = 2;
    barTo(LAST_LIST_ROW);
    drawCursorNormal();
    scrollListUp();
    EXPECT_EQ(tb::cellsAttributes(LAST_LIST_ROW, 1, 38), tb::attributeRun(0x1E, 38));
    EXPECT_EQ(tb::cellsText(LAST_LIST_ROW, 38, 1), glyphs("\x1B"));
    scrollListDown();
    EXPECT_EQ(left.topIndex, 0);
    EXPECT_EQ(tb::cellsText(FIRST_LIST_ROW, 1, 38), shown(left.entries[0]));
    EXPECT_EQ(tb::cellsAttributes(FIRST_LIST_ROW, 1, 38), tb::attributeRun(0x1E, 38));
    // An untagged entry comes in in the panel colour.
    left.entries[19].text[ENTRY_TAG] = ' ';
    scrollListUp();
    EXPECT_EQ(tb::cellsAttributes(LAST_LIST_ROW, 1, 38), tb::attributeRun(0x17, 38));
}

TEST_F(PanelCursorTest, TheBarHasItsColoursTaggedAndUntagged) {
    struct Case {
        bool tagged;
        BYTE normal, highlighted;
    };
    for (Case c : {Case{false, 0x17, 0x67}, Case{true, 0x1E, 0x6E}}) {
        SCOPED_TRACE(c.tagged);
        showPanel(RIGHT_PANEL, 5);
        state.panels[RIGHT_PANEL].entries[2].text[ENTRY_TAG] = c.tagged ? TAG_MARK : ' ';
        drawCursorHighlighted(5, 77);  // any column of the right half
        EXPECT_EQ(tb::rowAttributes(5), tb::attributeRun(0x17, 41) +
                                            tb::attributeRun(c.highlighted, 38) +
                                            tb::attributeRun(0x17, 1));
        EXPECT_EQ(tb::rowText(5), listRow(glyphs(BLANK_LINE), shown(state.panels[RIGHT_PANEL].entries[2])));
        EXPECT_EQ(state.cursorRow, FIRST_LIST_ROW);  // drawing does not move the bar
        state.cursorRow = 5;
        drawCursorNormal();
        EXPECT_EQ(tb::rowAttributes(5), tb::attributeRun(0x17, 41) + tb::attributeRun(c.normal, 38) +
                                            tb::attributeRun(0x17, 1));
    }
}

TEST_F(PanelCursorTest, TheBarIsNotDrawnBeforeAPanelIsLoaded) {
    drawScreenFrame();
    fillPanel(LEFT_PANEL, 5);
    fillPanel(RIGHT_PANEL, 5);
    ASSERT_EQ(state.cursorRow, 99);
    auto before = screenSnapshot();
    drawCursorNormal();
    EXPECT_EQ(screenSnapshot(), before);
}

TEST_F(PanelCursorTest, TogglingTagsFilesButNeverTheParentEntry) {
    drawScreenFrame();
    Panel& left = state.panels[LEFT_PANEL];
    left.entries[0] = parentRecord();
    left.entries[1] = fileRecord("readme", ".txt");
    left.entryCount = 2;
    left.bottomIndex = 1;
    state.activeSide = LEFT_PANEL;

    toggleTag(4, 0);
    EXPECT_EQ(left.entries[1].text[ENTRY_TAG], TAG_MARK);
    EXPECT_EQ(left.taggedCount, 1);
    EXPECT_EQ(tb::cellsText(4, 1, 38), shown(left.entries[1]));
    EXPECT_EQ(tb::cellsText(4, 38, 1), glyphs("\x1B"));
    EXPECT_EQ(tb::cellsAttributes(4, 1, 38), tb::attributeRun(0x1E, 38));

    toggleTag(4, 39);  // any column of the left half
    EXPECT_EQ(left.entries[1].text[ENTRY_TAG], ' ');
    EXPECT_EQ(left.taggedCount, 0);
    EXPECT_EQ(tb::cellsAttributes(4, 1, 38), tb::attributeRun(0x17, 38));
    EXPECT_EQ(tb::cellsText(4, 38, 1), " ");

    toggleTag(3, 1);
    EXPECT_FALSE(entryIsTagged(&left.entries[0]));
    EXPECT_EQ(left.taggedCount, 0);
    EXPECT_EQ(tb::cellsAttributes(3, 1, 38), tb::attributeRun(0x17, 38));

    // Rows outside the list hold no entry: nothing is tagged and nothing is written.
    auto before = screenSnapshot();
    for (uint16_t row : {0, 2, 22, 24, 99}) toggleTag(row, 1);
    EXPECT_EQ(left.taggedCount, 0);
    for (unsigned i = 0; i < 120; ++i) EXPECT_FALSE(entryIsTagged(&left.entries[i])) << i;
    EXPECT_EQ(screenSnapshot(), before);

    // A tag that another operation put on the parent entry can be removed.
    left.entries[0].text[ENTRY_TAG] = TAG_MARK;
    left.taggedCount = 1;
    toggleTag(3, 1);
    EXPECT_EQ(left.entries[0].text[ENTRY_TAG], ' ');
    EXPECT_EQ(left.taggedCount, 0);
}

TEST_F(PanelCursorTest, TogglingATagInTheRightPanelUsesItsScrolledWindow) {
    showPanel(RIGHT_PANEL, 25);
    barTo(LAST_LIST_ROW);
    moveCursorDown();
    moveCursorDown();
    toggleTag(3, 40);
    EXPECT_TRUE(entryIsTagged(&state.panels[RIGHT_PANEL].entries[2]));
    EXPECT_EQ(state.panels[RIGHT_PANEL].taggedCount, 1);
    EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 0);
    EXPECT_EQ(tb::cellsText(3, 41, 38), shown(state.panels[RIGHT_PANEL].entries[2]));
    EXPECT_EQ(tb::cellsAttributes(3, 41, 38), tb::attributeRun(0x1E, 38));
}

TEST_F(PanelCursorTest, RedrawingAPanelShowsItsTagsAndTheBarOnly) {
    showPanel(LEFT_PANEL, 25);
    Panel& left = state.panels[LEFT_PANEL];
    barTo(5);
    left.entries[2].text[ENTRY_TAG] = TAG_MARK;
    left.entries[4].text[ENTRY_TAG] = TAG_MARK;
    left.taggedCount = 2;
    std::string titleRow = tb::rowText(1) + tb::rowAttributes(1);
    std::string footerRow = tb::rowText(22) + tb::rowAttributes(22);
    redrawPanel(LEFT_PANEL);
    for (unsigned row = FIRST_LIST_ROW; row <= LAST_LIST_ROW; ++row) {
        SCOPED_TRACE(row);
        unsigned index = row - FIRST_LIST_ROW;
        EXPECT_EQ(tb::cellsText(row, 1, 38), shown(left.entries[index]));
        BYTE colour = row == 5 ? 0x6E : index == 4 ? 0x1E : 0x17;
        EXPECT_EQ(tb::cellsAttributes(row, 1, 38), tb::attributeRun(colour, 38));
    }
    EXPECT_EQ(tb::rowText(1) + tb::rowAttributes(1), titleRow);
    EXPECT_EQ(tb::rowText(22) + tb::rowAttributes(22), footerRow);
}

TEST_F(PanelCursorTest, RedrawingAShortPanelLeavesTheRowsBelowItsEntries) {
    showPanel(LEFT_PANEL, 3);
    VioWrtCharStr("marker", 6, 10, 1, 0);
    redrawPanel(LEFT_PANEL);
    EXPECT_EQ(tb::cellsText(10, 1, 6), "marker");
}

TEST_F(PanelCursorTest, TheSelectedNameIsTheFirstTaggedEntryElseTheOneUnderTheBar) {
    showPanel(LEFT_PANEL, 25);
    Panel& left = state.panels[LEFT_PANEL];
    left.entries[0] = parentRecord();
    char name[FILE_NAME_SIZE];

    barTo(3);
    selectedFileName(name);
    EXPECT_STREQ(name, "..");

    barTo(9);
    selectedFileName(name);
    EXPECT_STREQ(name, "f00006.txt");

    toggleTag(10, 1);  // entry 7
    toggleTag(7, 1);   // entry 4
    selectedFileName(name);
    EXPECT_STREQ(name, "f00004.txt");

    // Scrolled: the bar's entry counts from topIndex.
    toggleTag(7, 1);
    toggleTag(10, 1);
    barTo(LAST_LIST_ROW);
    moveCursorDown();
    selectedFileName(name);
    EXPECT_STREQ(name, "f00019.txt");

    // A tag count without a tagged entry names nothing, not the entry under the bar.
    left.taggedCount = 1;
    selectedFileName(name);
    EXPECT_STREQ(name, "");
    left.taggedCount = 0;

    // Off the list the bar names nothing, not a stale record below the listing.
    state.cursorRow = 99;
    left.entries[left.topIndex + 99 - FIRST_LIST_ROW] = fileRecord("stale", ".old");
    selectedFileName(name);
    EXPECT_STREQ(name, "");
}

TEST_F(PanelCursorTest, TheSelectedNameOfTheRightPanelWhenItIsActive) {
    showPanel(LEFT_PANEL, 5);
    showPanel(RIGHT_PANEL, 5);
    state.panels[RIGHT_PANEL].entries[1] = directoryRecord("OS2");
    barTo(4);
    char name[FILE_NAME_SIZE];
    selectedFileName(name);
    EXPECT_STREQ(name, "OS2");
    EXPECT_EQ(activeEntryCount(), 5);
    state.panels[LEFT_PANEL].entryCount = 9;
    state.activeSide = LEFT_PANEL;
    EXPECT_EQ(activeEntryCount(), 9);
}

TEST_F(PanelCursorTest, UntaggingParentEntriesRemovesOneTagAtATime) {
    struct Case {
        bool leftTagged, rightTagged;
        bool leftAfter, rightAfter;
    };
    const Case cases[] = {
        {true, false, false, false},
        {false, true, false, false},
        {true, true, false, true},  // only the left one's tag goes
        {false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.leftTagged) + std::to_string(c.rightTagged));
        for (PanelSide side : {LEFT_PANEL, RIGHT_PANEL}) {
            bool tagged = side == LEFT_PANEL ? c.leftTagged : c.rightTagged;
            fillPanel(side, 3);
            Panel& panel = state.panels[side];
            panel.entries[0] = parentRecord();
            panel.entries[0].text[ENTRY_TAG] = tagged ? TAG_MARK : ' ';
            panel.entries[1].text[ENTRY_TAG] = TAG_MARK;  // a file tag stays
            panel.taggedCount = int16_t(tagged ? 2 : 1);
        }
        untagParentEntries();
        EXPECT_EQ(entryIsTagged(&state.panels[LEFT_PANEL].entries[0]), c.leftAfter);
        EXPECT_EQ(entryIsTagged(&state.panels[RIGHT_PANEL].entries[0]), c.rightAfter);
        EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, c.leftAfter ? 2 : 1);
        EXPECT_EQ(state.panels[RIGHT_PANEL].taggedCount, c.rightAfter ? 2 : 1);
        EXPECT_TRUE(entryIsTagged(&state.panels[LEFT_PANEL].entries[1]));
    }
}

TEST_F(PanelCursorTest, AParentEntryBelowTheFirstRecordIsLeftAlone) {
    fillPanel(LEFT_PANEL, 3);
    fillPanel(RIGHT_PANEL, 3);
    state.panels[LEFT_PANEL].entries[1] = parentRecord();
    state.panels[LEFT_PANEL].entries[1].text[ENTRY_TAG] = TAG_MARK;
    state.panels[LEFT_PANEL].taggedCount = 1;
    untagParentEntries();
    EXPECT_TRUE(entryIsTagged(&state.panels[LEFT_PANEL].entries[1]));
    EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 1);
}

}  // namespace
