// Tags: toggling them, and the parent entry's tag taken away, on panels filled by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/cursor.h"
#include "panels/entry.h"
#include "panels/tags.h"
#include "tests/panels/cursor_fixture.h"

namespace {

using namespace panels_test;

// Calls toggleTag and untagParentEntries on panels whose records are set by hand, and checks that
// the tag character in the record, the panel's taggedCount and, for toggles, the row's cells on
// the screen agree. A toggle is addressed by screen row and column: the column picks the panel,
// and the row counts from list row 3 plus the panel's scroll position. A test that writes a tag
// straight into a record must also set taggedCount, since the calls are expected to lower it from
// there.
class PanelTagsTest : public PanelCursorTest {};

TEST_F(PanelTagsTest, TogglingTagsFilesButNeverTheParentEntry) {
    drawScreenFrame();
    Panel& left = state.panels[LEFT_PANEL];
    left.entries[0] = parentRecord();
    left.entries[1] = fileRecord("readme", ".txt");
    left.entryCount = 2;
    // The index of the last record shown, inclusive: two records fill rows 3 and 4.
    left.bottomIndex = 1;
    state.activeSide = LEFT_PANEL;

    // Row 4 is the second list row, so 4 - 3 gives entry 1. Column 0 lies left of the text cells,
    // which start at column 1, and still counts as the left panel.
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
    // Less 3, rows 0 and 2 would give a negative index, so the row must be checked before it is
    // used as one.
    for (uint16_t row : {0, 2, 22, 24, 99}) toggleTag(row, 1);
    EXPECT_EQ(left.taggedCount, 0);
    // Looks far past the two filled records, because an unchecked row 99 would tag entry 96.
    for (unsigned i = 0; i < 120; ++i) EXPECT_FALSE(entryIsTagged(&left.entries[i])) << i;
    EXPECT_EQ(screenSnapshot(), before);

    // A tag that another operation put on the parent entry can be removed.
    left.entries[0].text[ENTRY_TAG] = TAG_MARK;
    left.taggedCount = 1;
    toggleTag(3, 1);
    EXPECT_EQ(left.entries[0].text[ENTRY_TAG], ' ');
    EXPECT_EQ(left.taggedCount, 0);
}

TEST_F(PanelTagsTest, TogglingATagInTheRightPanelUsesItsScrolledWindow) {
    showPanel(RIGHT_PANEL, 25);
    barTo(LAST_LIST_ROW);
    moveCursorDown();
    moveCursorDown();
    // Two moves down from the last list row scroll the list by two, so row 3 now shows entry 2.
    // Column 40 is the first of the right half.
    toggleTag(3, 40);
    EXPECT_TRUE(entryIsTagged(&state.panels[RIGHT_PANEL].entries[2]));
    EXPECT_EQ(state.panels[RIGHT_PANEL].taggedCount, 1);
    EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 0);
    EXPECT_EQ(tb::cellsText(3, 41, 38), shown(state.panels[RIGHT_PANEL].entries[2]));
    EXPECT_EQ(tb::cellsAttributes(3, 41, 38), tb::attributeRun(0x1E, 38));
}

TEST_F(PanelTagsTest, UntaggingParentEntriesRemovesOneTagAtATime) {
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
            // The tagged file counts for one and a tagged parent entry for another, so a count
            // that drops without its tag, or the reverse, shows up below.
            panel.taggedCount = int16_t(tagged ? 2 : 1);
        }
        // One call looks at the left panel first and stops after the first tag it removes: with
        // both tagged, the counts go from 2 and 2 to 1 and 2.
        untagParentEntries();
        EXPECT_EQ(entryIsTagged(&state.panels[LEFT_PANEL].entries[0]), c.leftAfter);
        EXPECT_EQ(entryIsTagged(&state.panels[RIGHT_PANEL].entries[0]), c.rightAfter);
        EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, c.leftAfter ? 2 : 1);
        EXPECT_EQ(state.panels[RIGHT_PANEL].taggedCount, c.rightAfter ? 2 : 1);
        EXPECT_TRUE(entryIsTagged(&state.panels[LEFT_PANEL].entries[1]));
    }
}

TEST_F(PanelTagsTest, AParentEntryBelowTheFirstRecordIsLeftAlone) {
    fillPanel(LEFT_PANEL, 3);
    fillPanel(RIGHT_PANEL, 3);
    // Only entry 0 is looked at, so a parent record at index 1 keeps its tag and the count stays
    // 1.
    state.panels[LEFT_PANEL].entries[1] = parentRecord();
    state.panels[LEFT_PANEL].entries[1].text[ENTRY_TAG] = TAG_MARK;
    state.panels[LEFT_PANEL].taggedCount = 1;
    untagParentEntries();
    EXPECT_TRUE(entryIsTagged(&state.panels[LEFT_PANEL].entries[1]));
    EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 1);
}

}  // namespace
