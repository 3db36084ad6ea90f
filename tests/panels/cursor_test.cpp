// The cursor bar, its moves, scrolling by one entry and the selected name, on
// panels filled by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/cursor.h"
#include "panels/entry.h"
#include "panels/tags.h"
#include "tests/panels/cursor_fixture.h"

namespace {

using namespace panels_test;

// Exercises the bar and the scrolling list through the shared global state and compares the
// outcome with the screen cells and call counts kept by the test backend. showPanel first draws
// the frame, fills a side and places the bar, and barTo then moves it without going through the
// moving code under test. A list row maps to entry topIndex + row - 3, so 19 entries fill rows 3
// to 21. The later tests turn to tag colours, redrawing and the choice of the selected name, which
// depend on the same state.
TEST_F(PanelCursorTest, APanelOfNineteenEntriesNeverScrolls) {
    showPanel(LEFT_PANEL, 19);
    barTo(LAST_LIST_ROW);
    auto before = screenSnapshot();
    for (int i = 0; i < 3; ++i) moveBarDown();
    scrollListUp();
    EXPECT_EQ(state.cursorRow, LAST_LIST_ROW);
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 0);
    EXPECT_EQ(state.panels[LEFT_PANEL].bottomIndex, 18);
    EXPECT_EQ(tb::callCount("VioScrollUp"), 1u);  // the frame's clear only
    EXPECT_EQ(screenSnapshot(), before);
}

// Four entries occupy rows 3 to 6, so the bar comes to rest on row 3 + 4 - 1 = 6 after three steps
// and the other three do nothing.
TEST_F(PanelCursorTest, TheBarStopsOnTheLastEntryOfAShortList) {
    showPanel(LEFT_PANEL, 4);
    for (int i = 0; i < 6; ++i) moveBarDown();
    EXPECT_EQ(state.cursorRow, 6);
    // Attributes are written as two characters per cell, so offset 2 skips the frame cell and 76
    // characters cover the 38 list cells.
    EXPECT_EQ(tb::rowAttributes(6).substr(2, 76), tb::attributeRun(0x67, 38));
    EXPECT_EQ(tb::rowText(7), listRow(glyphs(BLANK_LINE), glyphs(BLANK_LINE)));
}

TEST_F(PanelCursorTest, PanelsOfNoneOrOneEntryNeverScrollUp) {
    for (unsigned count : {0u, 1u}) {
        SCOPED_TRACE(count);
        showPanel(LEFT_PANEL, count);
        auto before = screenSnapshot();
        // Taken after showPanel, because drawing the frame scrolls once itself and the second
        // round would otherwise count that as a list scroll.
        unsigned scrolls = tb::callCount("VioScrollUp");
        // Repeated so often that an index drifting by even one per call would show in topIndex or
        // on the screen.
        for (int i = 0; i < 1000; ++i) scrollListUp();
        EXPECT_EQ(tb::callCount("VioScrollUp"), scrolls);
        EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 0);
        EXPECT_EQ(state.cursorRow, FIRST_LIST_ROW);
        EXPECT_EQ(screenSnapshot(), before);
    }
}

// With 25 entries and 19 rows the list can scroll 25 - 19 = 6 times, which ends with entries 6 to
// 24 in view.
TEST_F(PanelCursorTest, SixStepsDownFromTheLastRowShowEntriesSixToTwentyFour) {
    showPanel(LEFT_PANEL, 25);
    barTo(LAST_LIST_ROW);
    // Read after barTo, so that the difference covers the six moves and nothing written while
    // setting up.
    unsigned writesBefore = tb::callCount("VioWrtCharStrAtt");
    for (int i = 0; i < 6; ++i) moveCursorDown();
    // One scroll and one written entry per step.
    EXPECT_EQ(tb::callCount("VioScrollUp"), 1u + 6u);
    EXPECT_EQ(tb::callCount("VioWrtCharStrAtt"), writesBefore + 6);
    // Draws the bar on its final row so that the snapshot below includes it.
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 6);
    EXPECT_EQ(state.panels[LEFT_PANEL].bottomIndex, 24);
    EXPECT_EQ(state.cursorRow, LAST_LIST_ROW);
    for (unsigned row = FIRST_LIST_ROW; row <= LAST_LIST_ROW; ++row)
        EXPECT_EQ(tb::cellsText(row, 1, 38), shown(numberedRecord(6 + row - FIRST_LIST_ROW)));

    // A seventh step finds the last entry already on row 21: neither the list nor the bar may
    // move.
    auto before = screenSnapshot();
    moveCursorDown();
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 6);
    EXPECT_EQ(state.cursorRow, LAST_LIST_ROW);
    EXPECT_EQ(screenSnapshot(), before);
}

