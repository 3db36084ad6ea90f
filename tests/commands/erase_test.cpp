// Erase: the confirmation, files and whole trees, the failures reported on the
// way, and links that are deleted as links without touching what they point to.
#include <gtest/gtest.h>

#include "commands/commands.h"
#include "platform/host/hostfs.h"
#include "tests/commands/commands_fixture.h"

namespace {

using namespace commands_test;
using Names = std::vector<std::string>;

// The tests share a tree three levels deep with an empty branch, next to two plain files, and the
// left panel stands in its parent. The panels are read at the end of the set-up, so a test that
// adds entries to WORK shows them again before tagging.
class EraseTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        makeFile("c/WORK/A.TXT", "alpha");
        makeFile("c/WORK/B.TXT", "bravo");
        makeFile("c/WORK/TREE/T1.TXT", "t1");
        makeFile("c/WORK/TREE/SUB/T2.TXT", "t2");
        makeFile("c/WORK/TREE/SUB/DEEPER/T3.TXT", "t3");
        makeDir("c/WORK/TREE/EMPTY");
        makeDir("c/OTHER");
        configureDrives("C=" + driveC(), driveC() + "/WORK");
        showPanels("C:\\WORK", "C:\\OTHER");
    }
};

TEST_F(EraseTest, AnythingButYesLeavesEverythingAndTheScreenAsTheyWere) {
    // One case below clicks this cell and needs a lower-case y there. Without the check, a changed
    // menu bar would turn that case into another click on something meaningless.
    ASSERT_EQ(tb::characterAt(0, 30), 'y');  // "Copy" on the menu bar
    struct Case {
        const char* what;
        Answer answer;
    };
    // The key y is accepted in either case, but a click counts only on a capital Y, so the y of
    // the menu bar must act as a refusal.
    for (Case c : {Case{"N", Answer::press('n')}, Case{"Esc", Answer::press(0x1B)},
                   Case{"a click on a blank", Answer::click(0, 0)},
                   Case{"a click on a lower-case y", Answer::click(0, 30)}}) {
        SCOPED_TRACE(c.what);
        tag(LEFT_PANEL, "a.txt");
        // Taken after the tagging and before the question, so the comparison shows that the box
        // gave back what it covered.
        std::vector<std::string> before = screenRows();
        auto boxes = run(eraseEntries, {c.answer});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, "you are about to erase data");
        EXPECT_EQ(boxes[0].second, "do you wish to continue? Y / N");
        EXPECT_EQ(boxes[0].colour, state.colours.infoColour);
        EXPECT_EQ(screenRows(), before);
        EXPECT_TRUE(exists("c/WORK/A.TXT"));
        EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 1);
        // A refused erase keeps the tag. It is taken off by hand, mark and count together, because
        // the next case expects a count of 1 after tagging again.
        state.panels[LEFT_PANEL].entries[indexOf(LEFT_PANEL, "a.txt")].text[ENTRY_TAG] = ' ';
        state.panels[LEFT_PANEL].taggedCount = 0;
    }
    EXPECT_EQ(tb::callCount("DosDelete"), 0u);
}

TEST_F(EraseTest, YesByKeyOrByAClickOnACapitalYErases) {
    ASSERT_EQ(tb::characterAt(0, 30), 'y');  // "Copy" on the menu bar
    struct Case {
        const char* name;
        const char* file;
        Answer answer;
    };
    // Each case erases its own file from the same panel, so the second starts from the listing
    // that the first one left.
    for (Case c : {Case{"a.txt", "c/WORK/A.TXT", Answer::press('y')},
                   Case{"b.txt", "c/WORK/B.TXT", Answer::clickOn('Y')}}) {
        SCOPED_TRACE(c.name);
        tag(LEFT_PANEL, c.name);
        auto boxes = run(eraseEntries, {c.answer});
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_FALSE(exists(c.file));
        expectActivePanelReRead();
    }
    EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "TREE"}));
}

