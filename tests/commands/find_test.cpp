// Find: the whole drive from its root, each match asked with its path, the
// stop on any answer but Y, the count; links are passed by, typed patterns
// never end the program.
//
// Find: what the pattern search and the walk each see, the way back after a
// stop, what Find leaves of the panels, and directories deeper than any
// fixed path text.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "commands/commands.h"
#include "panels/cursor.h"
#include "platform/host/hostfs.h"
#include "tests/commands/commands_fixture.h"

namespace {

using namespace commands_test;
using Names = std::vector<std::string>;

// The second line of a question box. The count box does not have it, which is how a test that
// steps through the boxes itself tells the two apart.
const std::string CONTINUE = "continue the search? Y / N";

std::string foundText(unsigned count) { return "total number of file(s) found = " + std::to_string(count); }

// Five .LOG files are spread over three branches, and ROOT.TXT lies both in the root and three
// levels down. The panels stand in WORK, not in the root, so a search that starts in the wrong
// place or does not come back shows up.
class FindTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        makeFile("c/ROOT.TXT", "r");
        makeFile("c/WORK/W.DAT", "w");
        makeFile("c/A/ONE.LOG", "1");
        makeFile("c/A/B/C/ROOT.TXT", "deep");
        makeFile("c/A/B/C/TWO.LOG", "2");
        makeFile("c/E/THREE.LOG", "3");
        makeFile("c/E/F/FOUR.LOG", "4");
        makeFile("c/G/FIVE.LOG", "5");
        configureDrives("C=" + driveC(), driveC() + "/WORK");
        showPanels("C:\\WORK", "C:\\WORK");
    }


    // The search changes the current directory as it walks, so each ending, good or bad, has to
    // lead back to the panel's directory with the program still running.
    void expectBackInThePanel() {
        EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
        EXPECT_FALSE(tb::exitCode().has_value());
    }
};

TEST_F(FindTest, APatternThatMatchesNothingAsksNothingAndCountsZero) {
    // Some of these carry a path, a drive, brackets or a name longer than eight and three. They
    // are to end as a search without matches, with the count box alone and no error.
    for (const char* pattern : {"NOSUCH.TXT", "", "A\\B", "..\\*.*", "C:*.*", "[X]", "*.QQQ", "TOOLONGNAME.TEXT"}) {
        SCOPED_TRACE(pattern);
        auto boxes = find(pattern);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, foundText(0));
        EXPECT_EQ(boxes[0].colour, state.colours.infoColour);
        expectBackInThePanel();
    }
}

TEST_F(FindTest, ANameInTheRootAndDeepDownAreShownWithTheirPaths) {
    // The pattern is in lower case while the names on the disk are not, and the two answers cover
    // y in both cases.
    auto boxes = find("root.txt", {Answer::press('y'), Answer::press('Y')});
    EXPECT_EQ(questions(boxes), (Names{"\\ROOT.TXT", "\\A\\B\\C\\ROOT.TXT"}));
    EXPECT_EQ(boxes.back().first, foundText(2));
    for (size_t i = 0; i + 1 < boxes.size(); ++i) EXPECT_EQ(boxes[i].colour, state.colours.infoColour);
    expectBackInThePanel();
}

