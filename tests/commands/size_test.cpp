// Size: the allocated space of the tagged entries or of the entry under the
// bar, trees included, links not followed; the tags and the panel afterwards.
#include <gtest/gtest.h>

#include <cstdio>

#include "commands/commands.h"
#include "panels/cursor.h"
#include "platform/host/hostfs.h"
#include "tests/commands/commands_fixture.h"

namespace {

using namespace commands_test;
using Names = std::vector<std::string>;

// Checks the total that the size command reports against the space the host really allots to the
// same files. The fixture builds a small tree and shows it in both panels; a test tags entries or
// moves the bar, runs showSize and compares the boxes with the text made here. Expected sums are
// taken from the host at run time, because block sizes differ between file systems. Several tests
// inject a failure into a numbered system call to see whether the walk goes on, stops or ends the
// program.
std::string totalText(uint64_t total) {
    char text[80];
    std::snprintf(text, sizeof text, "total file space allocated = %.9llu",
                  static_cast<unsigned long long>(total));
    return text;
}

class SizeTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        makeFile("c/WORK/ONE.TXT", "1");
        makeFile("c/WORK/EMPTY.TXT", "");
        makeFile("c/WORK/TREE/BIG.DAT", std::string(70000, 'b'));
        makeFile("c/WORK/TREE/SUB/MID.DAT", std::string(5000, 'm'));
        makeFile("c/WORK/TREE/SUB/DEEPER/SMALL.DAT", "s");
        makeDir("c/WORK/SECOND");
        makeFile("c/WORK/SECOND/X.DAT", std::string(3000, 'x'));
        configureDrives("C=" + driveC(), driveC() + "/WORK");
        showPanels("C:\\WORK", "C:\\WORK");
    }

    // Adds up the three files only: the directories TREE, SUB and DEEPER take space of their own
    // on the host, but the command does not count it.
    uint64_t treeAllocation() {
        return allocated("c/WORK/TREE/BIG.DAT") + allocated("c/WORK/TREE/SUB/MID.DAT") +
               allocated("c/WORK/TREE/SUB/DEEPER/SMALL.DAT");
    }

    // Checks the tag count, the marks in the entries and the colours on the screen, since each
    // could be left behind by itself. Entries start at row 3, which is skipped because the bar may
    // colour it; five entries are thus checked on rows 4 to 7, and a long list no further than row
    // 21. The current directory must also be the panel's again after the walk.
    void expectNoTagsShown() {
        EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 0);
        EXPECT_EQ(taggedMarks(LEFT_PANEL), 0u);
        const Panel& panel = state.panels[LEFT_PANEL];
        for (unsigned r = 4; r < 3u + panel.entryCount && r <= 21; ++r)
            EXPECT_EQ(tb::cellsAttributes(r, 1, 38), tb::attributeRun(state.colours.panelColour, 38))
                << "row " << r;
        EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
    }
};

TEST_F(SizeTest, ATaggedTreeCountsTheAllocatedSpaceOfEveryFileBelowIt) {
    ASSERT_GT(treeAllocation(), 70000u);
    tag(LEFT_PANEL, "TREE");
    tag(LEFT_PANEL, "one.txt");
    tag(LEFT_PANEL, "empty.txt");
    // Draws the tags first, so that the colour check at the end would notice if they were left on
    // the screen.
    redrawPanel(LEFT_PANEL);
    auto boxes = run(showSize);
    ASSERT_EQ(boxes.size(), 1u);
    uint64_t expected = treeAllocation() + allocated("c/WORK/ONE.TXT");
    EXPECT_EQ(boxes[0].first, totalText(expected));
    EXPECT_EQ(boxes[0].colour, state.colours.infoColour);
    EXPECT_EQ(allocated("c/WORK/ONE.TXT") % 512, 0u);  // one byte counts a whole block
    expectNoTagsShown();
    EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "SECOND", "TREE", "empty.txt", "one.txt"}));
}

