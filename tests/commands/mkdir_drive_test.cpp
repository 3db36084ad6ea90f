// MkDir and Drive: the typed directory, its failures and the re-read panel;
// the drive list, the answer taken as a drive letter and the panel on the new drive.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/commands.h"
#include "commands/drive_list.h"
#include "platform/host/hostfs.h"
#include "tests/commands/commands_fixture.h"

namespace {

using namespace commands_test;
using Names = std::vector<std::string>;

// The command runs with C:\WORK in the active left panel, holding one directory and one file, and
// C:\OTHER on the right. The tag and the bar both sit on a.txt, so every test starts from a panel
// with a state that a re-read can affect.
class MakeDirectoryTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        makeDir("c/WORK/OLD");
        makeFile("c/WORK/A.TXT", "a");
        makeDir("c/OTHER");
        configureDrives("C=" + driveC(), driveC() + "/WORK");
        showPanels("C:\\WORK", "C:\\OTHER");
        tag(LEFT_PANEL, "a.txt");
        putBarOn("a.txt");
    }

    // Answers the input box with the text. The result holds the input box first and, if the
    // command failed, the error box second.
    std::vector<SeenBox> makeDirectoryTyping(const std::string& text) {
        return run(makeDirectory, {Answer::line(text)});
    }
};

TEST_F(MakeDirectoryTest, ATypedNameIsMadeAsTypedAndListedAmongTheDirectories) {
    // SetUp has already read the right panel, so this file is on disk but not in the listing; line
    // for line, the listing must stay as it was.
    makeFile("c/OTHER/NEW.TXT", "only a re-read of the other panel would show it");
    struct Case {
        const char* typed;
        const char* hostName;
    };
    // Both cases run in one fixture, so the second pass works in a folder that already holds
    // NEWDIR, and the final listing shows both.
    for (Case c : {Case{"NEWDIR", "NEWDIR"}, Case{"lower", "lower"}}) {
        SCOPED_TRACE(c.typed);
        auto boxes = makeDirectoryTyping(c.typed);
        ASSERT_EQ(boxes.size(), 1u);  // the input box
        EXPECT_EQ(boxes[0].first, "enter subdirectory name ...");
        EXPECT_EQ(boxes[0].colour, state.colours.infoColour);
        EXPECT_TRUE(exists(std::string("c/WORK/") + c.hostName));
        expectActivePanelReRead();
    }
    // The panel shows directories in capitals and ahead of the files, so the host folder "lower"
    // appears as LOWER although its name on disk keeps its case.
    EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "LOWER", "NEWDIR", "OLD", "a.txt"}));
    EXPECT_EQ(names(RIGHT_PANEL), (Names{".."}));  // the other panel is not re-read
}

TEST_F(MakeDirectoryTest, AFailureShowsThePlainNumberAndThePanelIsStillReRead) {
    struct Case {
        const char* typed;
        const char* message;
    };
    // OLD exists as a directory and a.txt matches the host file A.TXT despite its case, so both
    // give 5; the blank in BAD NAME gives 123. These numbers are printed bare, unlike the SYS0015
    // form of the drive errors.
    for (Case c : {Case{"OLD", "error creating subdirectory = 5"},
                   Case{"a.txt", "error creating subdirectory = 5"},
                   Case{"BAD NAME", "error creating subdirectory = 123"}}) {
        SCOPED_TRACE(c.typed);
        tag(LEFT_PANEL, "a.txt");
        auto boxes = makeDirectoryTyping(c.typed);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].first, c.message);
        EXPECT_EQ(boxes[1].colour, state.colours.errorColour);
        expectActivePanelReRead();
    }
    EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "OLD", "a.txt"}));
}

TEST_F(MakeDirectoryTest, AnEmptyLineMakesNothingAndReReadsThePanel) {
    auto boxes = makeDirectoryTyping("");
    EXPECT_EQ(boxes.size(), 1u);
    // The empty line has to be caught before the system call, not turned into an error by it: one
    // box is shown and DosMkDir is not reached.
    EXPECT_EQ(tb::callCount("DosMkDir"), 0u);
    expectActivePanelReRead();
}