TEST_F(PanelCursorTest, TheBarFollowsScrollingAsTheInputCodeMovesIt) {
    showPanel(LEFT_PANEL, 25);
    // 18 steps take the bar from row 3 to row 21, and the next 6 scroll the list under it.
    for (int i = 0; i < 18 + 6; ++i) moveBarDown();
    expectLeftListShows(6, LAST_LIST_ROW);
    for (int i = 0; i < 18; ++i) moveBarUp();  // up to row 3
    // Scrolling moves attributes along with the characters, so the bar is taken off first;
    // otherwise its colour would travel down with the row.
    drawCursorNormal();
    unsigned writesBefore = tb::callCount("VioWrtCharStrAtt");
    scrollListDown();
    scrollListDown();
    // One scroll and one written entry per step.
    EXPECT_EQ(tb::callCount("VioScrollDn"), 2u);
    EXPECT_EQ(tb::callCount("VioWrtCharStrAtt"), writesBefore + 2);
    EXPECT_EQ(state.cursorRow, FIRST_LIST_ROW);
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
    // Two steps back from topIndex 6 give 4, and the last visible entry goes from 24 to 22.
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 4);
    EXPECT_EQ(state.panels[LEFT_PANEL].bottomIndex, 22);
    expectLeftListShows(4, FIRST_LIST_ROW);
}

// At topIndex 0 nothing lies above the list, so the request ends without a scroll call and the bar
// keeps row 7 instead of jumping to the first row.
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
    // Starting on the last row makes the single step below scroll at once instead of moving the
    // bar.
    state.cursorRow = LAST_LIST_ROW;
    redrawPanel(RIGHT_PANEL);
    moveBarDown();
    EXPECT_EQ(state.panels[RIGHT_PANEL].topIndex, 1);
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 0);
    for (unsigned row = FIRST_LIST_ROW; row <= LAST_LIST_ROW; ++row) {
        SCOPED_TRACE(row);
        // After one scroll the halves differ by one entry: row 3 shows entry 0 on the left and 1
        // on the right, row 21 shows 18 and 19.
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
    // The marks are set in the records directly, not through toggleTag, so the count has to be
    // kept in step by hand.
    left.taggedCount = 2;
    barTo(LAST_LIST_ROW);
    drawCursorNormal();
    scrollListUp();
    EXPECT_EQ(tb::cellsAttributes(LAST_LIST_ROW, 1, 38), tb::attributeRun(0x1E, 38));
    // The tag mark stands in column 38, the last of the 38 list cells.
    EXPECT_EQ(tb::cellsText(LAST_LIST_ROW, 38, 1), glyphs("\x1B"));
    scrollListDown();
    EXPECT_EQ(left.topIndex, 0);
    EXPECT_EQ(tb::cellsText(FIRST_LIST_ROW, 1, 38), shown(left.entries[0]));
    EXPECT_EQ(tb::cellsAttributes(FIRST_LIST_ROW, 1, 38), tb::attributeRun(0x1E, 38));
    // An untagged entry comes in in the panel colour.
    left.entries[19].text[ENTRY_TAG] = ' ';
    // taggedCount is still 2 here, so the panel colour shows that the entry's own mark decides,
    // not the count.
    scrollListUp();
    EXPECT_EQ(tb::cellsAttributes(LAST_LIST_ROW, 1, 38), tb::attributeRun(0x17, 38));
}