TEST_F(FindTest, AnyAnswerButYStopsTheSearchAtOnce) {
    struct Case {
        const char* what;
        Answer stop;
    };
    for (Case c : {Case{"N", Answer::press('n')}, Case{"Esc", Answer::press(0x1B)},
                   Case{"a click on a lower-case y", Answer::click(0, 30)}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(tb::characterAt(0, 30), 'y');
        // Two matches are accepted and the third is refused, so two of the five files are not
        // asked about. The count is 3 because the match at which the search stops is included.
        auto boxes = find("*.LOG", {Answer::press('y'), Answer::press('y'), c.stop});
        EXPECT_EQ(questions(boxes).size(), 3u);
        EXPECT_EQ(boxes.back().first, foundText(3));
        expectBackInThePanel();
    }
}

TEST_F(FindTest, AClickOnACapitalYGoesOn) {
    auto boxes = find("*.LOG", {Answer::clickOn('Y'), Answer::clickOn('Y'), Answer::clickOn('Y'),
                                Answer::clickOn('Y'), Answer::clickOn('Y')});
    Names asked = questions(boxes);
    EXPECT_EQ(asked.size(), 5u);
    // The order of sibling directories is left open, so each path is looked up by itself.
    for (const char* path : {"\\A\\ONE.LOG", "\\A\\B\\C\\TWO.LOG", "\\E\\THREE.LOG", "\\E\\F\\FOUR.LOG",
                             "\\G\\FIVE.LOG"})
        EXPECT_NE(std::find(asked.begin(), asked.end(), path), asked.end()) << path;
    EXPECT_EQ(boxes.back().first, foundText(5));
    expectBackInThePanel();
}

TEST_F(FindTest, EachDirectoryIsSearchedCompletelyBeforeTheNext) {
    std::vector<Answer> yes(5, Answer::press('y'));
    Names asked = questions(find("*.LOG", yes));
    ASSERT_EQ(asked.size(), 5u);
    // A directory's own matches come before those of its subdirectories, and
    // a subtree is finished before its sibling starts.
    auto at = [&](const char* path) { return std::find(asked.begin(), asked.end(), path) - asked.begin(); };
    EXPECT_LT(at("\\A\\ONE.LOG"), at("\\A\\B\\C\\TWO.LOG"));
    EXPECT_LT(at("\\E\\THREE.LOG"), at("\\E\\F\\FOUR.LOG"));
    // B and C have no .LOG file before TWO.LOG, so the two matches must be neighbours. A match
    // from E or G between them would mean that the walk left A too early.
    EXPECT_EQ(at("\\A\\B\\C\\TWO.LOG") - at("\\A\\ONE.LOG"), 1);
    EXPECT_EQ(at("\\E\\F\\FOUR.LOG") - at("\\E\\THREE.LOG"), 1);
}

TEST_F(FindTest, LinksAreShownWhenTheyMatchButNeverEntered) {
    // LOOP and UP lead back to the root of the drive, and OUT leads to a folder with a .LOG file
    // of its own. Entering one of them would bring more than the five matches.
    makeLink("c/A/LOOP", root() + "/c");
    makeLink("c/E/UP", "..");
    makeFile("OUTSIDE/ONE.LOG", "outside");
    makeLink("c/G/OUT", root() + "/OUTSIDE");
    // More answers than expected matches, so a surplus match appears as a further question.
    std::vector<Answer> yes(20, Answer::press('y'));
    Names asked = questions(find("*.LOG", yes));
    EXPECT_EQ(asked.size(), 5u);
    asked = questions(find("LOOP", yes));
    // The link is found by its own name, once. Had it been entered, \A\LOOP\A\LOOP would follow.
    EXPECT_EQ(asked, (Names{"\\A\\LOOP"}));
    expectBackInThePanel();
}

TEST_F(FindTest, ALongPathIsCutToWhatTheBoxShows) {
    std::string folder = "c";
    std::string shown;
    for (unsigned i = 0; i < 9; ++i) {
        folder += "/DDDDDDD" + std::to_string(i);
        shown += "\\DDDDDDD" + std::to_string(i);
    }
    makeFile(folder + "/LONGNAME.XYZ", "x");
    shown += "\\LONGNAME.XYZ";
    // Nine folders of 9 characters with their separators make 81, and \LONGNAME.XYZ adds 13, which
    // gives 94.
    ASSERT_GT(shown.size(), 80u);
    auto boxes = find("LONGNAME.XYZ", {Answer::press('y')});
    // The 40 characters hold four whole folders, 36 characters, and the first 4 of the fifth.
    EXPECT_EQ(questions(boxes), (Names{shown.substr(0, 40)}));
    EXPECT_EQ(boxes.back().first, foundText(1));
    expectBackInThePanel();
}

TEST_F(FindTest, TheRootThatCannotBeEnteredEndsWithoutACount) {
    // The first change of directory is the one into the root. Nothing has been searched when it
    // fails, so the error is the only box.
    tb::injectFault("DosChDir", 1, ERROR_ACCESS_DENIED);
    auto boxes = find("*.LOG");
    EXPECT_EQ(firstLines(boxes), (Names{"invalid subdirectory = SYS0005"}));
    EXPECT_EQ(boxes[0].colour, state.colours.errorColour);
    expectBackInThePanel();
}

TEST_F(FindTest, ASubdirectoryThatCannotBeEnteredStopsTheSearchWithTheCountSoFar) {
    tb::injectFault("DosChDir", 2, ERROR_ACCESS_DENIED);  // after the root, the first subdirectory
    auto boxes = find("ROOT.TXT", {Answer::press('y')});
    // The root's own matches are asked before a subdirectory is entered, so one is already counted
    // when the change fails. The second ROOT.TXT is not reached.
    EXPECT_EQ(firstLines(boxes), (Names{"\\ROOT.TXT", "invalid subdirectory = SYS0005", foundText(1)}));
    expectBackInThePanel();
}

// A search that fails for another reason than finding nothing stops the
// search as a directory that cannot be entered does; the count is shown.
TEST_F(FindTest, ASearchThatFailsForAnotherReasonStopsTheSearch) {
    // Each directory is searched twice, first for the pattern and then for its subdirectories. The
    // first search here simply finds nothing, which is no failure; the second one gets the fault.
    tb::injectFault("DosFindFirst", 2, ERROR_GEN_FAILURE);  // the walk of the root
    auto boxes = find("NOSUCH");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, "error opening directory search = SYS0031");
    EXPECT_EQ(boxes[1].first, "total number of file(s) found = 0");
    EXPECT_FALSE(tb::exitCode().has_value());
}