TEST(DriveList, LettersAreSpreadOutBelowTwentyDrives) {
    struct Case {
        ULONG map;
        const char* list;
    };
    // Bit 0 stands for A. The map 0x39 has bits 0, 3, 4 and 5 set, which gives A, D, E and F.
    // Below twenty letters a blank follows each one, the last included, so 19 letters fill 38
    // characters; from twenty on the blanks are dropped.
    const Case cases[] = {
        {0x00000039, "A D E F "},
        {0x00000004, "C "},
        {0x00000000, ""},
        {0x0007FFFF, "A B C D E F G H I J K L M N O P Q R S "},  // 19 letters
        {0x000FFFFF, "ABCDEFGHIJKLMNOPQRST"},                    // 20 letters
        {0x03FFFFFF, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {0x80000001, "A ` "},  // bit 31 is the 32nd letter after A
    };
    for (const Case& c : cases) {
        char list[DRIVE_LIST_SIZE];
        // With the buffer full of x, the terminator must come from buildDriveList itself, also for
        // the empty map.
        std::memset(list, 'x', sizeof list);
        buildDriveList(c.map, list);
        EXPECT_STREQ(list, c.list) << std::hex << c.map;
    }
}

// Each of the drives A, D, E and F has its own host folder with a file named after the letter,
// such as ONA.TXT, so a listing tells which drive was really read.
class ChooseDriveTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        std::string table;
        for (char letter : std::string("ADEF")) {
            // Adding 32 turns the capital into its small letter: 'A' (65) becomes 'a' (97), the
            // name of the host folder.
            std::string folder(1, char(letter + 32));
            makeDir(folder);
            makeFile(folder + "/ON" + std::string(1, letter) + ".TXT", "x");
            table += std::string(table.empty() ? "" : ";") + letter + "=" + root() + "/" + folder;
        }
        makeDir("d/SUB");
        configureDrives(table, root() + "/a");
        showPanels("A:\\", "A:\\");
    }
};

TEST_F(ChooseDriveTest, TheDriveListIsAskedAndTheAnswerIsTakenAsADriveLetter) {
    struct Case {
        const char* what;
        Answer answer;
        const char* path;
        const char* entry;
    };
    // The list "A D E F " stands at columns 36 to 43 of row 12.
    for (Case c : {Case{"the key d", Answer::press('d'), "D:\\", "ond.txt"},
                   Case{"a click on F in the list", Answer::click(12, 42), "F:\\", "onf.txt"},
                   Case{"the key E", Answer::press('E'), "E:\\", "one.txt"}}) {
        // The cases share one fixture, so each choice starts on the drive the previous one left: A
        // to D, D to F, F to E. The right panel must stay on A: throughout.
        SCOPED_TRACE(c.what);
        auto boxes = run(chooseDrive, {c.answer});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, "select drive ...");
        EXPECT_EQ(boxes[0].second, "A D E F");
        EXPECT_EQ(boxes[0].colour, state.colours.infoColour);
        EXPECT_STREQ(state.panels[LEFT_PANEL].path, c.path);
        EXPECT_GE(indexOf(LEFT_PANEL, c.entry), 0);
        EXPECT_EQ(state.activeSide, LEFT_PANEL);
        EXPECT_EQ(state.cursorRow, 3);
        EXPECT_STREQ(state.panels[RIGHT_PANEL].path, "A:\\");
    }
}

TEST_F(ChooseDriveTest, TheDriveKeepsItsOwnCurrentDirectory) {
    // Drives count from 1 for A, so 4 is D. DosChDir acts on the default drive, hence D is
    // selected first and A again afterwards, leaving the change of drive to the command.
    ASSERT_EQ(DosSelectDisk(4), NO_ERROR);
    ASSERT_EQ(DosChDir("\\SUB", 0), NO_ERROR);
    ASSERT_EQ(DosSelectDisk(1), NO_ERROR);
    run(chooseDrive, {Answer::press('D')});
    EXPECT_STREQ(state.panels[LEFT_PANEL].path, "D:\\SUB");
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/d/SUB");
}

