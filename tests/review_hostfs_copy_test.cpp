// DosCopy under attack: failures at every write, the same file reached other
// ways, a tree copied into itself by other routes, links, special files.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/host/hostfs.h"
#include "tests/hostfs_listing.h"
#include "tests/review_hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using review::treeSnapshot;

// Sets up two drives in one host directory tree: C: is the current drive, so bare names such as
// TREE or big.bin in the tests mean C:, and D: starts empty as the usual target. Tests that need
// other routes to the same files call configureDrives again with E: or F: added.
class CopySafety : public KorvanelTest {
protected:
    void SetUp() override {
        KorvanelTest::SetUp();
        makeDir("d");
        configureDrives("C=" + driveC() + ";D=" + root() + "/d", driveC());
    }
    // Four chunks of the copy's data calls, so that a copy can fail at each.
    static std::string bigData() {
        // The size is 3 MiB plus 17 bytes, so the last chunk is a short one.
        std::string data(3 * 1024 * 1024 + 17, '\0');
        // The letters repeat every 23 bytes, a period that does not divide a power of two. One MiB
        // leaves 6 over when divided by 23, so data lost or shifted by a whole MiB shows up as
        // different letters, not as an equal block.
        for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 23);
        return data;
    }
};

// Runs each kind of copy once for each fault position, from the first data write to the fifth, and
// compares D: before and after. The property checked is per file: a failed tree copy may leave
// some files new and others old, but none in between.
TEST_F(CopySafety, AFailureAtAnyWriteLeavesTheOldTargetWholeAndNoTemporaryFile) {
    makeFile("c/big.bin", bigData());
    makeFile("c/tree/big.bin", bigData());
    makeFile("c/tree/small.txt", "small");
    struct Case {
        const char* what;
        const char* source;
        const char* target;
        bool targetTreeExists;
    };
    const Case cases[] = {
        {"a file over a file", "big.bin", "D:\\BIG.BIN", false},
        {"a tree into a new folder", "TREE", "D:\\TREE", false},
        {"a tree merged into an old one", "TREE", "D:\\TREE", true},
    };
    for (const Case& c : cases) {
        // The single file has four chunks, so fault 5 is beyond its last write and that copy
        // succeeds. The trees also write small.txt, which gives them a further write to fail at.
        for (unsigned write = 1; write <= 5; ++write) {
            SCOPED_TRACE(std::string(c.what) + ", write " + std::to_string(write));
            tb::install();  // no fault left over from the last round
            // D: is emptied each round, because a round that succeeded or partly succeeded leaves
            // new files that would otherwise count as old ones in the next snapshot.
            for (const auto& entry : fs::directory_iterator(root() + "/d")) fs::remove_all(entry.path());
            makeFile("d/big.bin", "old target");
            if (c.targetTreeExists) {
                makeFile("d/tree/big.bin", "old tree file");
                makeFile("d/tree/small.txt", "old small");
            }
            // Taken after the old files are made and before the fault is armed, so it holds just
            // what the copy must preserve.
            auto before = treeSnapshot(root() + "/d");
            tb::injectFault("copy.write", write, ERROR_DISK_FULL);
            USHORT result = DosCopy(c.source, c.target, DCPY_EXISTING, 0);
            auto after = treeSnapshot(root() + "/d");
            if (result == NO_ERROR) {
                // Fewer writes than the fault's number: the copy is whole.
                EXPECT_EQ(after.count("big.bin"), 1u);
                continue;
            }
            EXPECT_EQ(result, ERROR_DISK_FULL);
            // Every file is either its old self or a whole new copy; nothing else is there.
            for (const auto& [path, data] : after) {
                // Old means the same path with the same contents as before the copy; a path that
                // is new to D: has to pass the next test instead.
                bool old = before.count(path) && before.at(path) == data;
                // Folders are accepted because a failed tree copy may leave the ones it has
                // already made. A file cut short matches neither source text and fails.
                bool whole = data == "<dir>" || data == bigData() || data == "small";
                EXPECT_TRUE(old || whole) << path << " holds " << data.size() << " bytes";
                EXPECT_EQ(path.find(".korvanel"), std::string::npos) << path;
            }
            // The loop above looks only at what is there now, so a target that was deleted and not
            // put back would escape it. This one catches the missing path.
            for (const auto& [path, data] : before) EXPECT_EQ(after.count(path), 1u) << path;
        }
    }
}