TEST_F(SizeTest, TheEntryUnderTheBarIsCountedAndAnEmptyFileCountsNothing) {
    struct Case {
        const char* name;
        uint64_t total;
    };
    for (Case c : {Case{"empty.txt", 0}, Case{"SECOND", allocated("c/WORK/SECOND/X.DAT")},
                   Case{"one.txt", allocated("c/WORK/ONE.TXT")}}) {
        SCOPED_TRACE(c.name);
        putBarOn(c.name);
        auto boxes = run(showSize);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, totalText(c.total));
    }
    // The precision of 9 pads with zeros on the left: 12288 has five digits and gets four zeros. A
    // larger total is not cut off.
    EXPECT_EQ(totalText(12288), "total file space allocated = 000012288");
}

TEST_F(SizeTest, OneTaggedEmptyFileCountsNothing) {
    tag(LEFT_PANEL, "empty.txt");
    auto boxes = run(showSize);
    EXPECT_EQ(firstLines(boxes), (Names{"total file space allocated = 000000000"}));
    expectNoTagsShown();
}

TEST_F(SizeTest, TheParentEntryUnderTheBarShowsNoTotalAndLeavesTheScreen) {
    putBarOn("..");
    // Showing the panels may already have searched, so the count is compared with its value before
    // the command.
    unsigned searches = tb::callCount("DosFindFirst");
    std::vector<std::string> before = screenRows();
    EXPECT_TRUE(run(showSize).empty());
    EXPECT_EQ(screenRows(), before);
    EXPECT_EQ(tb::callCount("DosFindFirst"), searches);
}

TEST_F(SizeTest, ATaggedParentEntryIsNotEntered) {
    tag(LEFT_PANEL, "..");
    tag(LEFT_PANEL, "one.txt");
    auto boxes = run(showSize);
    ASSERT_EQ(boxes.size(), 1u);
    // Entering ".." would add the other files around the panel's folder; the total holds one.txt
    // alone.
    EXPECT_EQ(boxes[0].first, totalText(allocated("c/WORK/ONE.TXT")));
    expectNoTagsShown();
}

TEST_F(SizeTest, LinksCountTheirOwnSpaceAndAreNotFollowed) {
    makeFile("OUTSIDE/HUGE.DAT", std::string(200000, 'h'));
    makeLink("c/WORK/TREE/SUB/OUT", root() + "/OUTSIDE");
    // From inside TREE the target ".." is c/WORK, which holds TREE again, so a walk that followed
    // this link would come back to it.
    makeLink("c/WORK/TREE/LOOP", "..");
    makeLink("c/WORK/TOP", root() + "/OUTSIDE");
    // TOP was made after SetUp read the panels, so they are read again before it can be tagged.
    showPanels("C:\\WORK", "C:\\WORK");
    tag(LEFT_PANEL, "TREE");
    tag(LEFT_PANEL, "TOP");
    auto boxes = run(showSize);
    ASSERT_EQ(boxes.size(), 1u);
    // These are the links' own allocations; the 200000 bytes of HUGE.DAT must not appear in the
    // total.
    uint64_t links = allocated("c/WORK/TREE/SUB/OUT") + allocated("c/WORK/TREE/LOOP") +
                     allocated("c/WORK/TOP");
    EXPECT_EQ(boxes[0].first, totalText(treeAllocation() + links));
    expectNoTagsShown();
}

TEST_F(SizeTest, TheOtherPanelIsNeitherChangedNorRedrawn) {
    tag(RIGHT_PANEL, "one.txt");
    tag(LEFT_PANEL, "SECOND");
    redrawPanel(RIGHT_PANEL);
    redrawPanel(LEFT_PANEL);
    // Drawn over in the right panel's half: a redraw of it would show.
    state.currentCell.currentAttribute = 0x70;
    // Writes 9 characters at row 5 from column 45, inside the columns 40 to 79 that are compared
    // below.
    VioWrtCharStrAtt("untouched", 9, 5, 45, &state.currentCell.currentAttribute, 0);
    makeFile("c/WORK/NEW.TXT", "a re-read would list it");
    std::vector<std::string> before;
    // Text and attributes are kept together, so a change of colour alone is noticed too.
    for (unsigned r = 0; r < SCREEN_ROWS; ++r) before.push_back(tb::cellsText(r, 40, 40) + tb::cellsAttributes(r, 40, 40));
    Names listed = names(RIGHT_PANEL);
    auto boxes = run(showSize);
    ASSERT_EQ(boxes.size(), 1u);
    for (unsigned r = 0; r < SCREEN_ROWS; ++r)
        EXPECT_EQ(tb::cellsText(r, 40, 40) + tb::cellsAttributes(r, 40, 40), before[r]) << "row " << r;
    EXPECT_EQ(names(RIGHT_PANEL), listed);
    EXPECT_EQ(state.panels[RIGHT_PANEL].taggedCount, 1);
    EXPECT_EQ(taggedMarks(RIGHT_PANEL), 1u);
    expectNoTagsShown();
}

