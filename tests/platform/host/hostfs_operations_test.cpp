// Making and removing directories, deleting, moving, and walks that a
// swapped folder cannot lead out of their tree.
//
// DosMove, DosDelete, DosRmDir, walks with held current directories, and
// paths, each tried the ways that could reach a file it must not.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/host/hostfs.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

// The tests run directory making, removal, deletion and moves on a real host folder tree and check
// both the returned code and what the host holds afterwards. Paths go in through the platform
// calls in drive-letter form, while setup and checks work on the host below root(), where driveC()
// is the folder behind C:. The calls share the configured drives, the current drive and a current
// directory for each drive, so the order of DosChDir and the calls after it matters.
// removeTreeWalk joins search, directory change and deletion into one recursive walk.
class HostOperations : public KorvanelTest {
protected:
    // The host names in a folder below root(), sorted.
    std::vector<std::string> hostNames(const std::string& folder) {
        return sortedHostNames(root() + "/" + folder);
    }
    // The test looks at the entry itself and not at its target, so a link to a folder is told
    // apart from a real folder.
    bool isLink(const std::string& path) { return fs::is_symlink(root() + "/" + path); }
};

TEST_F(HostOperations, MkDirMakesTheNameAsTypedAndRefusesOthers) {
    makeDir("c/Existing");
    makeFile("c/My Documents");
    struct Case {
        const char* name;
        USHORT result;
    };
    // The cases run in order on one tree: "newdir" succeeds the first time and is refused the
    // second time because it then exists. An existing entry is matched in any letter case and by
    // its alias, so "mydocu~1" collides with "My Documents". The invalid names break the 8.3 form:
    // a space, an eleven-letter stem, two full stops, a four-letter extension.
    const Case cases[] = {
        {"newdir", NO_ERROR},          {"NEWER.D", NO_ERROR},
        {"existing", ERROR_ACCESS_DENIED}, {"EXISTING", ERROR_ACCESS_DENIED},
        {"mydocu~1", ERROR_ACCESS_DENIED}, {"newdir", ERROR_ACCESS_DENIED},
        {"My Dir", ERROR_INVALID_NAME}, {"toolongname", ERROR_INVALID_NAME},
        {"a.b.c", ERROR_INVALID_NAME},  {"ext.long", ERROR_INVALID_NAME},
        {"MISSING\\SUB", ERROR_PATH_NOT_FOUND}, {"\\", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) EXPECT_EQ(DosMkDir(c.name, 0), c.result) << c.name;
    // The sort goes by character code, which puts capitals before small letters, so "NEWER.D"
    // comes ahead of "newdir".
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
    // D: has its root inside C:'s tree, so one host folder can be reached as \DCUR\SUB on C: and
    // as \SUB on D:. The paths below start with a backslash because C:'s current directory becomes
    // HERE.
    ASSERT_EQ(hostfsConfigure("C=" + driveC() + ";D=" + driveC() + "/dcur", driveC()), NO_ERROR);
    makeDir("c/dcur/sub");
    ASSERT_EQ(DosChDir("D:SUB", 0), NO_ERROR);
    ASSERT_EQ(DosChDir("HERE", 0), NO_ERROR);

    EXPECT_EQ(DosRmDir("\\EMPTY", 0), NO_ERROR);
    EXPECT_FALSE(exists("c/empty"));
    EXPECT_EQ(DosRmDir("\\FULL", 0), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(exists("c/full/x"));
    EXPECT_EQ(DosRmDir("\\HERE", 0), ERROR_CURRENT_DIRECTORY);
    EXPECT_EQ(DosRmDir(".", 0), ERROR_CURRENT_DIRECTORY);
    // The folder is named through C: while only D: stands in it, so comparing path texts or
    // looking at the current drive alone would miss it.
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
    // The host lets a read-only file be unlinked as long as its folder can be written, so the
    // refusal below has to come from DosDelete's own check of the file's mode.
    ASSERT_EQ(chmod((driveC() + "/locked.txt").c_str(), 0444), 0);
    makeDir("c/folder");
    EXPECT_EQ(DosDelete("plain.txt", 0), NO_ERROR);
    EXPECT_EQ(DosDelete("hidden~1", 0), NO_ERROR);
    EXPECT_EQ(DosDelete("locked.txt", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile("c/locked.txt"), "keep");
    EXPECT_EQ(DosDelete("FOLDER", 0), ERROR_ACCESS_DENIED);
    // A missing last name gives ERROR_FILE_NOT_FOUND, while a missing folder on the way to it, as
    // in the next call, gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(DosDelete("plain.txt", 0), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosDelete("MISSING\\X", 0), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(hostNames("c"), (std::vector<std::string>{"folder", "locked.txt"}));
}

TEST_F(HostOperations, DeletingALinkNeverTouchesItsTarget) {
    makeFile("outside/precious.txt", "data");
    makeFile("outside/locked.txt", "ro");
    ASSERT_EQ(chmod((root() + "/outside/locked.txt").c_str(), 0444), 0);
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/dirlink").c_str()), 0);
    ASSERT_EQ(symlink((root() + "/outside/locked.txt").c_str(), (driveC() + "/filelink").c_str()), 0);
    // A real folder is refused by DosDelete, but a link to one is removed as an entry of its own.
    // In the same way the read-only mode of FILELINK's target does not protect the link.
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
    // A plain host rename would silently replace b.txt here, so the move has to find the target
    // taken before or while it renames.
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
    // The target lies below the source, and moving there would cut the directory off from the
    // tree.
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
    // Both drive folders lie under root(), so the host itself might well rename between them; the
    // refusal goes by the drives.
    ASSERT_EQ(hostfsConfigure("C=" + driveC() + ";D=" + root() + "/d", driveC()), NO_ERROR);
    EXPECT_EQ(DosMove("a.txt", "D:\\a.txt", 0), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(DosMove("TREE", "D:\\TREE", 0), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(readFile("c/a.txt"), "A");
    EXPECT_TRUE(exists("c/tree/x"));
    EXPECT_TRUE(hostNames("d").empty());
}

// The removal walk of the tree commands, on the platform calls alone.
void removeTreeWalk() {
    // Each level of the recursion has its own handle and record, so the inner walk cannot disturb
    // the outer search, and record.achName still holds the folder's name when it is removed
    // afterwards.
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF record{};
    USHORT count = 1;
    if (DosFindFirst("*.*", &handle, 0x37, &record, sizeof record, &count, 0) != NO_ERROR) return;
    do {
        if (record.attrFile & FILE_DIRECTORY) {
            // The listing gives no other entry a short name starting with a full stop, so this
            // passes over just "." and "..", and a host name such as ".hidden" is still walked
            // under its alias. In a do-while loop, continue goes to the condition, so the search
            // still moves on.
            if (record.achName[0] == '.') continue;
            // The flag makes the change fail on a link, which is then left in place. Without it
            // the walk would step into the link's target and delete there.
            if (DosChDir(record.achName, CHDIR_NOT_INTO_LINK) != NO_ERROR) continue;
            removeTreeWalk();
            DosChDir("..", 0);
            // The folder can be removed only after the walk has stepped out of it, since a current
            // directory is refused. The result is ignored: a folder that could not be emptied
            // simply stays.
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
    ASSERT_EQ(DosChDir("TREE", CHDIR_NOT_INTO_LINK), NO_ERROR);
    ASSERT_EQ(DosChDir("SUB", CHDIR_NOT_INTO_LINK), NO_ERROR);
    // While the walk stands in SUB, its folder is moved away and a link out of
    // the tree takes its name.
    fs::rename(driveC() + "/tree/sub", driveC() + "/tree/moved");
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/tree/sub").c_str()), 0);
    // The name is looked up in the folder the walk holds, now called tree/moved, and not by going
    // down the path \TREE\SUB again, which would lead to outside.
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
    // The folder is found by the search under its new name, emptied of the remaining g.txt and
    // then removed.
    EXPECT_FALSE(exists("c/tree/moved"));
    EXPECT_TRUE(isLink("c/tree/sub"));  // a link found as a directory is not entered
}

TEST_F(HostOperations, AWalkRemovesADeepTreeWithHiddenAndOddNames) {
    makeFile("c/tree/.hidden/.config", "x");
    makeFile("c/tree/My Folder/Some File.txt", "x");
    makeFile("c/tree/a/b/c/d/e/f.txt", "x");
    // These two differ only in case, so README.TXT could mean either and would be refused. The
    // walk can delete both because the search lists each under its own alias.
    makeFile("c/tree/README.TXT", "x");
    makeFile("c/tree/readme.txt", "x");
    ASSERT_EQ(DosChDir("TREE", CHDIR_NOT_INTO_LINK), NO_ERROR);
    removeTreeWalk();
    ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
    // Only an empty directory can be removed, so success here also shows that the walk left
    // nothing behind under any name.
    EXPECT_EQ(DosRmDir("TREE", 0), NO_ERROR);
    EXPECT_TRUE(hostNames("c").empty());
}


class OperationSafety : public KorvanelTest {};

TEST_F(OperationSafety, MoveRefusesEveryTargetThatAlreadyMeansAnEntry) {
    makeFile("c/a.txt", "A");
    makeFile("c/b.txt", "B");
    makeFile("c/My Documents", "M");
    makeFile("c/My Dogs", "G");
    makeDir("c/docs/inner");
    makeDir("c/sub/docs");
    makeFile("c/sub/a.txt", "sub A");
    makeFile("c/sub/b.txt", "sub B");
    ASSERT_EQ(symlink("a.txt", (driveC() + "/link").c_str()), 0);
    // The targets cover an entry named in another case, by alias, as a link, and as the source
    // itself. "DOCS" to "SUB" is refused too: an existing directory is a taken name, not a place
    // to move into. "DOCS\\X" names nothing yet but lies inside its own source.
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "B.TXT"},         {"a.txt", "b.txt"},          {"A.TXT", "SUB\\A.TXT"},
        {"a.txt", "sub\\B.txt"},    {"a.txt", "MYDOCU~1"},       {"MYDOGS~1", "mydocu~1"},
        {"DOCS", "SUB\\DOCS"},      {"DOCS", "SUB"},             {"a.txt", "DOCS"},
        {"DOCS", "a.txt"},          {"a.txt", "LINK"},           {"LINK", "a.txt"},
        {"a.txt", "a.txt"},         {"a.txt", "C:\\A.TXT"},      {"DOCS", "DOCS\\INNER\\DOCS"},
        {"DOCS", "DOCS\\X"},        {"a.txt", "SUB\\..\\B.TXT"},
    };
    auto before = treeSnapshot(driveC());
    for (const auto& [source, target] : cases) {
        SCOPED_TRACE(std::string(source) + " -> " + target);
        EXPECT_EQ(DosMove(source, target, 0), ERROR_ACCESS_DENIED);
        EXPECT_EQ(treeSnapshot(driveC()), before);
    }
}

// Host names differ in letter case only: that is the same target, which a
// move never replaces.
TEST_F(OperationSafety, MoveOntoATargetThatHasTheSourcesNameInAnotherCaseIsRefused) {
    makeFile("c/readme.txt", "new");
    makeFile("c/sub/README.TXT", "old");
    makeDir("c/Docs");
    makeDir("c/sub/DOCS");
    // A moved entry keeps its host name when the target is its short name, so the rename would aim
    // at sub/readme.txt. On a host that tells case apart that name is free, and looking for it
    // alone would miss README.TXT and leave two files sharing one short name.
    EXPECT_EQ(DosMove("readme.txt", "SUB\\README.TXT", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosMove("DOCS", "SUB\\DOCS", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(sortedHostNames(driveC() + "/sub"), (std::vector<std::string>{"DOCS", "README.TXT"}));
    EXPECT_EQ(readFile("c/sub/README.TXT"), "old");
    EXPECT_EQ(sortedHostNames(driveC()), (std::vector<std::string>{"Docs", "readme.txt", "sub"}));
}

TEST_F(OperationSafety, MoveNeverCrossesDrivesEvenWhenTheyNameTheSameFolder) {
    makeFile("c/a.txt", "A");
    makeDir("c/tree/inner");
    // E: is the same host folder as C:, and F: is C:'s TREE. Each pair below could be a plain
    // rename on the host, so the error depends on the drive letters and not on where the folders
    // lie.
    configureDrives("C=" + driveC() + ";E=" + driveC() + ";F=" + driveC() + "/tree", driveC());
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "E:\\B.TXT"}, {"E:\\A.TXT", "C:\\B.TXT"}, {"TREE", "E:\\OTHER"},
        {"a.txt", "F:\\A.TXT"}, {"F:\\INNER", "C:\\INNER"},
    };
    auto before = treeSnapshot(driveC());
    for (const auto& [source, target] : cases) {
        SCOPED_TRACE(std::string(source) + " -> " + target);
        EXPECT_EQ(DosMove(source, target, 0), ERROR_NOT_SAME_DEVICE);
        EXPECT_EQ(treeSnapshot(driveC()), before);
    }
}

TEST_F(OperationSafety, ADirectoryIsNeverMovedIntoItselfThroughALink) {
    makeDir("c/tree/inner/deep");
    ASSERT_EQ(symlink((driveC() + "/tree/inner").c_str(), (driveC() + "/jump").c_str()), 0);
    auto before = treeSnapshot(driveC());
    // JUMP leads to tree/inner, so JUMP\TREE would land at tree/inner/TREE, inside the directory
    // being moved, although the two paths share no beginning. The last target does begin with TREE
    // and comes to TREE\X once ".." is worked out.
    for (const char* target : {"JUMP\\TREE", "JUMP\\DEEP\\TREE", "TREE\\INNER\\..\\X"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(DosMove("TREE", target, 0), ERROR_ACCESS_DENIED);
        EXPECT_EQ(treeSnapshot(driveC()), before);
    }
}

TEST_F(OperationSafety, DeleteRefusesReadOnlyFilesAndRemovesLinksButNeverTheirTargets) {
    makeFile("outside/precious.txt", "precious");
    makeFile("outside/dir/kept.txt", "kept");
    makeFile("c/readonly.txt", "ro");
    makeFile("c/owner-ro.txt", "ro");
    ASSERT_EQ(chmod((driveC() + "/readonly.txt").c_str(), 0444), 0);
    // Mode 0400 gives read permission to the owner alone, so the check must turn on missing write
    // permission and not on the exact mode 0444.
    ASSERT_EQ(chmod((driveC() + "/owner-ro.txt").c_str(), 0400), 0);
    ASSERT_EQ(chmod((root() + "/outside/precious.txt").c_str(), 0444), 0);
    ASSERT_EQ(symlink((root() + "/outside/precious.txt").c_str(), (driveC() + "/filelink").c_str()), 0);
    ASSERT_EQ(symlink((root() + "/outside/dir").c_str(), (driveC() + "/dirlink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (driveC() + "/dangling").c_str()), 0);
    auto outside = treeSnapshot(root() + "/outside");
    EXPECT_EQ(DosDelete("READONLY.TXT", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosDelete("OWNER-RO.TXT", 0), ERROR_ACCESS_DENIED);
    // A directory link is no directory for RmDir, and RmDir never goes through it.
    EXPECT_EQ(DosRmDir("DIRLINK", 0), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosRmDir("DIRLINK\\", 0), ERROR_PATH_NOT_FOUND);
    for (const char* name : {"FILELINK", "DIRLINK", "DANGLING"}) EXPECT_EQ(DosDelete(name, 0), NO_ERROR) << name;
    EXPECT_EQ(sortedHostNames(driveC()), (std::vector<std::string>{"owner-ro.txt", "readonly.txt"}));
    EXPECT_EQ(treeSnapshot(root() + "/outside"), outside);
}

TEST_F(OperationSafety, RmDirRefusesFullFoldersAndTheCurrentDirectoryOfEveryDrive) {
    makeFile("c/hidden/.only", "x");
    makeFile("c/full/f.txt", "x");
    makeDir("c/dcur");
    makeDir("c/ecur/deep");
    makeDir("c/here");
    // D: stays at its root, which is c/dcur, while E: moves down to DEEP and C: to HERE. This
    // gives three current directories, two of them on drives that are not current.
    configureDrives("C=" + driveC() + ";D=" + driveC() + "/dcur;E=" + driveC() + "/ecur", driveC());
    ASSERT_EQ(DosChDir("E:DEEP", 0), NO_ERROR);
    ASSERT_EQ(DosChDir("HERE", 0), NO_ERROR);
    // Being a current directory is reported ahead of being a root: "D:\\" is both and gives
    // ERROR_CURRENT_DIRECTORY. "\\", ".." from HERE and "E:.." from DEEP are roots that no drive
    // stands in, so they give ERROR_ACCESS_DENIED. \HIDDEN holds just a dot file, which still
    // counts as content.
    const std::pair<const char*, USHORT> cases[] = {
        {"\\HIDDEN", ERROR_ACCESS_DENIED},   {"\\FULL", ERROR_ACCESS_DENIED},
        {"\\DCUR", ERROR_CURRENT_DIRECTORY}, {"D:\\", ERROR_CURRENT_DIRECTORY},
        {"\\ECUR\\DEEP", ERROR_CURRENT_DIRECTORY}, {"E:\\DEEP", ERROR_CURRENT_DIRECTORY},
        {"E:", ERROR_CURRENT_DIRECTORY},     {"\\HERE", ERROR_CURRENT_DIRECTORY},
        {".", ERROR_CURRENT_DIRECTORY},      {"..\\HERE", ERROR_CURRENT_DIRECTORY},
        {"C:\\HERE\\.", ERROR_CURRENT_DIRECTORY}, {"..", ERROR_ACCESS_DENIED},
        {"\\", ERROR_ACCESS_DENIED},         {"E:..", ERROR_ACCESS_DENIED},
    };
    auto before = treeSnapshot(driveC());
    for (const auto& [path, result] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DosRmDir(path, 0), result);
        EXPECT_EQ(treeSnapshot(driveC()), before);
    }
    // Deleting a folder by "." or ".." or a root is no deletion of a file.
    for (const char* path : {".", "..", "\\", "C:", "D:", "..\\HERE", "E:."}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DosDelete(path, 0), ERROR_ACCESS_DENIED);
        EXPECT_EQ(treeSnapshot(driveC()), before);
    }
}

TEST_F(OperationSafety, AWalkKeepsItsFoldersWhenTheyAreRenamedMovedOrReplacedMeanwhile) {
    makeFile("outside/f.txt", "precious");
    makeFile("outside/sub/g.txt", "precious");
    auto outside = treeSnapshot(root() + "/outside");
    struct Case {
        const char* what;
        std::function<void(const std::string& tree)> change;  // while the walk stands in TREE\SUB
        USHORT removeSub;  // RmDir of SUB after ".." brought the walk back
    };
    // The expected code follows from what SUB names in the held parent after the change: nothing
    // when it was renamed or moved away, a link when it was replaced, and the real, by then empty
    // folder when only the parent was swapped.
    const Case cases[] = {
        {"renamed", [](const std::string& tree) { fs::rename(tree + "/sub", tree + "/renamed"); },
         ERROR_FILE_NOT_FOUND},
        {"moved out of the tree",
         [](const std::string& tree) { fs::rename(tree + "/sub", tree + "-elsewhere"); }, ERROR_FILE_NOT_FOUND},
        {"replaced by a link",
         [&](const std::string& tree) {
             fs::rename(tree + "/sub", tree + "/moved");
             fs::create_directory_symlink(root() + "/outside", tree + "/sub");
         },
         ERROR_PATH_NOT_FOUND},
        {"its parent replaced by a link too",
         [&](const std::string& tree) {
             fs::rename(tree, tree + "-old");
             fs::create_directory_symlink(root() + "/outside", tree);
         },
         NO_ERROR},  // the SUB of the held parent, emptied by the walk
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A tree of its own each time, so that no folder of an earlier round is made again.
        std::string tree = "tree" + std::to_string(round++);
        makeFile("c/" + tree + "/sub/f.txt", "in tree");
        makeFile("c/" + tree + "/sub/g.txt", "in tree");
        makeDir("c/" + tree + "/sub/empty");
        // The walk enters one folder at a time, TREE and then SUB, so that ".." later has a parent
        // to return to.
        ASSERT_EQ(DosChDir(("\\" + tree).c_str(), CHDIR_NOT_INTO_LINK), NO_ERROR);
        ASSERT_EQ(DosChDir("SUB", CHDIR_NOT_INTO_LINK), NO_ERROR);
        c.change(driveC() + "/" + tree);
        EXPECT_EQ(DosDelete("F.TXT", 0), NO_ERROR);
        EXPECT_EQ(DosDelete("G.TXT", 0), NO_ERROR);
        EXPECT_EQ(DosRmDir("EMPTY", 0), NO_ERROR);
        // Only the two dot entries remain, so the three deletions above reached the folder being
        // held, wherever it stands on the host by now.
        EXPECT_EQ(searchNames("*.*"), (std::vector<std::string>{".", ".."}));
        // ".." is the folder the walk came from, wherever SUB is now.
        ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
        EXPECT_EQ(DosRmDir("SUB", 0), c.removeSub);
        EXPECT_EQ(treeSnapshot(root() + "/outside"), outside);
        // Going back to the drive's root lets go of this round's tree, which may have been renamed
        // or replaced by a link.
        ASSERT_EQ(DosChDir("\\", 0), NO_ERROR);
    }
}

TEST_F(OperationSafety, ChangingDirectoryWithoutLinksRefusesEveryLinkOnTheWay) {
    makeDir("c/tree/sub");
    makeDir("outside");
    ASSERT_EQ(symlink("tree", (driveC() + "/inlink").c_str()), 0);
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/outlink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (driveC() + "/dangling").c_str()), 0);
    // A link is refused wherever it stands in the path. In "\\INLINK\\..\\TREE" the first two
    // steps would cancel out as text, yet the link still counts, and INLINK is refused although
    // its target lies inside the drive.
    for (const char* path : {"INLINK", "OUTLINK", "DANGLING", "INLINK\\SUB", "\\INLINK\\..\\TREE", "C:INLINK"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(DosChDir(path, CHDIR_NOT_INTO_LINK), NO_ERROR);
        EXPECT_EQ(hostfsCurrentFolder(), driveC());
        EXPECT_EQ(currentDirectory(), "");
    }
    EXPECT_EQ(DosChDir("INLINK", 0), NO_ERROR);  // an ordinary change of directory follows it
}

TEST_F(OperationSafety, DotDotNeverClimbsAboveADrivesRoot) {
    makeFile("secret.txt", "above every drive");
    makeFile("c/secret.txt", "above D:");
    makeFile("c/d/inner/x.txt", "x");
    // The start folder c/d lies under both drives, and the cases need D: to be the current one:
    // from C:\D the path "..\\SECRET.TXT" would rightly reach c/secret.txt.
    configureDrives("C=" + driveC() + ";D=" + driveC() + "/d", driveC() + "/d");
    // A ".." at the root stays at the root. "D:\\INNER\\..\\..\\SECRET.TXT" goes into INNER, back
    // to the root, stays there, and so means D:\SECRET.TXT, which does not exist. Forward slashes
    // and doubled separators are mixed in because they must split the path in the same way.
    const char* paths[] = {
        "..\\SECRET.TXT",           "..\\..\\..\\SECRET.TXT",  "\\..\\SECRET.TXT",
        "/../..\\SECRET.TXT",       "D:..\\SECRET.TXT",        "D:\\INNER\\..\\..\\SECRET.TXT",
        "d:/inner/../../../secret.txt", "..\\\\..//SECRET.TXT",   "INNER\\..\\..\\.\\..\\SECRET.TXT",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DosDelete(path, 0), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(sizeByInfo(path), uint64_t(-1));
        EXPECT_EQ(DosCopy(path, "D:\\GOT.TXT", DCPY_EXISTING, 0), ERROR_FILE_NOT_FOUND);
    }
    for (const char* folder : {"..", "..\\..\\..", "\\..", "/..\\../", "D:\\INNER\\..\\..\\.."}) {
        SCOPED_TRACE(folder);
        ASSERT_EQ(DosChDir(folder, 0), NO_ERROR);
        EXPECT_EQ(hostfsCurrentFolder(), driveC() + "/d");
        // A drive's root lists no "." or "..", so INNER alone shows that the search ran in D:'s
        // root and not in a folder above it.
        EXPECT_EQ(searchNames("*.*"), (std::vector<std::string>{"INNER"}));
    }
    EXPECT_EQ(readFile("secret.txt"), "above every drive");
    EXPECT_EQ(readFile("c/secret.txt"), "above D:");
    EXPECT_FALSE(exists("c/d/got.txt"));
}

TEST_F(OperationSafety, MissingDrivesOverlongNamesAndNamesOutsideTheOldForm) {
    makeFile("c/longfile.txt", "eight");
    makeFile("c/longfilename.txt", "long");
    std::string longName(300, 'A');
    std::string longPath;
    for (int i = 0; i < 2000; ++i) longPath += "SUB\\";
    // 70000 characters do not fit a 16-bit length, which would wrap to 70000 - 65536 = 4464, so
    // the path also tests how lengths are held.
    std::string hugePath(70000, 'B');
    // '@' and '[' are the characters just before 'A' and just after 'Z', the edges of a
    // drive-letter check. "LONGFILE.TXTX" and "LONGFILEN.TXT" are one character too long and must
    // not be cut down to 8.3, since the first would then delete longfile.txt.
    const std::pair<std::string, USHORT> deletes[] = {
        {"E:LONGFILE.TXT", ERROR_INVALID_DRIVE}, {"e:\\longfile.txt", ERROR_INVALID_DRIVE},
        {"@:\\LONGFILE.TXT", ERROR_INVALID_DRIVE}, {"[:LONGFILE.TXT", ERROR_INVALID_DRIVE},
        {"LONGFILE.TXTX", ERROR_FILE_NOT_FOUND}, {"LONGFILEN.TXT", ERROR_FILE_NOT_FOUND},
        {longName, ERROR_FILE_NOT_FOUND},         {longPath + "LONGFILE.TXT", ERROR_PATH_NOT_FOUND},
        {hugePath, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& [path, result] : deletes) {
        SCOPED_TRACE(path.substr(0, 40));
        EXPECT_EQ(DosDelete(path.c_str(), 0), result);
    }
    EXPECT_EQ(sortedHostNames(driveC()), (std::vector<std::string>{"longfile.txt", "longfilename.txt"}));
    // Drive numbers count from 1 for A:, so C: is 3. Its neighbours 2 and 4 have no folder here,
    // 26 is the last letter, and 0 and 27 lie just outside the range.
    for (USHORT drive : {0, 2, 4, 26, 27, 200}) EXPECT_EQ(DosSelectDisk(drive), ERROR_INVALID_DRIVE) << drive;
    // Every call that takes a path refuses a letter that names no drive.
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF record{};
    USHORT count = 1;
    char buffer[80];
    USHORT length = sizeof buffer;
    EXPECT_EQ(DosFindFirst("E:*.*", &handle, 0x37, &record, sizeof record, &count, 0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosChDir("E:", 0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosMkDir("E:\\NEW", 0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosRmDir("z:\\", 0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosCopy("LONGFILE.TXT", "E:\\X.TXT", DCPY_EXISTING, 0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosMove("E:\\X.TXT", "LONGFILE.TXT", 0), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQCurDir(5, buffer, &length), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQCurDir(27, buffer, &length), ERROR_INVALID_DRIVE);
    EXPECT_EQ(currentDirectory(), "");
    // Each name breaks the 8.3 form in one way or another: length, full stops, a forbidden sign, a
    // control character or a byte above 0x7F. "A\xB3" "B" is written as two literals because a hex
    // escape takes in every hex digit that follows, and B is one.
    const std::string names[] = {"MY DIR", "a+b", "A*B", "A?B", "A.B.C", ".HIDDEN", "A|B", "A<B", "A>B",
                                 "A\"B", "ABC.", "ABCDEFGHI", "ABC.DEFG", longName, "A\xB3" "B", "\x9C", "A,B",
                                 "A;B", "A=B", "A[B]", "TAB\tX"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 40));
        EXPECT_EQ(DosMkDir(name.c_str(), 0), ERROR_INVALID_NAME);
    }
    EXPECT_EQ(sortedHostNames(driveC()), (std::vector<std::string>{"longfile.txt", "longfilename.txt"}));
}

}  // namespace