TEST_F(PanelCursorTest, TheBarHasItsColoursTaggedAndUntagged) {
    struct Case {
        bool tagged;
        BYTE normal, highlighted;
    };
    // The bar replaces the background half of the attribute and keeps the foreground: 0x17 becomes
    // 0x67 and 0x1E becomes 0x6E.
    for (Case c : {Case{false, 0x17, 0x67}, Case{true, 0x1E, 0x6E}}) {
        SCOPED_TRACE(c.tagged);
        showPanel(RIGHT_PANEL, 5);
        // Entry 2 stands on row 3 + 2 = 5, the row drawn below.
        state.panels[RIGHT_PANEL].entries[2].text[ENTRY_TAG] = c.tagged ? TAG_MARK : ' ';
        drawCursorHighlighted(5, 77);  // any column of the right half
        EXPECT_EQ(tb::rowAttributes(5), tb::attributeRun(0x17, 41) +
                                            tb::attributeRun(c.highlighted, 38) +
                                            tb::attributeRun(0x17, 1));
        EXPECT_EQ(tb::rowText(5), listRow(glyphs(BLANK_LINE), shown(state.panels[RIGHT_PANEL].entries[2])));
        EXPECT_EQ(state.cursorRow, FIRST_LIST_ROW);  // drawing does not move the bar
        // drawCursorNormal takes no position and works from the state, so the row must be set
        // before the bar can be removed there.
        state.cursorRow = 5;
        drawCursorNormal();
        EXPECT_EQ(tb::rowAttributes(5), tb::attributeRun(0x17, 41) + tb::attributeRun(c.normal, 38) +
                                            tb::attributeRun(0x17, 1));
    }
}

// Row 99 marks a bar that is not on the list. Both panels have entries, so the unchanged screen
// comes from that row and not from empty lists.
TEST_F(PanelCursorTest, TheBarIsNotDrawnBeforeAPanelIsLoaded) {
    drawScreenFrame();
    fillPanel(LEFT_PANEL, 5);
    fillPanel(RIGHT_PANEL, 5);
    ASSERT_EQ(state.cursorRow, 99);
    auto before = screenSnapshot();
    drawCursorNormal();
    EXPECT_EQ(screenSnapshot(), before);
}

// Setting marks in the records draws nothing; redrawPanel brings them to the screen.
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
        // Row 5 holds entry 2, which is tagged and under the bar; entry 4 on row 7 is just tagged.
        BYTE colour = row == 5 ? 0x6E : index == 4 ? 0x1E : 0x17;
        EXPECT_EQ(tb::cellsAttributes(row, 1, 38), tb::attributeRun(colour, 38));
    }
    EXPECT_EQ(tb::rowText(1) + tb::rowAttributes(1), titleRow);
    EXPECT_EQ(tb::rowText(22) + tb::rowAttributes(22), footerRow);
}

// Three entries end on row 5, so the marker on row 10 survives. Blanking the rest of the list
// belongs to loadPanel, not to redrawPanel.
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

    // Entry 7 is tagged before entry 4, yet entry 4 is named: list order counts, not the order of
    // tagging.
    toggleTag(10, 1);  // entry 7
    toggleTag(7, 1);   // entry 4
    selectedFileName(name);
    EXPECT_STREQ(name, "f00004.txt");

    // Scrolled: the bar's entry counts from topIndex.
    toggleTag(7, 1);
    toggleTag(10, 1);
    // One step down from row 21 makes topIndex 1, so the bar's entry is 1 + 21 - 3 = 19.
    barTo(LAST_LIST_ROW);
    moveCursorDown();
    selectedFileName(name);
    EXPECT_STREQ(name, "f00019.txt");

    // A tag count without a tagged entry names nothing, not the entry under the bar.
    left.taggedCount = 1;
    selectedFileName(name);
    EXPECT_STREQ(name, "");
    // Without this reset the next check would get its empty name from the tag count and say
    // nothing about the bar's row.
    left.taggedCount = 0;

    // Off the list the bar names nothing, not a stale record below the listing.
    state.cursorRow = 99;
    // With topIndex 1 this is entry 1 + 99 - 3 = 97, far past the 25 loaded, where a missing row
    // check would look.
    left.entries[left.topIndex + 99 - FIRST_LIST_ROW] = fileRecord("stale", ".old");
    selectedFileName(name);
    EXPECT_STREQ(name, "");
}

TEST_F(PanelCursorTest, TheSelectedNameOfTheRightPanelWhenItIsActive) {
    showPanel(LEFT_PANEL, 5);
    // The second call makes the right side active and moves the bar column to 41, which barTo then
    // uses.
    showPanel(RIGHT_PANEL, 5);
    state.panels[RIGHT_PANEL].entries[1] = directoryRecord("OS2");
    barTo(4);
    char name[FILE_NAME_SIZE];
    selectedFileName(name);
    EXPECT_STREQ(name, "OS2");
    EXPECT_EQ(activeEntryCount(), 5);
    // The counts now differ, 9 against 5, so the result tells which panel was asked.
    state.panels[LEFT_PANEL].entryCount = 9;
    state.activeSide = LEFT_PANEL;
    EXPECT_EQ(activeEntryCount(), 9);
}

}  // namespace