TEST_F(SizeTest, AFileWhoseInformationCannotBeReadCountsNothing) {
    putBarOn("one.txt");
    tb::injectFault("DosQPathInfo", 1, ERROR_ACCESS_DENIED);
    auto boxes = run(showSize);
    // The failure is reported and the count goes on, so a total of zero still follows.
    EXPECT_EQ(firstLines(boxes), (Names{"invalid file information = SYS0005", totalText(0)}));
    EXPECT_EQ(boxes[0].colour, state.colours.errorColour);
}

TEST_F(SizeTest, ADirectoryOfThePanelThatCannotBeEnteredStopsAndClearsEveryTag) {
    tag(LEFT_PANEL, "SECOND");
    tag(LEFT_PANEL, "TREE");
    tag(LEFT_PANEL, "one.txt");
    redrawPanel(LEFT_PANEL);
    tb::injectFault("DosChDir", 1, ERROR_ACCESS_DENIED);
    auto boxes = run(showSize);
    // No total follows: a failure at the panel's own level ends the command, and one.txt is not
    // counted although it could be read.
    EXPECT_EQ(firstLines(boxes), (Names{"invalid subdirectory = SYS0005"}));
    expectNoTagsShown();
}

// Unlike a failure at the panel's level, one further down gives up only the directory whose walk
// was interrupted; one.txt is still counted and the total is shown.
TEST_F(SizeTest, ADirectoryInsideThatCannotBeEnteredLeavesOnlyItsLevelUncounted) {
    tag(LEFT_PANEL, "SECOND");
    tag(LEFT_PANEL, "one.txt");
    makeDir("c/WORK/SECOND/INNER");
    makeFile("c/WORK/SECOND/INNER/I.DAT", std::string(9000, 'i'));
    // Into SECOND first, then into INNER.
    tb::injectFault("DosChDir", 2, ERROR_ACCESS_DENIED);
    auto boxes = run(showSize);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, "invalid subdirectory = SYS0005");
    uint64_t rest = allocated("c/WORK/ONE.TXT");
    // Whatever of SECOND the search delivered before INNER is counted; I.DAT never.
    std::string total = boxes[1].first;
    EXPECT_TRUE(total == totalText(rest) || total == totalText(rest + allocated("c/WORK/SECOND/X.DAT")))
        << total;
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
}

TEST_F(SizeTest, AVeryDeepTreeIsCountedWhole) {
    std::string path = "c/WORK/DEEP";
    // Adds 800 characters to the path, and the walk has to climb back through all 400 levels to
    // end in the panel's folder.
    for (unsigned level = 0; level < 400; ++level) path += "/D";
    makeFile(path + "/LAST.DAT", std::string(1000, 'l'));
    showPanels("C:\\WORK", "C:\\WORK");
    putBarOn("DEEP");
    auto boxes = run(showSize);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, totalText(allocated(path + "/LAST.DAT")));
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
}

TEST_F(SizeTest, ReturningToTheParentFailingEndsTheProgram) {
    putBarOn("SECOND");  // holds files only: the second change of directory is ".."
    tb::injectFault("DosChDir", 2, ERROR_PATH_NOT_FOUND);
    auto boxes = run(showSize);
    ASSERT_FALSE(boxes.empty());
    // A failed way in can be reported and left, but without the way back the walk is no longer in
    // the directory it counts, so the program ends with code 1.
    EXPECT_EQ(boxes.back().first, "invalid subdirectory = SYS0003");
    ASSERT_TRUE(tb::exitCode().has_value());
    EXPECT_EQ(*tb::exitCode(), 1);
}

}  // namespace
