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
#include "tests/commands_fixture.h"

namespace {

using namespace commands_test;
using Names = std::vector<std::string>;

const std::string CONTINUE = "continue the search? Y / N";

std::string foundText(unsigned count) { return "total number of file(s) found = " + std::to_string(count); }

class FindReviewTest : public CommandsTest {
protected:

    static long at(const Names& names, const std::string& name) {
        auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : long(it - names.begin());
    }
};

TEST_F(FindReviewTest, ThePatternSearchSeesEverythingAndTheWalkEntersOnlyPlainDirectories) {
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
    Names sorted = asked;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    EXPECT_LT(at(asked, "\\X.TXT"), at(asked, "\\SUB\\."));
    EXPECT_LT(at(asked, "\\SUB"), at(asked, "\\SUB\\."));
    EXPECT_EQ(at(asked, "\\SUB\\.") + 1, at(asked, "\\SUB\\.."));
    EXPECT_EQ(boxes.back().first, foundText(6));
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/d");
}

TEST_F(FindReviewTest, AnEmptyRootAsksNothingAndCountsZero) {
    makeDir("e");
    configureDrives("C=" + driveC() + ";E=" + root() + "/e", root() + "/e");
    showPanels("E:\\", "E:\\");
    for (const char* pattern : {"*.*", "*"}) {
        SCOPED_TRACE(pattern);
        auto boxes = find(pattern);
        EXPECT_EQ(firstLines(boxes), (Names{foundText(0)}));
    }
}

TEST_F(FindReviewTest, AStopGoesStraightBackToThePanelsDirectory) {
    makeFile("c/A/B/C/TWO.LOG", "2");
    makeFile("c/A/B/C/D/E/MORE.LOG", "more");
    makeFile("c/WORK/W.TXT", "w");
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\WORK");
    unsigned changesAtTheStop = 0;
    tb::pushText("TWO.LOG\r");
    tb::startProgram(findFiles);
    std::vector<std::string> seen;
    while (tb::programRunning()) {
        seen.push_back(trimmed(tb::cellsText(11, 20, 40)));
        if (trimmed(tb::cellsText(12, 20, 40)) == CONTINUE) changesAtTheStop = tb::callCount("DosChDir");
        tb::pushKey('n');
        tb::resume();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"\\A\\B\\C\\TWO.LOG", foundText(1)}));
    // From \A\B\C one change, to the panel's directory, and no way back up.
    EXPECT_EQ(tb::callCount("DosChDir") - changesAtTheStop, 1u);
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
}

TEST_F(FindReviewTest, ThePanelsTheirTagsAndTheBarStayAsTheyWere) {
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
    EXPECT_EQ(boxes.back().first, foundText(4));
    EXPECT_EQ(screenRows(), before);
    EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 1);
    EXPECT_EQ(state.panels[RIGHT_PANEL].taggedCount, 1);
    EXPECT_EQ(taggedMarks(LEFT_PANEL), 1u);
    EXPECT_EQ(taggedMarks(RIGHT_PANEL), 1u);
    EXPECT_EQ(indexOf(LEFT_PANEL, "new.log"), -1);
    EXPECT_EQ(state.cursorRow, FIRST_LIST_ROW + indexOf(LEFT_PANEL, "a.log"));
}

TEST_F(FindReviewTest, ADirectoryWhosePathIsLongerThanAnyHostPathIsSearchedAndShownCut) {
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
    ASSERT_GT(shown.size(), 4096u);
    ASSERT_LT(root().size() + folder.size(), 4000u);
    makeDir("c/WORK");
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\WORK");
    auto boxes = find("DEEP.LOG", {Answer::press('y')});
    EXPECT_EQ(questions(boxes), (Names{shown.substr(0, 40)}));
    EXPECT_EQ(boxes.back().first, foundText(1));
    EXPECT_FALSE(tb::exitCode().has_value());
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
}

}  // namespace
