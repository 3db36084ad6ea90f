// Making and removing directories, deleting, moving, and walks that a
// swapped folder cannot lead out of their tree.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/host/hostfs.h"
#include "tests/hostfs_listing.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

// Checks making, removing, deleting and moving through the Dos calls, then looks at the host
// folders themselves to see what really changed. The tests build trees below root(), where the
// folder c backs drive C:, and compare result codes with the names and contents left behind. The
// last two tests run a recursive removal that works through the current directory, so every
// successful descent has to be matched by a step back up.
class HostOperations : public KorvanelTest {
protected:
    // The host names in a folder below root(), sorted.
    std::vector<std::string> hostNames(const std::string& folder) {
        return sortedHostNames(root() + "/" + folder);
    }
    bool isLink(const std::string& path) { return fs::is_symlink(root() + "/" + path); }
};

TEST_F(HostOperations, MkDirMakesTheNameAsTypedAndRefusesOthers) {
    makeDir("c/Existing");
    makeFile("c/My Documents");
    struct Case {
        const char* name;
        USHORT result;
    };
    // The rows run in order against one folder: the second newdir is refused because the first row
    // made it. mydocu~1 is refused as the short name of the host file My Documents, although no
    // host entry is spelled that way.
    const Case cases[] = {
        {"newdir", NO_ERROR},          {"NEWER.D", NO_ERROR},
        {"existing", ERROR_ACCESS_DENIED}, {"EXISTING", ERROR_ACCESS_DENIED},
        {"mydocu~1", ERROR_ACCESS_DENIED}, {"newdir", ERROR_ACCESS_DENIED},
        {"My Dir", ERROR_INVALID_NAME}, {"toolongname", ERROR_INVALID_NAME},
        {"a.b.c", ERROR_INVALID_NAME},  {"ext.long", ERROR_INVALID_NAME},
        {"MISSING\\SUB", ERROR_PATH_NOT_FOUND}, {"\\", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) EXPECT_EQ(DosMkDir(c.name, 0), c.result) << c.name;
    // The sort goes by character code, so capitals come before newdir. NEWER.D and newdir keep the
    // letter case they were typed in.
    EXPECT_EQ(hostNames("c"), (std::vector<std::string>{"Existing", "My Documents", "NEWER.D", "newdir"}));
    EXPECT_TRUE(fs::is_directory(driveC() + "/newdir"));
    ASSERT_EQ(DosMkDir("newdir\\inner", 0), NO_ERROR);
    EXPECT_TRUE(fs::is_directory(driveC() + "/newdir/inner"));
}

TEST_F(HostOperations, RmDirRemovesOnlyEmptyDirectoriesThatNoDriveStandsIn) {
    makeDir("c/empty");
    makeDir("c/full");
    makeFile("c/full/x");
    makeDir("c/here");
    makeDir("c/dcur");
    makeFile("c/file.txt");
    // Drive D: is laid over a folder inside drive C:'s tree, so D:\SUB and C:\DCUR\SUB are the
    // same host folder.
    ASSERT_EQ(hostfsConfigure("C=" + driveC() + ";D=" + driveC() + "/dcur", driveC()), NO_ERROR);
    makeDir("c/dcur/sub");
    // Each drive keeps its own current directory: this call moves D: only, and the next one moves
    // C:, the default drive. Both positions have to hold at once for the refusals below.
    ASSERT_EQ(DosChDir("D:SUB", 0), NO_ERROR);
    ASSERT_EQ(DosChDir("HERE", 0), NO_ERROR);

    EXPECT_EQ(DosRmDir("\\EMPTY", 0), NO_ERROR);
    EXPECT_FALSE(exists("c/empty"));
    EXPECT_EQ(DosRmDir("\\FULL", 0), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(exists("c/full/x"));
    EXPECT_EQ(DosRmDir("\\HERE", 0), ERROR_CURRENT_DIRECTORY);
    EXPECT_EQ(DosRmDir(".", 0), ERROR_CURRENT_DIRECTORY);
    EXPECT_EQ(DosRmDir("\\DCUR\\SUB", 0), ERROR_CURRENT_DIRECTORY);  // drive D:'s directory
    EXPECT_TRUE(exists("c/dcur/sub"));
    EXPECT_NE(DosRmDir("\\FILE.TXT", 0), NO_ERROR);
    EXPECT_TRUE(exists("c/file.txt"));
    EXPECT_EQ(DosRmDir("\\GONE", 0), ERROR_FILE_NOT_FOUND);
}

TEST_F(HostOperations, DeleteRemovesFilesButNotReadOnlyFilesOrDirectories) {
    makeFile("c/plain.txt");
    makeFile("c/.hidden");
    makeFile("c/locked.txt", "keep");
    // On the host, removing a file depends on the folder's permissions, not the file's. The
    // refusal expected below must therefore come from DosDelete looking at the file's mode.
    ASSERT_EQ(chmod((driveC() + "/locked.txt").c_str(), 0444), 0);
    makeDir("c/folder");
    EXPECT_EQ(DosDelete("plain.txt", 0), NO_ERROR);
    // The short name of .hidden is HIDDEN~1, without the leading full stop, and it is found in
    // lower case as well.
    EXPECT_EQ(DosDelete("hidden~1", 0), NO_ERROR);
    EXPECT_EQ(DosDelete("locked.txt", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile("c/locked.txt"), "keep");
    EXPECT_EQ(DosDelete("FOLDER", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosDelete("plain.txt", 0), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosDelete("MISSING\\X", 0), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(hostNames("c"), (std::vector<std::string>{"folder", "locked.txt"}));
}

TEST_F(HostOperations, DeletingALinkNeverTouchesItsTarget) {
    makeFile("outside/precious.txt", "data");
    makeFile("outside/locked.txt", "ro");
    ASSERT_EQ(chmod((root() + "/outside/locked.txt").c_str(), 0444), 0);
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/dirlink").c_str()), 0);
    // The link's target is read-only, yet deleting the link must succeed: the read-only rule
    // applies to the entry itself, not to what it points at.
    ASSERT_EQ(symlink((root() + "/outside/locked.txt").c_str(), (driveC() + "/filelink").c_str()), 0);
    // DosDelete refuses a real directory, but a link to one is removed like a file.
    EXPECT_EQ(DosDelete("DIRLINK", 0), NO_ERROR);
    EXPECT_EQ(DosDelete("FILELINK", 0), NO_ERROR);
    EXPECT_FALSE(exists("c/dirlink"));
    EXPECT_FALSE(exists("c/filelink"));
    EXPECT_EQ(readFile("outside/precious.txt"), "data");
    EXPECT_EQ(readFile("outside/locked.txt"), "ro");
}

TEST_F(HostOperations, MoveRenamesButNeverReplaces) {
    makeFile("c/a.txt", "A");
    makeFile("c/b.txt", "B");
    makeFile("c/My Documents", "M");
    makeFile("c/readme.txt", "R");
    makeDir("c/sub/inner");
    // A plain host rename would silently replace b.txt, so both contents are checked after the
    // refusal.
    EXPECT_EQ(DosMove("a.txt", "b.txt", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile("c/a.txt"), "A");
    EXPECT_EQ(readFile("c/b.txt"), "B");
    EXPECT_EQ(DosMove("a.txt", "c.txt", 0), NO_ERROR);
    EXPECT_EQ(readFile("c/c.txt"), "A");
    // A target named by the source's short name gets the source's host name.
    EXPECT_EQ(DosMove("mydocu~1", "C:\\SUB\\MYDOCU~1", 0), NO_ERROR);
    EXPECT_EQ(readFile("c/sub/My Documents"), "M");
    EXPECT_EQ(DosMove("readme.txt", "\\sub\\readme.txt", 0), NO_ERROR);
    EXPECT_EQ(readFile("c/sub/readme.txt"), "R");
    // SUB\INNER exists, so this is not a missing path: the move is refused because the target lies
    // inside the folder being moved.
    EXPECT_EQ(DosMove("SUB", "SUB\\INNER\\SUB", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosMove("missing", "x", 0), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosMove("c.txt", "My New", 0), ERROR_INVALID_NAME);
    EXPECT_EQ(hostNames("c"), (std::vector<std::string>{"b.txt", "c.txt", "sub"}));
    EXPECT_EQ(hostNames("c/sub"), (std::vector<std::string>{"My Documents", "inner", "readme.txt"}));
}

TEST_F(HostOperations, MoveAcrossDrivesIsRefusedAndMovesNothing) {
    makeDir("d");
    makeFile("c/a.txt", "A");
    makeDir("c/tree/x");
    // Both folders are siblings below root(), so it is the difference in drive that the moves
    // below are refused for.
    ASSERT_EQ(hostfsConfigure("C=" + driveC() + ";D=" + root() + "/d", driveC()), NO_ERROR);
    EXPECT_EQ(DosMove("a.txt", "D:\\a.txt", 0), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(DosMove("TREE", "D:\\TREE", 0), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(readFile("c/a.txt"), "A");
    EXPECT_TRUE(exists("c/tree/x"));
    EXPECT_TRUE(hostNames("d").empty());
}

// The removal walk of the tree commands, on the platform calls alone.
void removeTreeWalk() {
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF record{};
    USHORT count = 1;
    // The pattern has no path, so each level searches the current directory. HDIR_CREATE asks for
    // a new handle per level, which keeps the outer search alive while the inner one runs.
    if (DosFindFirst("*.*", &handle, 0x37, &record, sizeof record, &count, 0) != NO_ERROR) return;
    do {
        if (record.attrFile & FILE_DIRECTORY) {
            // This skips "." and ".."; hidden host folders are not lost, since no short name
            // begins with a full stop. In a do-while loop, continue still evaluates the condition,
            // so the search moves on.
            if (record.achName[0] == '.') continue;
            // A link is not entered and stays where it is. Going on after a failed change would
            // search the same folder again, and the ".." below would then climb one level too
            // high.
            if (DosChDir(record.achName, CHDIR_NOT_INTO_LINK) != NO_ERROR) continue;
            removeTreeWalk();
            // The step up comes before DosRmDir, because a current directory cannot be removed and
            // the name is relative to the parent. The name is still intact, as the inner level
            // filled a record of its own.
            DosChDir("..", 0);
            DosRmDir(record.achName, 0);
        } else {
            DosDelete(record.achName, 0);
        }
    } while (DosFindNext(handle, &record, sizeof record, &count) == NO_ERROR);
    DosFindClose(handle);
}

TEST_F(HostOperations, AFolderSwappedDuringAWalkCannotSendADeletionOutOfTheTree) {
    makeFile("c/tree/sub/f.txt", "in tree");
    makeFile("c/tree/sub/g.txt", "in tree");
    makeFile("outside/f.txt", "precious");
    makeFile("outside/g.txt", "precious");
    // These two changes put the walk by hand where removeTreeWalk would stand after two descents.
    ASSERT_EQ(DosChDir("TREE", CHDIR_NOT_INTO_LINK), NO_ERROR);
    ASSERT_EQ(DosChDir("SUB", CHDIR_NOT_INTO_LINK), NO_ERROR);
    // While the walk stands in SUB, its folder is moved away and a link out of
    // the tree takes its name.
    fs::rename(driveC() + "/tree/sub", driveC() + "/tree/moved");
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/tree/sub").c_str()), 0);
    // F.TXT is looked up in the folder that was entered, now called moved. Following the path
    // C:\TREE\SUB afresh would reach outside/f.txt through the link.
    EXPECT_EQ(DosDelete("F.TXT", 0), NO_ERROR);
    EXPECT_FALSE(exists("c/tree/moved/f.txt"));
    EXPECT_EQ(readFile("outside/f.txt"), "precious");
    // ".." leads back to TREE, the folder the walk came from.
    ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    EXPECT_EQ(hostfsCurrentFolder(), driveC() + "/tree");
    // The whole walk now deletes what is in the tree and leaves the link's target alone.
    removeTreeWalk();
    EXPECT_EQ(readFile("outside/f.txt"), "precious");
    EXPECT_EQ(readFile("outside/g.txt"), "precious");
    EXPECT_FALSE(exists("c/tree/moved"));
    // The walk finds moved, still holding g.txt, and the link sub. It empties and removes the
    // first; for the second DosChDir fails, so neither the link nor its target is touched.
    EXPECT_TRUE(isLink("c/tree/sub"));  // a link found as a directory is not entered
}

TEST_F(HostOperations, AWalkRemovesADeepTreeWithHiddenAndOddNames) {
    makeFile("c/tree/.hidden/.config", "x");
    makeFile("c/tree/My Folder/Some File.txt", "x");
    makeFile("c/tree/a/b/c/d/e/f.txt", "x");
    makeFile("c/tree/README.TXT", "x");
    // The two names differ only in case, so the name they share is refused. The walk has to delete
    // each by the alias the search delivers, README~1.TXT and README~2.TXT.
    makeFile("c/tree/readme.txt", "x");
    ASSERT_EQ(DosChDir("TREE", CHDIR_NOT_INTO_LINK), NO_ERROR);
    removeTreeWalk();
    // TREE can be removed only once the walk has left it, and the success of DosRmDir then shows
    // that nothing remained inside.
    ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    EXPECT_EQ(DosRmDir("TREE", 0), NO_ERROR);
    EXPECT_TRUE(hostNames("c").empty());
}

}  // namespace