TEST_F(EraseTest, WithoutConfirmationATaggedTreeGoesAtOnce) {
    // With the question switched off no answers are supplied, and an empty list of boxes also
    // means that no error was reported.
    state.settings.confirmErase = 0;
    tag(LEFT_PANEL, "TREE");
    tag(LEFT_PANEL, "a.txt");
    EXPECT_TRUE(run(eraseEntries).empty());
    EXPECT_FALSE(exists("c/WORK/TREE"));
    EXPECT_FALSE(exists("c/WORK/A.TXT"));
    EXPECT_TRUE(exists("c/WORK/B.TXT"));
    // Files are listed in lower case and directories in upper case, whatever the host name looks
    // like: B.TXT on the disk is b.txt here.
    EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "b.txt"}));
    expectActivePanelReRead();
}

TEST_F(EraseTest, TheEntryUnderTheBarIsErasedAndTheParentEntryNever) {
    state.settings.confirmErase = 0;
    // Nothing is tagged, so the command falls back on the entry under the bar.
    putBarOn("TREE");
    EXPECT_TRUE(run(eraseEntries).empty());
    EXPECT_FALSE(exists("c/WORK/TREE"));
    expectActivePanelReRead();

    // The parent entry is tried both ways, under the bar and then tagged. Either would reach
    // outside the panel's directory if it were taken as an ordinary directory.
    putBarOn("..");
    EXPECT_TRUE(run(eraseEntries).empty());
    tag(LEFT_PANEL, "..");
    EXPECT_TRUE(run(eraseEntries).empty());
    // Counted after both tries on the parent entry, so a removal attempted there would raise the
    // number to five.
    EXPECT_EQ(tb::callCount("DosRmDir"), 4u);  // EMPTY, DEEPER, SUB and TREE only
    EXPECT_TRUE(exists("c/WORK/A.TXT"));
    EXPECT_TRUE(exists("c/OTHER"));
    expectActivePanelReRead();
}

TEST_F(EraseTest, AReadOnlyFileIsReportedTwiceAndTheRestIsErased) {
    state.settings.confirmErase = 0;
    makeFile("c/WORK/TREE/SUB/RO.TXT", "keep");
    makeReadOnly("c/WORK/TREE/SUB/RO.TXT");
    showPanels("C:\\WORK", "C:\\OTHER");
    tag(LEFT_PANEL, "TREE");
    tag(LEFT_PANEL, "b.txt");
    auto boxes = run(eraseEntries);
    // One file that stays holds up the directories above it: SUB still contains RO.TXT, and TREE
    // still contains SUB, so each removal fails in turn on the way up. DEEPER is beside the file,
    // not above it, and goes.
    EXPECT_EQ(firstLines(boxes), (Names{"delete RO.TXT error = SYS0005", "remove SUB error = SYS0005",
                                        "remove TREE error = SYS0005"}));
    for (const SeenBox& box : boxes) EXPECT_EQ(box.colour, state.colours.errorColour);
    EXPECT_EQ(readFile("c/WORK/TREE/SUB/RO.TXT"), "keep");
    EXPECT_FALSE(exists("c/WORK/TREE/T1.TXT"));
    EXPECT_FALSE(exists("c/WORK/TREE/EMPTY"));
    EXPECT_FALSE(exists("c/WORK/TREE/SUB/T2.TXT"));
    EXPECT_FALSE(exists("c/WORK/TREE/SUB/DEEPER"));
    EXPECT_FALSE(exists("c/WORK/B.TXT"));
    EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "TREE", "a.txt"}));
    expectActivePanelReRead();
}

