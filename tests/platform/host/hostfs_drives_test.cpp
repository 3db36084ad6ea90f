// Drives, their current directories and old-form paths.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/host/hostfs.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

class HostDrives : public KorvanelTest {
protected:
    // The base makes the test's folders and its first drive table, so it has to run first. Tests
    // that never call hostfsConfigure work with that table, where C: is driveC(). The names with a
    // space are there because they need short names, such as MYFOLD~1.
    void SetUp() override {
        KorvanelTest::SetUp();
        makeDir("d/inner/deep");
        makeDir("c/My Folder/Sub Dir");
        makeDir("c/alpha/beta");
        makeDir("outside");
    }
    // F: lies inside D:, so one host folder can belong to two drives, and E: is left out, so there
    // is a letter without a drive between two that have one.
    std::string table() const {
        return "C=" + driveC() + ";D=" + root() + "/d;F=" + root() + "/d/inner";
    }
    USHORT currentDrive() {
        USHORT drive = 0;
        ULONG map = 0;
        EXPECT_EQ(DosQCurDisk(&drive, &map), NO_ERROR);
        return drive;
    }
};

TEST_F(HostDrives, TheDefaultTableIsOneDriveCAtTheHostRoot) {
    ASSERT_EQ(hostfsConfigure("", driveC() + "/alpha"), NO_ERROR);
    USHORT drive = 0;
    ULONG map = 0;
    ASSERT_EQ(DosQCurDisk(&drive, &map), NO_ERROR);
    EXPECT_EQ(drive, 3);
    // Drives are numbered from 1 for A:, while bit 0 of the map stands for A:. Drive 3 is
    // therefore bit 2, and no other bit may be set.
    EXPECT_EQ(map, 1u << 2);
    EXPECT_EQ(hostfsCurrentFolder(), driveC() + "/alpha");
    // The directory is the start folder's path below the host root, in short names.
    std::string directory = currentDirectory();
    // The expected end "\C\ALPHA" has 8 characters. The check keeps size() - 8 from wrapping below
    // zero, and asks for more than 8 because the test's own folder lies above them.
    ASSERT_GT(directory.size(), 8u);
    EXPECT_EQ(directory.substr(directory.size() - 8), "\\C\\ALPHA");
    EXPECT_NE(directory[0], '\\');
}