class FindTreeTest : public CommandsTest {
protected:

    // A missing name gives -1, which is less than any position. An order check alone could
    // therefore pass for a name that is not there, so compare the whole list first.
    static long at(const Names& names, const std::string& name) {
        auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : long(it - names.begin());
    }
};

TEST_F(FindTreeTest, ThePatternSearchSeesEverythingAndTheWalkEntersOnlyPlainDirectories) {
    makeFile("d/X.TXT", "x");
    makeFile("d/SUB/.h", "hidden file");
    makeFile("d/SUB/.hid/IN.TXT", "below a hidden directory");
    makeDir("c/WORK");
    configureDrives("C=" + driveC() + ";D=" + root() + "/d", root() + "/d");
    showPanels("D:\\", "C:\\WORK");
    std::vector<Answer> yes(20, Answer::press('y'));
    auto boxes = find("*.*", yes);
    Names asked = questions(boxes);
    // In the root: X.TXT and SUB; in SUB its own entries, the hidden file and
    // the hidden directory, which is counted but never entered.
    Names expected{"\\X.TXT", "\\SUB", "\\SUB\\.", "\\SUB\\..", "\\SUB\\H~1", "\\SUB\\HID~1"};
    // Only the copy is sorted; the order checks below need the list as it was asked.
    Names sorted = asked;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_LT(at(asked, "\\X.TXT"), at(asked, "\\SUB\\."));
    EXPECT_LT(at(asked, "\\SUB"), at(asked, "\\SUB\\."));
    EXPECT_EQ(at(asked, "\\SUB\\.") + 1, at(asked, "\\SUB\\.."));
    // The entries . and .. of SUB count as matches, while IN.TXT below the hidden directory does
    // not.
    EXPECT_EQ(boxes.back().first, foundText(6));
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/d");
}

TEST_F(FindTreeTest, AnEmptyRootAsksNothingAndCountsZero) {
    // A root has no . and .. entries, so even a pattern that matches everything finds nothing in
    // an empty one.
    makeDir("e");
    configureDrives("C=" + driveC() + ";E=" + root() + "/e", root() + "/e");
    showPanels("E:\\", "E:\\");
    for (const char* pattern : {"*.*", "*"}) {
        SCOPED_TRACE(pattern);
        auto boxes = find(pattern);
        EXPECT_EQ(firstLines(boxes), (Names{foundText(0)}));
    }
}

