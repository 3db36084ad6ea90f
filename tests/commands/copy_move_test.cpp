// Copy and Move: tagged entries and the entry under the bar go into the other
// panel's directory; failures are reported per entry; both panels are re-read.
#include <gtest/gtest.h>

#include "commands/commands.h"
#include "platform/host/hostfs.h"
#include "tests/commands/commands_fixture.h"

namespace {

using namespace commands_test;
using Names = std::vector<std::string>;

// Every test here starts with the left panel on C:\SRC and the right one on C:\DST, runs a command
// through the base fixture, and then checks three things: the files on the host disk, the names
// the panels list, and the boxes that were shown. Tests that need another pair of directories call
// showPanels again, but they keep C:\SRC on the left because expectPanelsReRead has that folder
// built in.
class CopyMoveTest : public CommandsTest {
protected:
    // The folders have to exist before showPanels, since the tests compare against the names the
    // panels took from disk.
    void SetUp() override {
        CommandsTest::SetUp();
        makeTransferFolders();
        showPanels("C:\\SRC", "C:\\DST");
    }

    // Holds after success and failure alike: the left panel is active, the bar is back at its
    // starting cell and no tag is left. The tag counter and the marks in the entries are separate
    // data, so both are checked; a re-read that reset just one of them would be caught here.
    void expectPanelsReRead() {
        EXPECT_EQ(state.activeSide, LEFT_PANEL);
        EXPECT_EQ(state.cursorRow, 3);
        EXPECT_EQ(state.cursorColumn, 1);
        EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 0);
        EXPECT_EQ(state.panels[RIGHT_PANEL].taggedCount, 0);
        EXPECT_EQ(taggedMarks(LEFT_PANEL), 0u);
        EXPECT_EQ(taggedMarks(RIGHT_PANEL), 0u);
        EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/SRC");
    }
};

// The panel lists directories before files, so TREE stands ahead of a.txt although it was tagged
// second. B.TXT is untagged and has to stay out of the target.
TEST_F(CopyMoveTest, CopyTakesTheTaggedFilesAndDirectoriesAndReReadsBothPanels) {
    tag(LEFT_PANEL, "a.txt");
    tag(LEFT_PANEL, "TREE");
    EXPECT_TRUE(run(copyEntries).empty());
    EXPECT_EQ(readFile("c/DST/A.TXT"), "alpha");
    EXPECT_EQ(readFile("c/DST/TREE/INNER/D.TXT"), "delta");
    EXPECT_FALSE(exists("c/DST/B.TXT"));
    EXPECT_EQ(readFile("c/SRC/A.TXT"), "alpha");
    EXPECT_EQ(names(RIGHT_PANEL), (Names{"..", "TREE", "a.txt"}));
    EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "TREE", "a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(tb::callCount("DosCopy"), 2u);  // the tree goes by one call, like a file
    expectPanelsReRead();
}

TEST_F(CopyMoveTest, MoveTakesTheTaggedEntriesOutOfTheActivePanel) {
    tag(LEFT_PANEL, "b.txt");
    tag(LEFT_PANEL, "TREE");
    EXPECT_TRUE(run(moveEntries).empty());
    EXPECT_EQ(readFile("c/DST/B.TXT"), "bravo");
    EXPECT_EQ(readFile("c/DST/TREE/INNER/D.TXT"), "delta");
    EXPECT_FALSE(exists("c/SRC/B.TXT"));
    EXPECT_FALSE(exists("c/SRC/TREE"));
    EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "a.txt", "c.txt"}));
    EXPECT_EQ(names(RIGHT_PANEL), (Names{"..", "TREE", "b.txt"}));
    EXPECT_EQ(tb::callCount("DosMove"), 2u);
    expectPanelsReRead();
}

// The two rounds build on each other: the copy leaves a.txt in both directories, then the move
// takes c.txt out of SRC, so DST ends with exactly those two. The name is the panel's lower-case
// form and the source is the name on the host disk.
TEST_F(CopyMoveTest, WithoutTagsTheEntryUnderTheBarIsTaken) {
    struct Case {
        void (*command)();
        const char* name;
        const char* source;
        bool sourceStays;
    };
    for (Case c : {Case{copyEntries, "a.txt", "A.TXT", true}, Case{moveEntries, "c.txt", "C.TXT", false}}) {
        SCOPED_TRACE(c.name);
        putBarOn(c.name);
        EXPECT_TRUE(run(c.command).empty());
        EXPECT_TRUE(exists(std::string("c/DST/") + c.source));
        EXPECT_EQ(exists(std::string("c/SRC/") + c.source), c.sourceStays);
        expectPanelsReRead();
    }
    EXPECT_FALSE(exists("c/DST/B.TXT"));
    EXPECT_EQ(names(RIGHT_PANEL), (Names{"..", "a.txt", "c.txt"}));
}