// Repeats the write failure with a real limit of the operating system in place of an injected
// fault. TREE has an older copy on D: to protect, while FRESH has none.
TEST_F(CopySafety, ARealWriteFailureInATreeLeavesNoHalfFileAndTheOldFilesWhole) {
    makeFile("c/tree/big.bin", bigData());
    makeFile("d/tree/big.bin", "old tree file");
    makeFile("c/fresh/big.bin", bigData());
    for (const char* source : {"TREE", "FRESH"}) {
        SCOPED_TRACE(source);
        std::string target = std::string("D:\\") + source;
        // The limit is set in a child process because it holds for the whole process, and an
        // ordinary user cannot raise a lowered hard limit again. The source files are made
        // earlier, since they are larger than the limit themselves.
        int result = review::inChild([&] {
            // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored the write fails with an error that DosCopy can report.
            signal(SIGXFSZ, SIG_IGN);
            // Both the soft and the hard limit are 1 MiB, so the file of 3 MiB and 17 bytes cannot
            // be completed.
            rlimit limit{1024 * 1024, 1024 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            return int(DosCopy(source, target.c_str(), DCPY_EXISTING, 0));
        });
        EXPECT_EQ(result, ERROR_DISK_FULL);
    }
    // The comparison covers the whole drive, so a leftover temporary file would fail it as well.
    // The folder made for FRESH stays, but empty.
    EXPECT_EQ(treeSnapshot(root() + "/d"),
              (std::map<std::string, std::string>{{"fresh", "<dir>"}, {"tree", "<dir>"},
                                                  {"tree/big.bin", "old tree file"}}));
}

// Reaches one file through hard links, a symbolic link and second drive letters. Comparing path
// texts would miss these, so the refusal has to rest on the identity of the host files.
TEST_F(CopySafety, TheSameFileReachedAnyOtherWayIsNeverCopiedOntoItself) {
    makeFile("c/self.txt", "precious");
    makeDir("c/sub");
    makeDir("c/tree/inner");
    makeFile("c/tree/inner/leaf.txt", "leaf");
    ASSERT_EQ(link((driveC() + "/self.txt").c_str(), (driveC() + "/sub/hard.txt").c_str()), 0);
    ASSERT_EQ(link((driveC() + "/self.txt").c_str(), (driveC() + "/hard.txt").c_str()), 0);
    ASSERT_EQ(symlink(driveC().c_str(), (driveC() + "/sub/up").c_str()), 0);
    // E: is C:'s folder again, F: its subfolder SUB.
    configureDrives("C=" + driveC() + ";D=" + root() + "/d;E=" + driveC() + ";F=" + driveC() + "/sub",
                    driveC());
    struct Case {
        const char* source;
        const char* target;
    };
    const Case cases[] = {
        {"self.txt", "E:\\SELF.TXT"},  {"self.txt", "E:\\"},          {"E:\\self.txt", "C:\\"},
        {"self.txt", "hard.txt"},      {"hard.txt", "self.txt"},      {"self.txt", "SUB\\HARD.TXT"},
        {"self.txt", "F:\\HARD.TXT"},  {"self.txt", "SUB\\UP\\SELF.TXT"}, {"SUB\\UP\\SELF.TXT", "\\"},
        {"TREE", "E:\\TREE"},          {"TREE", "E:\\"},              {"TREE", "SUB\\UP\\TREE"},
        {"F:\\HARD.TXT", "hard.txt"},
    };
    auto before = treeSnapshot(driveC());
    struct stat original = review::linkStatus(driveC() + "/self.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
        EXPECT_EQ(DosCopy(c.source, c.target, DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
        // The refusal must not depend on the replace option: without it the error is still access
        // denied, not some other code for an existing target.
        EXPECT_EQ(DosCopy(c.source, c.target, 0, 0), ERROR_ACCESS_DENIED);
        EXPECT_EQ(treeSnapshot(driveC()), before);
        struct stat now = review::linkStatus(driveC() + "/self.txt");
        // Equal contents alone would not prove the file untouched. A copy written beside it and
        // renamed over it would read the same, but have a new inode and break the hard links; the
        // three links are self.txt, hard.txt and SUB\HARD.TXT.
        EXPECT_EQ(now.st_ino, original.st_ino);
        EXPECT_EQ(now.st_nlink, 3u);
    }
}

// A tree copied into itself could keep meeting its own output as new source entries, so the copy
// has to be refused before it makes anything.
TEST_F(CopySafety, ATreeIsNeverCopiedIntoItsOwnSubfolderByAnyRoute) {
    makeFile("c/tree/a.txt", "a");
    makeFile("c/tree/inner/deep/b.txt", "b");
    ASSERT_EQ(symlink((driveC() + "/tree/inner").c_str(), (driveC() + "/jump").c_str()), 0);
    ASSERT_EQ(symlink("..", (driveC() + "/tree/inner/deep/back").c_str()), 0);
    configureDrives("C=" + driveC() + ";D=" + root() + "/d;E=" + driveC() + "/tree/inner/deep", driveC());
    // Each target ends up below TREE. JUMP\DEEP\COPY is tree/inner/deep/COPY, and BACK leads from
    // DEEP up to INNER, so the one through BACK is tree/inner/X. E:\..\..\TREE stays inside
    // whether or not the dots may climb above the drive's root.
    const char* targets[] = {
        "TREE\\INNER\\TREE", "JUMP\\TREE",         "JUMP\\DEEP\\COPY", "E:\\TREE",
        "E:\\",              "E:\\..\\..\\TREE",   "TREE\\INNER\\DEEP\\BACK\\X",
        "/tree/./inner/../inner/deep/TREE",
    };
    auto before = treeSnapshot(driveC());
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        EXPECT_EQ(DosCopy("TREE", target, DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
        // Checked after every target, so that even an empty folder made before the refusal is
        // noticed.
        EXPECT_EQ(treeSnapshot(driveC()), before);
    }
}

// A folder between the target and the tree that may not be read does not hide that the target lies in the tree.
TEST_F(CopySafety, ATreeIsNeverCopiedIntoItselfPastAFolderThatMayNotBeRead) {
    makeFile("c/tree/a.txt", "a");
    makeDir("c/tree/locked/inner");
    // The copy runs as a user who may pass LOCKED but not read it: as an
    // ordinary user when the tests run as the superuser, who may read anything.
    bool asOther = geteuid() == 0;
    // The other user must be able to enter the test's root and own everything in it, or the copy
    // could fail with access denied for an unrelated reason. lchown changes a link itself, not the
    // file it points to.
    if (asOther) {
        ASSERT_EQ(chmod(root().c_str(), 0755), 0);
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
        }
    }
    // Mode 0311 lets the owner enter LOCKED and create entries in it, but not list it. It is set
    // last, after the walk over the tree that changes the owners.
    ASSERT_EQ(chmod((driveC() + "/tree/locked").c_str(), 0311), 0);
    std::string drives = "C=" + driveC() + ";E=" + driveC() + "/tree/locked/inner";
    std::string start = driveC();
    int result = review::inChild([&] {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. The codes 100 and 101 keep a failed preparation from being taken for the expected
        // refusal.
        if (asOther && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
        if (hostfsConfigure(drives, start) != NO_ERROR) return 101;
        return int(DosCopy("TREE", "E:\\TREE", DCPY_EXISTING, 0));
    });
    EXPECT_EQ(result, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(exists("c/tree/locked/inner/tree"));
}

// Covers links on both sides: those in the source must arrive with their text unchanged, and those
// already in the target must not lead the copy out to the outside folder.
TEST_F(CopySafety, ATreeCopyCopiesLinksAsLinksAndNeverWritesThroughOne) {
    makeFile("outside/precious.txt", "precious");
    makeDir("outside/dir");
    makeFile("c/tree/file.txt", "new file");
    makeFile("c/tree/sub/inner.txt", "new inner");
    makeFile("c/tree/linked/x.txt", "x");
    ASSERT_EQ(symlink("../../outside/precious.txt", (driveC() + "/tree/relative").c_str()), 0);
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/tree/absolute").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (driveC() + "/tree/dangling").c_str()), 0);
    ASSERT_EQ(symlink("linked", (driveC() + "/tree/inside").c_str()), 0);
    // The target tree holds links out where the copy writes files and folders.
    makeDir("d/tree");
    ASSERT_EQ(symlink((root() + "/outside/precious.txt").c_str(), (root() + "/d/tree/file.txt").c_str()), 0);
    ASSERT_EQ(symlink((root() + "/outside/dir").c_str(), (root() + "/d/tree/sub").c_str()), 0);
    auto outside = treeSnapshot(root() + "/outside");

    // The source has a real folder SUB where the target has a link to outside/dir. Following that
    // link would put inner.txt into outside/dir, so the copy is refused until the link is removed.
    EXPECT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);  // SUB is a link there
    EXPECT_EQ(treeSnapshot(root() + "/outside"), outside);
    fs::remove(root() + "/d/tree/sub");
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(treeSnapshot(root() + "/outside"), outside);
    // The link texts are compared literally: the relative one is not rewritten, and the dangling
    // one is copied though it has no target. file.txt, a link before the copy, now holds the data
    // itself.
    EXPECT_EQ(treeSnapshot(root() + "/d/tree"),
              (std::map<std::string, std::string>{
                  {"absolute", "-> " + root() + "/outside"},
                  {"dangling", "-> nowhere"},
                  {"file.txt", "new file"},
                  {"inside", "-> linked"},
                  {"linked", "<dir>"},
                  {"linked/x.txt", "x"},
                  {"relative", "-> ../../outside/precious.txt"},
                  {"sub", "<dir>"},
                  {"sub/inner.txt", "new inner"},
              }));
}

// Writing through these links would do different harm: overwrite precious.txt, touch a read-only
// file, place new.txt inside outside/dir, or create missing.txt. The snapshot of the outside
// folder detects each of these.
TEST_F(CopySafety, AFileCopiedOntoALinkReplacesTheLinkAndNeverWritesThroughIt) {
    makeFile("outside/precious.txt", "precious");
    makeFile("outside/readonly.txt", "read-only");
    ASSERT_EQ(chmod((root() + "/outside/readonly.txt").c_str(), 0444), 0);
    makeDir("outside/dir");
    makeFile("c/new.txt", "new data");
    const std::pair<const char*, std::string> links[] = {
        {"tofile", root() + "/outside/precious.txt"},
        {"toro", root() + "/outside/readonly.txt"},
        {"todir", root() + "/outside/dir"},
        {"dangles", root() + "/outside/missing.txt"},
    };
    for (const auto& [name, target] : links) {
        ASSERT_EQ(symlink(target.c_str(), (root() + "/d/" + name).c_str()), 0);
    }
    auto outside = treeSnapshot(root() + "/outside");
    for (const auto& [name, target] : links) {
        SCOPED_TRACE(name);
        ASSERT_EQ(DosCopy("new.txt", (std::string("D:\\") + name).c_str(), DCPY_EXISTING, 0), NO_ERROR);
        EXPECT_EQ(readFile(std::string("d/") + name), "new data");
        // The contents could also have been read through a link, so the entry itself must be a
        // regular file.
        EXPECT_TRUE(S_ISREG(review::linkStatus(root() + "/d/" + name).st_mode));
        EXPECT_EQ(treeSnapshot(root() + "/outside"), outside);
    }
}

TEST_F(CopySafety, PermissionsAndModificationTimesAreKeptThroughoutATree) {
    makeFile("c/tree/private.txt", "p");
    makeFile("c/tree/tool.sh", "t");
    makeFile("c/tree/locked.txt", "l");
    makeFile("c/tree/shared/notes.txt", "n");
    ASSERT_EQ(symlink("notes.txt", (driveC() + "/tree/shared/link").c_str()), 0);
    // The modes differ from usual defaults: 0664, for example, would lose its group write bit
    // under a umask of 022 if it were only passed at creation. The read-only file must still
    // receive its data.
    const std::pair<const char*, mode_t> modes[] = {
        {"tree/private.txt", 0600}, {"tree/tool.sh", 0751}, {"tree/locked.txt", 0444},
        {"tree/shared/notes.txt", 0664}, {"tree/shared", 0750}, {"tree", 0705},
    };
    for (const auto& [path, mode] : modes) ASSERT_EQ(chmod((driveC() + "/" + path).c_str(), mode), 0);
    const char* timed[] = {"tree/private.txt", "tree/tool.sh", "tree/locked.txt", "tree/shared/notes.txt",
                           "tree/shared/link", "tree/shared", "tree"};
    int year = 1985;
    // Each entry gets its own year, from 1985 for private.txt to 1991 for the tree folder, so a
    // time taken from the wrong entry is noticed. Adding entries to a folder changes its time, so
    // the copy has to set a folder's time after filling it.
    for (const char* path : timed) setModified(std::string("c/") + path, year++, 6, 7, 8, 9, 10);
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    for (const auto& [path, mode] : modes) {
        EXPECT_EQ(review::linkStatus(root() + "/d/" + path).st_mode & 07777, mode) << path;
    }
    for (const char* path : timed) {
        EXPECT_EQ(review::linkStatus(root() + "/d/" + path).st_mtim.tv_sec,
                  review::linkStatus(driveC() + "/" + path).st_mtim.tv_sec)
            << path;
    }
}

// Opening a FIFO for reading normally blocks until a writer appears, so the copies run in a child
// process instead of in the test itself.
TEST_F(CopySafety, AFifoIsMadeAnewAndNeverOpenedSoTheCopyCannotHang) {
    ASSERT_EQ(mkfifo((driveC() + "/pipe").c_str(), 0640), 0);
    makeDir("c/tree");
    ASSERT_EQ(mkfifo((driveC() + "/tree/pipe").c_str(), 0600), 0);
    makeFile("c/tree/after.txt", "after");
    int result = review::inChild([] {
        USHORT first = DosCopy("PIPE", "D:\\PIPE", DCPY_EXISTING, 0);
        USHORT second = DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0);
        // The first error is returned if there is one, so zero means that both copies succeeded.
        return first ? int(first) : int(second);
    }, 10);
    EXPECT_EQ(result, NO_ERROR);
    EXPECT_TRUE(S_ISFIFO(review::linkStatus(root() + "/d/pipe").st_mode));
    EXPECT_EQ(review::linkStatus(root() + "/d/pipe").st_mode & 0777, 0640u);
    EXPECT_TRUE(S_ISFIFO(review::linkStatus(root() + "/d/tree/pipe").st_mode));
    EXPECT_EQ(readFile("d/tree/after.txt"), "after");
}

// Host names differ in letter case only: that is the same target, replaced in
// place under its own host name, and no second file is made beside it.
TEST_F(CopySafety, ATargetInAnotherLetterCaseIsReplacedInPlace) {
    makeFile("c/readme.txt", "new");
    makeFile("d/README.TXT", "old");
    EXPECT_EQ(DosCopy("readme.txt", "D:\\README.TXT", DCPY_EXISTING, 0), NO_ERROR);
    // The full list of host names is compared, so a readme.txt made beside the old file would fail
    // here.
    EXPECT_EQ(sortedHostNames(root() + "/d"), (std::vector<std::string>{"README.TXT"}));
    EXPECT_EQ(readFile("d/README.TXT"), "new");
}

// A tree merged onto a folder above it would copy its own subfolder over itself.
TEST_F(CopySafety, ATreeMergedOntoAFolderAboveItNeverOverwritesItself) {
    // The two texts differ so that damage is visible: TREE\SUB\SUB\A.TXT would land on
    // TREE\SUB\A.TXT and turn "outer" into "inner".
    makeFile("c/tree/sub/a.txt", "outer");
    makeFile("c/tree/sub/sub/a.txt", "inner");
    auto before = treeSnapshot(driveC() + "/tree/sub");
    // TREE\SUB merged into TREE: TREE\SUB\SUB would go into TREE\SUB, the source itself.
    EXPECT_EQ(DosCopy("TREE\\SUB", "\\TREE", DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(treeSnapshot(driveC() + "/tree/sub"), before);
}

// Without the replace option a tree merged into an existing one keeps the files it holds.
TEST_F(CopySafety, WithoutTheReplaceOptionATreeMergeKeepsEveryExistingFile) {
    makeFile("c/tree/a.txt", "new a");
    makeFile("c/tree/sub/b.txt", "new b");
    makeFile("c/tree/c.txt", "new c");
    makeFile("d/tree/a.txt", "old a");
    makeFile("d/tree/sub/b.txt", "old b");
    // The result code is not examined; what counts here is that the old files keep their contents,
    // one at the top of the tree and one in a subfolder that both trees have.
    DosCopy("TREE", "D:\\TREE", 0, 0);
    EXPECT_EQ(readFile("d/tree/a.txt"), "old a");
    EXPECT_EQ(readFile("d/tree/sub/b.txt"), "old b");
}

}  // namespace