TEST_F(FindTreeTest, AStopGoesStraightBackToThePanelsDirectory) {
    makeFile("c/A/B/C/TWO.LOG", "2");
    makeFile("c/A/B/C/D/E/MORE.LOG", "more");
    makeFile("c/WORK/W.TXT", "w");
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\WORK");
    unsigned changesAtTheStop = 0;
    tb::pushText("TWO.LOG\r");
    // The program is stepped by hand here, so that the calls can be counted while the question is
    // still on the screen.
    tb::startProgram(findFiles);
    std::vector<std::string> seen;
    while (tb::programRunning()) {
        seen.push_back(trimmed(tb::cellsText(11, 20, 40)));
        // The count box fails this test, so the number stays the one read at the question.
        if (trimmed(tb::cellsText(12, 20, 40)) == CONTINUE) changesAtTheStop = tb::callCount("DosChDir");
        // The same key refuses the question and then closes the count box.
        tb::pushKey('n');
        tb::resume();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"\\A\\B\\C\\TWO.LOG", foundText(1)}));
    // From \A\B\C one change, to the panel's directory, and no way back up.
    EXPECT_EQ(tb::callCount("DosChDir") - changesAtTheStop, 1u);
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
}

TEST_F(FindTreeTest, ThePanelsTheirTagsAndTheBarStayAsTheyWere) {
    makeFile("c/WORK/A.LOG", "a");
    makeFile("c/WORK/B.LOG", "b");
    makeFile("c/OTHER/C.LOG", "c");
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\OTHER");
    tag(LEFT_PANEL, "b.log");
    tag(RIGHT_PANEL, "c.log");
    putBarOn("a.log");
    redrawPanel(LEFT_PANEL);
    redrawPanel(RIGHT_PANEL);
    std::vector<std::string> before = screenRows();
    makeFile("c/WORK/NEW.LOG", "new on disk");  // a re-read would show it

    auto boxes = find("*.LOG", std::vector<Answer>(10, Answer::press('y')));
    // A.LOG, B.LOG, C.LOG and NEW.LOG: the search reads the disk, not the listing in the panel.
    EXPECT_EQ(boxes.back().first, foundText(4));
    EXPECT_EQ(screenRows(), before);
    EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 1);
    EXPECT_EQ(state.panels[RIGHT_PANEL].taggedCount, 1);
    EXPECT_EQ(taggedMarks(LEFT_PANEL), 1u);
    EXPECT_EQ(taggedMarks(RIGHT_PANEL), 1u);
    EXPECT_EQ(indexOf(LEFT_PANEL, "new.log"), -1);
    EXPECT_EQ(state.cursorRow, FIRST_LIST_ROW + indexOf(LEFT_PANEL, "a.log"));
}

TEST_F(FindTreeTest, ADirectoryWhosePathIsLongerThanAnyHostPathIsSearchedAndShownCut) {
    // Host names that are not of the old form get longer short names
    // ("a+" is A~1), so the path the search shows outgrows the host path.
    std::string folder = "c";
    std::string shown;
    for (unsigned level = 0; level < 1100; ++level) {
        folder += "/a+";
        shown += "\\A~1";
    }
    // Made a level at a time, relative to the level above.
    int fd = open((root() + "/c").c_str(), O_RDONLY | O_DIRECTORY);
    // One descriptor is held at a time, and the parent is closed once its child is open. If a
    // level cannot be made, fd becomes -1, which ends the loop and fails the check after it.
    for (unsigned level = 0; level < 1100 && fd >= 0; ++level) {
        mkdirat(fd, "a+", 0755);
        int next = openat(fd, "a+", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    int file = openat(fd, "DEEP.LOG", O_WRONLY | O_CREAT, 0644);
    close(fd);
    ASSERT_GE(file, 0);
    close(file);
    shown += "\\DEEP.LOG";
    // 1100 levels of 4 characters and \DEEP.LOG with 9 make 4409, while the host path needs only 3
    // characters a level.
    ASSERT_GT(shown.size(), 4096u);
    ASSERT_LT(root().size() + folder.size(), 4000u);
    makeDir("c/WORK");
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\WORK");
    auto boxes = find("DEEP.LOG", {Answer::press('y')});
    // The cut falls after exactly ten levels of \A~1.
    EXPECT_EQ(questions(boxes), (Names{shown.substr(0, 40)}));
    EXPECT_EQ(boxes.back().first, foundText(1));
    EXPECT_FALSE(tb::exitCode().has_value());
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
}

}  // namespace