// Each command meets ".." twice, first tagged and then merely under the bar. The call counts of
// zero show that the entry is skipped before any system call, not refused by one. The panels are
// still re-read, which also clears the tag on "..".
TEST_F(CopyMoveTest, TheParentEntryIsNeverHandedOn) {
    for (auto command : {copyEntries, moveEntries}) {
        tag(LEFT_PANEL, "..");
        EXPECT_TRUE(run(command).empty());
        expectPanelsReRead();
        putBarOn("..");
        EXPECT_TRUE(run(command).empty());
        expectPanelsReRead();
    }
    EXPECT_EQ(tb::callCount("DosCopy"), 0u);
    EXPECT_EQ(tb::callCount("DosMove"), 0u);
    EXPECT_EQ(names(RIGHT_PANEL), (Names{".."}));
}

TEST_F(CopyMoveTest, OneFailingEntryIsReportedAndTheOthersAreStillTaken) {
    tag(LEFT_PANEL, "a.txt");
    tag(LEFT_PANEL, "b.txt");
    tag(LEFT_PANEL, "c.txt");
    // Entries go in panel order, so the second DosCopy is the one for b.txt. The injected error,
    // 112, has to come back in the box as SYS0112, and c.txt after it proves that the loop went
    // on.
    tb::injectFault("DosCopy", 2, ERROR_DISK_FULL);
    auto boxes = run(copyEntries);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "copy b.txt error = SYS0112");
    EXPECT_EQ(boxes[0].colour, state.colours.errorColour);
    EXPECT_TRUE(exists("c/DST/A.TXT"));
    EXPECT_FALSE(exists("c/DST/B.TXT"));
    EXPECT_TRUE(exists("c/DST/C.TXT"));
    expectPanelsReRead();
}

// Source and target are the same path here, so each entry has to be refused with its contents
// intact. The boxes come in panel order, TREE before a.txt, although a.txt was tagged first. Tags
// are set again in each round because the re-read clears them.
TEST_F(CopyMoveTest, BothPanelsOnTheSameDirectoryLeaveEveryFileIntact) {
    showPanels("C:\\SRC", "C:\\SRC");
    struct Case {
        void (*command)();
        const char* word;
    };
    for (Case c : {Case{copyEntries, "copy"}, Case{moveEntries, "move"}}) {
        SCOPED_TRACE(c.word);
        tag(LEFT_PANEL, "a.txt");
        tag(LEFT_PANEL, "TREE");
        auto boxes = run(c.command);
        EXPECT_EQ(firstLines(boxes), (Names{std::string(c.word) + " TREE error = SYS0005",
                                                   std::string(c.word) + " a.txt error = SYS0005"}));
        EXPECT_EQ(readFile("c/SRC/A.TXT"), "alpha");
        EXPECT_EQ(readFile("c/SRC/TREE/INNER/D.TXT"), "delta");
        EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "TREE", "a.txt", "b.txt", "c.txt"}));
        expectPanelsReRead();
    }
}

// Error 17 is the system's "not same device". The refusal comes once per entry and does not end
// the command at the first one, and nothing is left half moved: the source stays and the target is
// not created.
TEST_F(CopyMoveTest, MoveAcrossDrivesIsRefusedForEachEntry) {
    makeDir("d");
    configureDrives("C=" + driveC() + ";D=" + root() + "/d", driveC() + "/SRC");
    showPanels("C:\\SRC", "D:\\");
    tag(LEFT_PANEL, "a.txt");
    tag(LEFT_PANEL, "b.txt");
    auto boxes = run(moveEntries);
    EXPECT_EQ(firstLines(boxes), (Names{"move a.txt error = SYS0017", "move b.txt error = SYS0017"}));
    EXPECT_TRUE(exists("c/SRC/A.TXT"));
    EXPECT_FALSE(exists("d/A.TXT"));
    expectPanelsReRead();
}

TEST_F(CopyMoveTest, ATargetPathTooLongForItsBufferIsRefusedNotCut) {
    // A path of 72 characters: "\a.txt" fits the 81 it leaves, "\abcdefgh.txt" does not.
    std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HHHHHH";
    // Seven names of eight letters with their slashes make 63, the six letters of the last name
    // make 69, and "C:\" brings it to 72. Adding "\a.txt" gives 78, while "\abcdefgh.txt" gives 85
    // and is too long.
    ASSERT_EQ(deep.size() + 3, 72u);
    std::string oldForm = deep;
    for (char& c : oldForm) if (c == '/') c = '\\';
    makeDir("c/" + deep);
    makeFile("c/SRC/ABCDEFGH.TXT", "long");
    showPanels("C:\\SRC", "C:\\" + oldForm);
    // The panel itself must hold all 72 characters, or the lengths worked out above would not be
    // the ones the command meets.
    ASSERT_STREQ(state.panels[RIGHT_PANEL].path, ("C:\\" + oldForm).c_str());
    tag(LEFT_PANEL, "abcdefgh.txt");
    tag(LEFT_PANEL, "a.txt");
    auto boxes = run(copyEntries);
    EXPECT_EQ(firstLines(boxes), (Names{"copy abcdefgh.txt error = SYS0111"}));
    // One call for two tagged entries: the long name is refused before DosCopy is reached, so no
    // file appears under a shortened name.
    EXPECT_EQ(tb::callCount("DosCopy"), 1u);
    EXPECT_TRUE(exists("c/" + deep + "/A.TXT"));
    EXPECT_FALSE(exists("c/" + deep + "/ABCDEFGH.TXT"));
    expectPanelsReRead();
}

}  // namespace