TEST_F(EraseTest, LinksAreDeletedAsLinksAndWhatTheyPointToStays) {
    state.settings.confirmErase = 0;
    makeFile("OUTSIDE/PRECIOUS.TXT", "precious");
    makeFile("OUTSIDE/DEEP/MORE.TXT", "more");
    makeLink("c/WORK/TREE/SUB/TOOUT", root() + "/OUTSIDE");
    // One link lies inside the tree and one in the panel itself, because a tagged entry and an
    // entry met during the walk are separate cases.
    makeLink("c/WORK/TOPLINK", root() + "/OUTSIDE");
    makeLink("c/WORK/TREE/UP", "..");  // a cycle back into the panel's directory
    showPanels("C:\\WORK", "C:\\OTHER");
    ASSERT_GE(indexOf(LEFT_PANEL, "TOPLINK"), 0);
    // The panel lists the link as a directory, so the erase cannot tell it from a real one by this
    // test alone.
    ASSERT_TRUE(entryIsDirectory(&state.panels[LEFT_PANEL].entries[indexOf(LEFT_PANEL, "TOPLINK")]));
    tag(LEFT_PANEL, "TREE");
    tag(LEFT_PANEL, "TOPLINK");
    EXPECT_TRUE(run(eraseEntries).empty());
    EXPECT_FALSE(exists("c/WORK/TREE"));
    EXPECT_FALSE(exists("c/WORK/TOPLINK"));
    EXPECT_EQ(readFile("OUTSIDE/PRECIOUS.TXT"), "precious");
    EXPECT_EQ(readFile("OUTSIDE/DEEP/MORE.TXT"), "more");
    // A.TXT was not tagged. It would be lost if the walk followed UP out of TREE into WORK.
    EXPECT_EQ(readFile("c/WORK/A.TXT"), "alpha");
    EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "a.txt", "b.txt"}));
    expectActivePanelReRead();
}

TEST_F(EraseTest, ADirectoryOfThePanelThatCannotBeEnteredStopsTheCommand) {
    state.settings.confirmErase = 0;
    makeDir("c/WORK/SECOND");
    showPanels("C:\\WORK", "C:\\OTHER");
    tag(LEFT_PANEL, "SECOND");
    tag(LEFT_PANEL, "TREE");
    tag(LEFT_PANEL, "a.txt");
    // The first change of directory is the one into a tagged directory. Whichever of the two is
    // taken first, neither may lose anything.
    tb::injectFault("DosChDir", 1, ERROR_ACCESS_DENIED);
    auto boxes = run(eraseEntries);
    EXPECT_EQ(firstLines(boxes), (Names{"invalid subdirectory = SYS0005"}));
    EXPECT_TRUE(exists("c/WORK/SECOND"));
    EXPECT_TRUE(exists("c/WORK/TREE/SUB/DEEPER/T3.TXT"));
    // A plain tagged file survives too, which tells a stopped command from one that merely skips
    // the directory.
    EXPECT_TRUE(exists("c/WORK/A.TXT"));
    expectActivePanelReRead();
}

TEST_F(EraseTest, ADirectoryInsideThatCannotBeEnteredEndsOnlyItsLevel) {
    state.settings.confirmErase = 0;
    tag(LEFT_PANEL, "TREE");
    tag(LEFT_PANEL, "a.txt");
    // The first change is into TREE, then into the first subdirectory found.
    tb::injectFault("DosChDir", 2, ERROR_ACCESS_DENIED);
    auto boxes = run(eraseEntries);
    // The subdirectory that could not be entered stays, so TREE is not empty and its own removal
    // fails as well.
    EXPECT_EQ(firstLines(boxes),
              (Names{"invalid subdirectory = SYS0005", "remove TREE error = SYS0005"}));
    EXPECT_TRUE(exists("c/WORK/TREE"));
    // Unlike a failure at the panel's level, this one lets the command go on to the next tagged
    // entry.
    EXPECT_FALSE(exists("c/WORK/A.TXT"));
    expectActivePanelReRead();
}