TEST_F(HostDrives, TheStartDriveIsTheDeepestHoldingTheStartFolder) {
    struct Case {
        std::string start;
        USHORT drive;
        std::string directory;
        USHORT startError;  // what the current directory reports until it is set
    };
    // root()/d/inner/deep lies in both D: and F:, and F: wins as the deeper one, which leaves only
    // DEEP as the directory. The folder outside lies in no drive: C: becomes the current drive,
    // but has no current directory yet.
    const Case cases[] = {
        {root() + "/d/inner/deep", 6, "DEEP", NO_ERROR},
        {root() + "/d/inner", 6, "", NO_ERROR},
        {root() + "/d", 4, "", NO_ERROR},
        {driveC() + "/My Folder/Sub Dir", 3, "MYFOLD~1\\SUBDIR~1", NO_ERROR},
        {root() + "/outside", 3, "", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ASSERT_EQ(hostfsConfigure(table(), c.start), NO_ERROR);
        EXPECT_EQ(currentDrive(), c.drive);
        if (c.startError) {
            char buffer[80];
            USHORT length = sizeof buffer;
            EXPECT_EQ(DosQCurDir(0, buffer, &length), c.startError);
            // A change to the root gives the drive a valid directory again, so that
            // currentDirectory() below can be compared for this case too.
            ASSERT_EQ(DosChDir("\\", 0), NO_ERROR);
        }
        EXPECT_EQ(currentDirectory(), c.directory);
    }
    USHORT drive = 0;
    ULONG map = 0;
    ASSERT_EQ(DosQCurDisk(&drive, &map), NO_ERROR);
    // The map belongs to the table and not to the start folder: C:, D: and F: give 4 + 8 + 32 =
    // 44, with the bit of E: clear.
    EXPECT_EQ(map, (1u << 2) | (1u << 3) | (1u << 5));
}

// A table is taken as a whole or not at all. The four refused ones name a missing folder, give a
// letter twice, use a digit as the letter, and have no "=" at all.
TEST_F(HostDrives, BadTablesAreRefusedAndTheOldTableStays) {
    ASSERT_EQ(DosChDir("MYFOLD~1", 0), NO_ERROR);
    // The search comes before the bad tables, so that there is a directory and a searched folder
    // to lose. Afterwards the same directory, the same short names and a change by short name must
    // still work.
    searchNames("*.*");
    EXPECT_NE(hostfsConfigure("C=" + root() + "/missing", driveC()), NO_ERROR);
    EXPECT_NE(hostfsConfigure("C=" + driveC() + ";C=" + driveC(), driveC()), NO_ERROR);
    EXPECT_NE(hostfsConfigure("1=" + driveC(), driveC()), NO_ERROR);
    EXPECT_NE(hostfsConfigure("nonsense", driveC()), NO_ERROR);
    EXPECT_EQ(currentDirectory(), "MYFOLD~1");
    EXPECT_EQ(searchNames("*.*"), (std::vector<std::string>{".", "..", "SUBDIR~1"}));
    EXPECT_EQ(DosChDir("SUBDIR~1", 0), NO_ERROR);
}

TEST_F(HostDrives, EachDriveKeepsItsOwnCurrentDirectory) {
    ASSERT_EQ(hostfsConfigure(table(), driveC()), NO_ERROR);
    ASSERT_EQ(DosChDir("ALPHA\\BETA", 0), NO_ERROR);
    ASSERT_EQ(DosChDir("D:\\INNER", 0), NO_ERROR);  // another drive: only its directory moves
    EXPECT_EQ(currentDrive(), 3);
    EXPECT_EQ(currentDirectory(), "ALPHA\\BETA");
    EXPECT_EQ(currentDirectory(4), "INNER");
    ASSERT_EQ(DosSelectDisk(4), NO_ERROR);
    EXPECT_EQ(currentDirectory(), "INNER");
    // The host folder follows the selected drive, so selecting D: brings up the directory that was
    // set while C: was current.
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/d/inner");
    ASSERT_EQ(DosSelectDisk(3), NO_ERROR);
    EXPECT_EQ(currentDirectory(), "ALPHA\\BETA");
    // The three refused numbers are 5 for E:, which the table leaves out, 0, which lies before A:,
    // and 27, which lies after Z:. After each of them the current drive must still be 3.
    EXPECT_EQ(DosSelectDisk(5), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSelectDisk(0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosSelectDisk(27), ERROR_INVALID_DRIVE);
    EXPECT_EQ(currentDrive(), 3);
    EXPECT_EQ(DosChDir("E:\\", 0), ERROR_INVALID_DRIVE);
    char buffer[80];
    USHORT length = sizeof buffer;
    EXPECT_EQ(DosQCurDir(5, buffer, &length), ERROR_INVALID_DRIVE);
}

TEST_F(HostDrives, PathsOfTheOldForm) {
    struct Case {
        const char* path;
        USHORT result;
        const char* directory;  // after the change, from the root of drive C:
    };
    // Both separators and either letter case are taken, and the directory comes back in upper-case
    // short names with backslashes. In ALPHA\..\..\..\ALPHA the first ".." reaches the root, the
    // next two stay there, and ALPHA is entered from it. Where the change fails the directory
    // stays at the root, hence the empty string.
    const Case cases[] = {
        {"ALPHA\\BETA", NO_ERROR, "ALPHA\\BETA"},
        {"alpha/beta", NO_ERROR, "ALPHA\\BETA"},
        {"C:\\ALPHA\\.\\BETA\\", NO_ERROR, "ALPHA\\BETA"},
        {"ALPHA\\BETA\\..", NO_ERROR, "ALPHA"},
        {"ALPHA\\..\\..\\..\\ALPHA", NO_ERROR, "ALPHA"},  // never above the root
        {"..", NO_ERROR, ""},
        {"myfold~1\\subdir~1", NO_ERROR, "MYFOLD~1\\SUBDIR~1"},
        {"\\", NO_ERROR, ""},
        {"C:", NO_ERROR, ""},
        {"MISSING", ERROR_PATH_NOT_FOUND, ""},
        {"MISSING\\BETA", ERROR_PATH_NOT_FOUND, ""},
        {"ALPHA\\MISSING", ERROR_PATH_NOT_FOUND, ""},
    };
    makeFile("c/file.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case starts at the root, so no result depends on where the case before it ended.
        ASSERT_EQ(DosChDir("\\", 0), NO_ERROR);
        EXPECT_EQ(DosChDir(c.path, 0), c.result);
        EXPECT_EQ(currentDirectory(), c.directory);
    }
    ASSERT_EQ(DosChDir("\\", 0), NO_ERROR);
    // A file is there under this name, but it is no directory, so the answer is the same as for a
    // missing one.
    EXPECT_EQ(DosChDir("FILE.TXT", 0), ERROR_PATH_NOT_FOUND);
    // Relative to the current directory.
    ASSERT_EQ(DosChDir("ALPHA", 0), NO_ERROR);
    ASSERT_EQ(DosChDir("BETA", 0), NO_ERROR);
    EXPECT_EQ(hostfsCurrentFolder(), driveC() + "/alpha/beta");
    // From ALPHA\BETA the two ".." lead to the root, and the short name is looked up there.
    ASSERT_EQ(DosChDir("..\\..\\MYFOLD~1", 0), NO_ERROR);
    EXPECT_EQ(hostfsCurrentFolder(), driveC() + "/My Folder");
}

// The working directory is shared by the whole process, so the current directories of the drives
// are kept apart from it. The search runs in ALPHA\BETA to show that reading a folder does not
// move it either.
TEST_F(HostDrives, TheProcessWorkingDirectoryNeverMoves) {
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(DosChDir("ALPHA\\BETA", 0), NO_ERROR);
    searchNames("*.*");
    char after[PATH_MAX];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
}

TEST_F(HostDrives, QCurDirNeedsRoomForTheWholeDirectory) {
    ASSERT_EQ(DosChDir("ALPHA\\BETA", 0), NO_ERROR);
    char buffer[32];
    // The filling shows whether a refused call has touched the buffer.
    std::memset(buffer, '#', sizeof buffer);
    USHORT length = 10;  // "ALPHA\BETA" and its terminator need 11
    EXPECT_EQ(DosQCurDir(0, buffer, &length), ERROR_BUFFER_OVERFLOW);
    // On overflow, length comes back as the size needed: 10 characters and the terminator make 11.
    // A caller can make room and ask again, as the next call does with exactly 11.
    EXPECT_EQ(length, 11);
    EXPECT_EQ(buffer[0], '#');
    length = 11;
    EXPECT_EQ(DosQCurDir(0, buffer, &length), NO_ERROR);
    EXPECT_STREQ(buffer, "ALPHA\\BETA");
    ASSERT_EQ(DosChDir("\\", 0), NO_ERROR);
    // The root is the empty string, so room for the terminator alone is enough. Drive 0 in the
    // calls above means the current drive; 3 names C: itself.
    length = 1;
    EXPECT_EQ(DosQCurDir(3, buffer, &length), NO_ERROR);
    EXPECT_STREQ(buffer, "");
}

TEST_F(HostDrives, ALinkToADirectoryIsEnteredOnlyWithoutTheWalkFlag) {
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/jump").c_str()), 0);
    // With the flag a link is treated as no directory at all, so a walk through a tree cannot
    // leave it. The current directory stays where it was.
    EXPECT_EQ(DosChDir("JUMP", CHDIR_NOT_INTO_LINK), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(currentDirectory(), "");
    ASSERT_EQ(DosChDir("JUMP", 0), NO_ERROR);
    EXPECT_EQ(currentDirectory(), "JUMP");
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/outside");
    // ".." returns to the folder that held the link.
    ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    // The host's own parent of the folder outside is root(), so ".." has to go by the path that
    // was taken down and not by the folder the link led to.
    EXPECT_EQ(hostfsCurrentFolder(), driveC());
}

TEST_F(HostDrives, ADirectorySwappedForALinkDuringAWalkIsNotEntered) {
    makeFile("c/alpha/beta/keep.txt");
    makeFile("outside/precious.txt");
    ASSERT_EQ(DosChDir("ALPHA", CHDIR_NOT_INTO_LINK), NO_ERROR);
    // The search sees BETA while it is still a real folder. Whatever it learned must not decide
    // the change below, which has to look at the entry as it is at that moment.
    auto names = searchNames("*.*");
    ASSERT_EQ(names.size(), 3u);  // ., .., BETA
    // Between the search and the change, BETA becomes a link out of the tree.
    fs::rename(driveC() + "/alpha/beta", driveC() + "/alpha/moved");
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/alpha/beta").c_str()), 0);
    EXPECT_EQ(DosChDir("BETA", CHDIR_NOT_INTO_LINK), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(currentDirectory(), "ALPHA");
}

TEST_F(HostDrives, ConfiguringFromTheEnvironment) {
    std::string table = "C=" + driveC() + ";D=" + root() + "/d";
    const char* saved = std::getenv("KORVANEL_DRIVES");
    // The value is copied because setenv may invalidate the pointer from getenv. From here on,
    // saved only tells whether the variable was set at all.
    std::string savedValue = saved ? saved : "";
    ASSERT_EQ(setenv("KORVANEL_DRIVES", table.c_str(), 1), 0);
    ASSERT_EQ(hostfsConfigureFromEnvironment(), NO_ERROR);
    USHORT drive = 0;
    ULONG map = 0;
    ASSERT_EQ(DosQCurDisk(&drive, &map), NO_ERROR);
    EXPECT_EQ(map, (1u << 2) | (1u << 3));
    if (saved) {
        setenv("KORVANEL_DRIVES", savedValue.c_str(), 1);
    } else {
        // A variable that was not set is removed again, since an empty one would be a different
        // state for the tests that follow.
        unsetenv("KORVANEL_DRIVES");
    }
}

}  // namespace

namespace {

// A deep current directory holds a few descriptors, not one a level; coming
// back up opens the folders above again, and only the very folders it came
// down through.
TEST_F(HostDrives, ADeepCurrentDirectoryHoldsAFewDescriptorsAndComesBackThroughTheSameFolders) {
    // The local name hides the method root(), which is why the method is called through its class
    // here.
    const std::string root = KorvanelTest::root();
    std::string path = root + "/c/chain";
    std::vector<std::string> levels;
    for (unsigned level = 0; level < 40; ++level) {
        path += "/L" + std::to_string(level);
        // levels[n] is the host path that ends in Ln, so it is the folder expected when the
        // current directory is n + 1 levels deep.
        levels.push_back(path);
    }
    fs::create_directories(path);
    ASSERT_EQ(hostfsConfigure("C=" + root + "/c/chain", root + "/c/chain"), NO_ERROR);
    // The count is taken after the table is set up, so the descriptors the drive itself holds are
    // already in it. Forty levels may then add at most 4.
    unsigned before = openDescriptorCount();
    for (unsigned level = 0; level < 40; ++level) ASSERT_EQ(DosChDir(("L" + std::to_string(level)).c_str(), 0), NO_ERROR);
    EXPECT_LE(openDescriptorCount(), before + 4);
    EXPECT_EQ(hostfsCurrentFolder(), levels.back());
    // The test compares before it counts down, so the body runs for 38 down to 30: nine steps up,
    // from L39 to L30.
    for (unsigned level = 39; level-- > 30;) {
        ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
        EXPECT_EQ(hostfsCurrentFolder(), levels[level]);
    }
    // L21 taken out of L20 and put where L20 was: coming back from below it,
    // the folder above it is no longer the L20 it came down through.
    fs::rename(levels[20], root + "/old-L20");
    // The path levels[20] now leads to the old L21, with L22 and the deeper folders still in it.
    // Nine more steps up, from L30 to L21, pass only folders that kept their parents.
    fs::rename(root + "/old-L20/L21", levels[20]);
    for (unsigned level = 30; level > 21; --level) ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    EXPECT_EQ(hostfsCurrentFolder(), levels[20]);  // the old L21, now in L20's place
    // The parent is now L19, while the way down went through L20. The change is refused instead of
    // ending in a folder that was never passed, and the current directory stays.
    EXPECT_EQ(DosChDir("..", 0), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(hostfsCurrentFolder(), levels[20]);
    // The root can still be reached, so a broken way up does not trap the drive in this folder.
    EXPECT_EQ(DosChDir("\\", 0), NO_ERROR);
    EXPECT_EQ(currentDirectory(), "");
}

}  // namespace