TEST_F(ChooseDriveTest, AnAnswerThatIsNoDriveIsReportedAndThePanelStaysOnItsDrive) {
    struct Case {
        const char* what;
        Answer answer;
    };
    for (Case c : {Case{"Esc", Answer::press(0x1B)}, Case{"the key B", Answer::press('b')},
                   Case{"a click on a blank of the list", Answer::click(12, 37)},
                   Case{"a digit", Answer::press('4')}}) {
        // Column 37 is the blank between A and D. The digit 4 must not pass as drive number 4,
        // which would be D.
        SCOPED_TRACE(c.what);
        auto boxes = run(chooseDrive, {c.answer});
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].first, "invalid drive = SYS0015");
        EXPECT_EQ(boxes[1].colour, state.colours.errorColour);
        EXPECT_STREQ(state.panels[LEFT_PANEL].path, "A:\\");
        EXPECT_EQ(names(LEFT_PANEL), (Names{"ona.txt"}));
        EXPECT_EQ(hostfsCurrentFolder(), root() + "/a");
    }
}

// A drive whose folder is gone (removed, or removed and made again: another
// folder) is reported, and the panel stays on the drive it showed.
TEST_F(ChooseDriveTest, ADriveWhoseFolderIsGoneIsReportedAndThePanelStaysOnItsDrive) {
    struct Case {
        const char* what;
        const char* folder;  // of drive E: or F:
        char letter;
        bool madeAgain;
    };
    for (Case c : {Case{"removed", "e", 'E', false}, Case{"made again", "f", 'F', true}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root() + "/" + c.folder);
        if (c.madeAgain) makeFile(std::string(c.folder) + "/NEW.TXT", "new");
        // Each case uses a drive of its own, so the folder removed for E has no bearing on F.
        auto boxes = run(chooseDrive, {Answer::press(UCHAR(c.letter))});
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].first, "drive error = SYS0003");
        EXPECT_EQ(boxes[1].colour, state.colours.errorColour);
        EXPECT_STREQ(state.panels[LEFT_PANEL].path, "A:\\");
        EXPECT_EQ(names(LEFT_PANEL), (Names{"ona.txt"}));
        EXPECT_EQ(hostfsCurrentFolder(), root() + "/a");
        USHORT drive = 0;
        ASSERT_EQ(DosQCurDisk(&drive, nullptr), NO_ERROR);
        // Number 1 is A: the failed choice must leave the default drive as well as the panel where
        // they were.
        EXPECT_EQ(drive, 1);
    }
}

TEST_F(ChooseDriveTest, TwentyDrivesOrMoreAreListedWithoutBlanks) {
    std::string table;
    // A to T makes exactly twenty drives, the smallest number listed without blanks.
    for (char letter = 'A'; letter <= 'T'; ++letter) {
        std::string folder = std::string("drive") + letter;
        makeDir(folder);
        table += std::string(table.empty() ? "" : ";") + letter + "=" + root() + "/" + folder;
    }
    configureDrives(table, root() + "/driveA");
    showPanels("A:\\", "A:\\");
    auto boxes = run(chooseDrive, {Answer::press('t')});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(state.panels[LEFT_PANEL].path, "T:\\");
}

TEST_F(ChooseDriveTest, AFailingDriveQueryEndsTheProgram) {
    // The first DosQCurDisk call fails, so the error is the first box and the selection box does
    // not appear.
    tb::injectFault("DosQCurDisk", 1, ERROR_GEN_FAILURE);
    auto boxes = run(chooseDrive);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "drive error = SYS0031");
    ASSERT_TRUE(tb::exitCode().has_value());
    EXPECT_EQ(*tb::exitCode(), 1);
}

}  // namespace