// A search that cannot be opened stops the command as a directory that cannot
// be entered does; one that cannot be closed still ends the program.
TEST_F(EraseTest, SearchFailuresInsideTheTree) {
    state.settings.confirmErase = 0;
    struct Case {
        const char* operation;
        const char* message;
        bool ends;
    };
    // The order matters: the first case leaves the tree standing, so the second still has
    // something to search.
    for (Case c : {Case{"DosFindFirst", "error opening directory search = SYS0031", false},
                   Case{"DosFindClose", "error closing directory search = SYS0031", true}}) {
        SCOPED_TRACE(c.operation);
        tag(LEFT_PANEL, "TREE");
        tb::injectFault(c.operation, 1, ERROR_GEN_FAILURE);
        auto boxes = run(eraseEntries);
        ASSERT_FALSE(boxes.empty());
        // Only the last box is compared here; the case that goes on also requires it to be the
        // only one.
        EXPECT_EQ(boxes.back().first, c.message);
        EXPECT_EQ(tb::exitCode().has_value(), c.ends);
        if (c.ends) {
            EXPECT_EQ(*tb::exitCode(), 1);
        } else {
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(exists("c/WORK/TREE/SUB/DEEPER/T3.TXT"));
            expectActivePanelReRead();
        }
        // The platform is installed afresh after the injected fault and the possible exit, and
        // then the drives and panels have to be set up again.
        tb::install();
        configureDrives("C=" + driveC(), driveC() + "/WORK");
        showPanels("C:\\WORK", "C:\\OTHER");
    }
}

TEST_F(EraseTest, TheOtherPanelInsideTheErasedTreeFailsToBeReRead) {
    state.settings.confirmErase = 0;
    // The right panel stands in a directory that the erase removes, so reading it again afterwards
    // must fail.
    showPanels("C:\\WORK", "C:\\WORK\\TREE\\SUB");
    tag(LEFT_PANEL, "TREE");
    auto boxes = run(eraseEntries);
    ASSERT_EQ(boxes.size(), 1u);
    // Only the start is compared, which leaves the error number open.
    EXPECT_EQ(boxes[0].first.rfind("invalid subdirectory = SYS", 0), 0u) << boxes[0].first;
    EXPECT_FALSE(exists("c/WORK/TREE"));
    EXPECT_FALSE(tb::exitCode().has_value());
    expectActivePanelReRead();
}

TEST_F(EraseTest, APathLongerThanTheBoxStaysWhole) {
    state.settings.confirmErase = 0;
    const std::string folder = "c/WORK/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE";
    makeFile(folder + "/GONE.TXT", "g");
    makeFile(folder + "/STAYS.TXT", "s");
    const std::string path = "C:\\WORK\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE";
    // C:\WORK has 7 characters and each of the five folders adds 9, which makes 52, more than the
    // 40 a box line shows.
    ASSERT_GT(path.size(), 40u);
    showPanels(path, "C:\\OTHER");
    tag(LEFT_PANEL, "gone.txt");
    EXPECT_TRUE(run(eraseEntries).empty());
    // The path must come through the command uncut, since a shortened one would name another
    // directory.
    EXPECT_EQ(state.panels[LEFT_PANEL].path, path);
    EXPECT_FALSE(exists(folder + "/GONE.TXT"));
    EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "stays.txt"}));
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/" + folder);
}

TEST_F(EraseTest, AVeryDeepTreeIsErasedWhole) {
    state.settings.confirmErase = 0;
    std::string path = "c/WORK/DEEP";
    // DEEP holds 400 nested directories with a single file at the bottom. A directory has to be
    // empty before it can be removed, so the erase must get all the way down and back up again.
    for (unsigned level = 0; level < 400; ++level) path += "/D";
    makeFile(path + "/LAST.TXT", "last");
    showPanels("C:\\WORK", "C:\\OTHER");
    tag(LEFT_PANEL, "DEEP");
    EXPECT_TRUE(run(eraseEntries).empty());
    EXPECT_FALSE(exists("c/WORK/DEEP"));
    expectActivePanelReRead();
}

}  // namespace
