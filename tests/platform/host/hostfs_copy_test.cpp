// Copying files and trees: what a copy keeps, what a failed copy leaves, and
// the copies that must be refused.
//
// DosCopy under attack: failures at every write, the same file reached other
// ways, a tree copied into itself by other routes, links, special files.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/host/hostfs.h"
#include "tests/platform/host/copy_support.h"

namespace {

namespace fs = std::filesystem;

// Names without a drive are looked up from the folder of C:, where SetUp starts, so report.txt in
// a DosCopy and c/report.txt in a host helper are the same file.
class HostCopy : public TwoDriveTest {};

TEST_F(HostCopy, AFileKeepsItsDataTimeAndPermissions) {
    makeFile("c/report.txt", "quarterly");
    // A date long past, so a copy that merely got the current time would fail the comparison
    // below, which is made in whole seconds.
    setModified("c/report.txt", 1999, 12, 31, 23, 58, 30);
    ASSERT_EQ(chmod((driveC() + "/report.txt").c_str(), 0640), 0);
    ASSERT_EQ(DosCopy("report.txt", "D:\\report.txt", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(readFile("d/report.txt"), "quarterly");
    struct stat source = statusOf("c/report.txt");
    struct stat copy = statusOf("d/report.txt");
    EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
    EXPECT_EQ(copy.st_mode & 07777, 0640u);
    EXPECT_EQ(hostNames("d"), (std::vector<std::string>{"report.txt"}));
}

TEST_F(HostCopy, ATargetNamedByTheSourcesShortNameGetsItsHostName) {
    makeFile("c/My Documents", "m");
    makeFile("c/readme.txt", "r");
    makeFile("c/Makefile", "k");
    makeFile("d/MYDOCU~1", "someone else's");  // means another entry in D:, stays untouched
    // On C: the short name means My Documents, on D: it is the real name of another file. As the
    // target repeats the source's name, the copy is made as My Documents and the other file is not
    // replaced.
    ASSERT_EQ(DosCopy("mydocu~1", "D:\\mydocu~1", DCPY_EXISTING, 0), NO_ERROR);
    // Nothing in D: matches, and README.TXT is the source's name in another case, so the new file
    // takes the source's host name, readme.txt.
    ASSERT_EQ(DosCopy("readme.txt", "D:\\README.TXT", DCPY_EXISTING, 0), NO_ERROR);
    ASSERT_EQ(DosCopy("makefile", "D:\\", DCPY_EXISTING, 0), NO_ERROR);
    // A name that is not the source's is used as it was given.
    ASSERT_EQ(DosCopy("readme.txt", "D:\\other.txt", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(hostNames("d"),
              (std::vector<std::string>{"MYDOCU~1", "Makefile", "My Documents", "other.txt", "readme.txt"}));
    EXPECT_EQ(readFile("d/My Documents"), "m");
    EXPECT_EQ(readFile("d/MYDOCU~1"), "someone else's");
    // Not Old is neither the source's name nor an entry of D:, and it is refused as a name instead
    // of being made on the host.
    EXPECT_EQ(DosCopy("readme.txt", "D:\\Not Old", DCPY_EXISTING, 0), ERROR_INVALID_NAME);
}

TEST_F(HostCopy, ReplacingATargetLeavesNoOtherFile) {
    makeFile("c/a.txt", "new content");
    makeFile("d/a.txt", "old");
    makeFile("d/locked.txt", "locked");
    // On a POSIX host, renaming a new file over this one asks only for write access to the folder,
    // so the file's own read-only mode has to be looked at to refuse the copy.
    ASSERT_EQ(chmod((root() + "/d/locked.txt").c_str(), 0444), 0);
    makeFile("d/Other.txt", "other");
    ASSERT_EQ(DosCopy("a.txt", "D:\\a.txt", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(readFile("d/a.txt"), "new content");
    // Another name replaces the entry it means in the target folder.
    ASSERT_EQ(DosCopy("a.txt", "D:\\OTHER.TXT", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(readFile("d/Other.txt"), "new content");
    EXPECT_EQ(DosCopy("a.txt", "D:\\locked.txt", DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile("d/locked.txt"), "locked");
    // Without the option an existing target stays.
    EXPECT_EQ(DosCopy("a.txt", "D:\\other.txt", 0, 0), ERROR_ACCESS_DENIED);
    // Other.txt keeps its letter case although the copy called it OTHER.TXT. The names sort by
    // character code, so the capital O comes before a.
    EXPECT_EQ(hostNames("d"), (std::vector<std::string>{"Other.txt", "a.txt", "locked.txt"}));
}

TEST_F(HostCopy, ACopyOntoItselfIsRefusedAndChangesNothing) {
    makeFile("c/self.txt", "precious");
    makeDir("c/sub");
    ASSERT_EQ(symlink((driveC() + "/self.txt").c_str(), (driveC() + "/sub/self.txt").c_str()), 0);
    ASSERT_EQ(symlink((driveC() + "/self.txt").c_str(), (driveC() + "/alias.txt").c_str()), 0);
    struct Case {
        const char* source;
        const char* target;
    };
    // Three of these pairs name different entries that lead to one file through a link, so
    // comparing the names would not find them; the links have to be followed to see that source
    // and target are the same.
    const Case cases[] = {
        {"self.txt", "self.txt"},
        {"self.txt", "C:\\SELF.TXT"},
        {"self.txt", "SUB\\self.txt"},   // the target is a link to the source
        {"alias.txt", "self.txt"},       // the source is a link to the target
        {"SUB", "\\SUB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
        EXPECT_EQ(DosCopy(c.source, c.target, DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
        // Opening the target for writing before the check would already have emptied the source,
        // so the content is compared and not just the result.
        EXPECT_EQ(readFile("c/self.txt"), "precious");
        // A copy that replaced the link with a regular file would leave self.txt intact and still
        // be wrong.
        EXPECT_TRUE(fs::is_symlink(driveC() + "/sub/self.txt"));
    }
    EXPECT_EQ(hostNames("c"), (std::vector<std::string>{"alias.txt", "self.txt", "sub"}));
}

TEST_F(HostCopy, AnInjectedWriteFailureLeavesTheOldTargetAndNoStrayFile) {
    makeFile("c/big.bin", bigData());
    makeFile("d/big.bin", "old target");
    // The second write fails, when one chunk of the new data has already gone out, so there is a
    // partial copy to clean up. The fault is spent once it fires: the copy repeated below succeeds
    // with no reset in between.
    tb::injectFault("copy.write", 2, ERROR_DISK_FULL);
    EXPECT_EQ(DosCopy("big.bin", "D:\\big.bin", DCPY_EXISTING, 0), ERROR_DISK_FULL);
    EXPECT_EQ(readFile("d/big.bin"), "old target");
    EXPECT_EQ(hostNames("d"), (std::vector<std::string>{"big.bin"}));
    // Without the fault the same copy goes through.
    ASSERT_EQ(DosCopy("big.bin", "D:\\big.bin", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(readFile("d/big.bin"), bigData());
}

TEST_F(HostCopy, ARealWriteFailureLeavesTheOldTargetAndNoStrayFile) {
    makeFile("c/big.bin", bigData());
    makeFile("d/big.bin", "old target");
    // A child whose files may not grow beyond one mebibyte makes the copy.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills a process that writes past its file size limit. Ignored, it
        // lets the write fail with EFBIG, which the copy can report.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 1 MiB, against a source of 3 MiB and 17 bytes, so the copy
        // fails after part of the data is written. An ordinary process cannot raise a hard limit
        // again, which is why a child takes it.
        rlimit limit{1024 * 1024, 1024 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips the exit handlers and the stdio buffers inherited from the test program,
        // which would otherwise run or print twice. The exit status carries just 8 bits, enough
        // for the error expected here.
        _exit(DosCopy("big.bin", "D:\\big.bin", DCPY_EXISTING, 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a child that returned a result from one ended by a signal, whose exit status would
    // mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ERROR_DISK_FULL);
    EXPECT_EQ(readFile("d/big.bin"), "old target");
    EXPECT_EQ(hostNames("d"), (std::vector<std::string>{"big.bin"}));
}

TEST_F(HostCopy, ATreeIsCopiedWithLinksAsLinksAndMergedIntoAnExistingTarget) {
    makeFile("c/tree/top.txt", "top");
    makeFile("c/tree/My Sub/deep/leaf.txt", "leaf");
    setModified("c/tree/My Sub/deep/leaf.txt", 2003, 4, 5, 6, 7, 8);
    makeFile("c/tree/.hidden", "h");
    makeDir("c/tree/empty");
    ASSERT_EQ(symlink("top.txt", (driveC() + "/tree/link.txt").c_str()), 0);
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/tree/out").c_str()), 0);
    makeFile("outside/not-copied.txt", "x");
    makeDir("c/tree/locked");
    makeFile("c/tree/locked/inner.txt", "in");
    // The folder may be listed but not written. Its copy must get this mode after inner.txt is in
    // it; set earlier, it would keep an ordinary user from creating the file.
    ASSERT_EQ(chmod((driveC() + "/tree/locked").c_str(), 0555), 0);
    // The target already holds part of the tree.
    makeFile("d/tree/top.txt", "old top");
    makeFile("d/tree/extra.txt", "kept");

    // TREE finds the host folder tree on both drives, so this is a merge: top.txt is replaced,
    // extra.txt, which the source lacks, stays, and the rest is added.
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(hostNames("d/tree"), (std::vector<std::string>{".hidden", "My Sub", "empty", "extra.txt",
                                                             "link.txt", "locked", "out", "top.txt"}));
    EXPECT_EQ(readFile("d/tree/top.txt"), "top");
    EXPECT_EQ(readFile("d/tree/extra.txt"), "kept");
    EXPECT_EQ(readFile("d/tree/My Sub/deep/leaf.txt"), "leaf");
    EXPECT_EQ(statusOf("d/tree/My Sub/deep/leaf.txt").st_mtim.tv_sec,
              statusOf("c/tree/My Sub/deep/leaf.txt").st_mtim.tv_sec);
    // The text of a link is copied unchanged. This one is relative, so in the copy it leads to
    // D:'s own top.txt, while the absolute link below still leads to the same folder as before.
    EXPECT_EQ(fs::read_symlink(root() + "/d/tree/link.txt"), "top.txt");
    EXPECT_EQ(fs::read_symlink(root() + "/d/tree/out"), root() + "/outside");
    EXPECT_EQ(readFile("d/tree/locked/inner.txt"), "in");
    EXPECT_EQ(statusOf("d/tree/locked").st_mode & 07777, 0555u);
    EXPECT_TRUE(fs::is_empty(root() + "/d/tree/empty"));
    // Had the copy gone through the link out and written there, this folder would hold more than
    // its one file.
    EXPECT_EQ(hostNames("outside"), (std::vector<std::string>{"not-copied.txt"}));
}

TEST_F(HostCopy, ADirectoryIsNeverCopiedIntoItself) {
    makeFile("c/tree/inner/file.txt", "f");
    // INNER exists and COPY in the next call does not, so the refusal must not depend on the
    // target's folder being old or new. A copy that went ahead would keep meeting the entries it
    // had just made.
    EXPECT_EQ(DosCopy("TREE", "TREE\\INNER\\TREE", DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosCopy("TREE", "TREE\\COPY", DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
    // The refusal has to come before the target folder is made, or an empty one would be left
    // behind in the tree.
    EXPECT_EQ(hostNames("c/tree"), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(hostNames("c/tree/inner"), (std::vector<std::string>{"file.txt"}));
}

TEST_F(HostCopy, ALinkToADirectoryIsCopiedAsALink) {
    makeFile("outside/big.txt", "not to be copied");
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/jump").c_str()), 0);
    ASSERT_EQ(DosCopy("JUMP", "D:\\JUMP", DCPY_EXISTING, 0), NO_ERROR);
    // The link is made as jump, the source's host name, although the target was written JUMP.
    EXPECT_TRUE(fs::is_symlink(root() + "/d/jump"));
    EXPECT_EQ(fs::read_symlink(root() + "/d/jump"), root() + "/outside");
}

TEST_F(HostCopy, MissingSourcesAndTargetFolders) {
    makeFile("c/a.txt", "a");
    EXPECT_EQ(DosCopy("nothing", "D:\\nothing", DCPY_EXISTING, 0), ERROR_FILE_NOT_FOUND);
    // The copy does not make missing folders on the way to its target. In the next call the drive
    // itself is missing, as SetUp defines just C: and D:.
    EXPECT_EQ(DosCopy("a.txt", "D:\\NOSUCH\\a.txt", DCPY_EXISTING, 0), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosCopy("a.txt", "E:\\a.txt", DCPY_EXISTING, 0), ERROR_INVALID_DRIVE);
    EXPECT_TRUE(hostNames("d").empty());
}


// These tests compare snapshots: treeSnapshot gives a map from each path to the file's content, to
// "<dir>" for a folder, or to "-> " and the link's text. Modes, times and inode numbers are not in
// it and are checked apart where they matter.
class CopySafety : public TwoDriveTest {};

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
        // big.bin takes four writes, three whole chunks and the 17 bytes left, and small.txt one
        // more. The five rounds thus reach each write of a tree, whichever file is copied first.
        for (unsigned write = 1; write <= 5; ++write) {
            SCOPED_TRACE(std::string(c.what) + ", write " + std::to_string(write));
            tb::install();  // no fault left over from the last round
            for (const auto& entry : fs::directory_iterator(root() + "/d")) fs::remove_all(entry.path());
            // For the first case this is the target; for the two tree cases it is a bystander that
            // must come through unchanged.
            makeFile("d/big.bin", "old target");
            if (c.targetTreeExists) {
                makeFile("d/tree/big.bin", "old tree file");
                makeFile("d/tree/small.txt", "old small");
            }
            // Taken after the old files are in place and before the fault is set, so it is the
            // state that a failed copy is measured against.
            auto before = treeSnapshot(root() + "/d");
            tb::injectFault("copy.write", write, ERROR_DISK_FULL);
            USHORT result = DosCopy(c.source, c.target, DCPY_EXISTING, 0);
            auto after = treeSnapshot(root() + "/d");
            // A single file has four writes, so its fifth round ends here with the fault still
            // waiting; the install at the start of the next round clears it.
            if (result == NO_ERROR) {
                // Fewer writes than the fault's number: the copy is whole.
                EXPECT_EQ(after.count("big.bin"), 1u);
                continue;
            }
            EXPECT_EQ(result, ERROR_DISK_FULL);
            // Every file is either its old self or a whole new copy; nothing else is there.
            for (const auto& [path, data] : after) {
                bool old = before.count(path) && before.at(path) == data;
                // A failed tree copy is not undone: folders it made and files it finished may
                // stay. A file cut off in the middle matches neither this test nor the old
                // content.
                bool whole = data == "<dir>" || data == bigData() || data == "small";
                EXPECT_TRUE(old || whole) << path << " holds " << data.size() << " bytes";
                // The temporary names of a copy contain .korvanel, so a leftover would show in the
                // path even if its data happened to be whole.
                EXPECT_EQ(path.find(".korvanel"), std::string::npos) << path;
            }
            // The loop above sees just what is still there; this one catches an old entry that the
            // failed copy removed.
            for (const auto& [path, data] : before) EXPECT_EQ(after.count(path), 1u) << path;
        }
    }
}

TEST_F(CopySafety, ARealWriteFailureInATreeLeavesNoHalfFileAndTheOldFilesWhole) {
    makeFile("c/tree/big.bin", bigData());
    makeFile("d/tree/big.bin", "old tree file");
    makeFile("c/fresh/big.bin", bigData());
    // TREE has an older copy in D: and FRESH has none, so one round must keep the old file and the
    // other must leave no file at all.
    for (const char* source : {"TREE", "FRESH"}) {
        SCOPED_TRACE(source);
        std::string target = std::string("D:\\") + source;
        // The limit holds for the rest of a process's life, so it is set in a child, as in the
        // single file's test.
        int result = inChild([&] {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{1024 * 1024, 1024 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            return int(DosCopy(source, target.c_str(), DCPY_EXISTING, 0));
        });
        EXPECT_EQ(result, ERROR_DISK_FULL);
    }
    // The folder fresh stays although its only file failed, since folders already made are not
    // taken back.
    EXPECT_EQ(treeSnapshot(root() + "/d"),
              (std::map<std::string, std::string>{{"fresh", "<dir>"}, {"tree", "<dir>"},
                                                  {"tree/big.bin", "old tree file"}}));
}

TEST_F(CopySafety, TheSameFileReachedAnyOtherWayIsNeverCopiedOntoItself) {
    makeFile("c/self.txt", "precious");
    makeDir("c/sub");
    makeDir("c/tree/inner");
    makeFile("c/tree/inner/leaf.txt", "leaf");
    // Hard links are equal names of one inode, with no link to follow, so neither the paths nor
    // their resolved forms would show that these are the same file.
    ASSERT_EQ(link((driveC() + "/self.txt").c_str(), (driveC() + "/sub/hard.txt").c_str()), 0);
    ASSERT_EQ(link((driveC() + "/self.txt").c_str(), (driveC() + "/hard.txt").c_str()), 0);
    // This link leads from SUB back to the folder of C:, so SUB\UP\SELF.TXT is c/self.txt again.
    ASSERT_EQ(symlink(driveC().c_str(), (driveC() + "/sub/up").c_str()), 0);
    // E: is C:'s folder again, F: its subfolder SUB.
    configureDrives("C=" + driveC() + ";D=" + root() + "/d;E=" + driveC() + ";F=" + driveC() + "/sub",
                    driveC());
    struct Case {
        const char* source;
        const char* target;
    };
    // Each pair ends at the same file or folder by another drive, a hard link, a symbolic link or
    // a mix. For example F:\HARD.TXT is c/sub/hard.txt, which shares its inode with c/self.txt. A
    // target that is just a folder, such as E:\, gets the source's name added first.
    const Case cases[] = {
        {"self.txt", "E:\\SELF.TXT"},  {"self.txt", "E:\\"},          {"E:\\self.txt", "C:\\"},
        {"self.txt", "hard.txt"},      {"hard.txt", "self.txt"},      {"self.txt", "SUB\\HARD.TXT"},
        {"self.txt", "F:\\HARD.TXT"},  {"self.txt", "SUB\\UP\\SELF.TXT"}, {"SUB\\UP\\SELF.TXT", "\\"},
        {"TREE", "E:\\TREE"},          {"TREE", "E:\\"},              {"TREE", "SUB\\UP\\TREE"},
        {"F:\\HARD.TXT", "hard.txt"},
    };
    auto before = treeSnapshot(driveC());
    struct stat original = linkStatus(driveC() + "/self.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
        EXPECT_EQ(DosCopy(c.source, c.target, DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
        // Without the replace option the answer is the same, so a caller cannot tell from it
        // whether the target merely existed or was the source.
        EXPECT_EQ(DosCopy(c.source, c.target, 0, 0), ERROR_ACCESS_DENIED);
        EXPECT_EQ(treeSnapshot(driveC()), before);
        struct stat now = linkStatus(driveC() + "/self.txt");
        // A new file with equal content would pass the snapshot but have another inode. The count
        // of 3 stands for self.txt, hard.txt and sub/hard.txt; replacing one of them would lower
        // it.
        EXPECT_EQ(now.st_ino, original.st_ino);
        EXPECT_EQ(now.st_nlink, 3u);
    }
}

TEST_F(CopySafety, ATreeIsNeverCopiedIntoItsOwnSubfolderByAnyRoute) {
    makeFile("c/tree/a.txt", "a");
    makeFile("c/tree/inner/deep/b.txt", "b");
    ASSERT_EQ(symlink((driveC() + "/tree/inner").c_str(), (driveC() + "/jump").c_str()), 0);
    // A relative link is resolved from the folder that holds it, so back in tree/inner/deep leads
    // up to tree/inner.
    ASSERT_EQ(symlink("..", (driveC() + "/tree/inner/deep/back").c_str()), 0);
    configureDrives("C=" + driveC() + ";D=" + root() + "/d;E=" + driveC() + "/tree/inner/deep", driveC());
    // The written paths hide where they end: JUMP\TREE is c/tree/inner/tree, E:\TREE lies in
    // c/tree/inner/deep, and BACK\X goes down to deep and up again to c/tree/inner/x. The last one
    // mixes forward slashes and dot parts and ends in deep as well.
    const char* targets[] = {
        "TREE\\INNER\\TREE", "JUMP\\TREE",         "JUMP\\DEEP\\COPY", "E:\\TREE",
        "E:\\",              "E:\\..\\..\\TREE",   "TREE\\INNER\\DEEP\\BACK\\X",
        "/tree/./inner/../inner/deep/TREE",
    };
    auto before = treeSnapshot(driveC());
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        EXPECT_EQ(DosCopy("TREE", target, DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
        // Compared after each target, so a folder made before the refusal is blamed on the route
        // that made it.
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
    if (asOther) {
        // The child must be able to pass through root() after it has given up its rights.
        ASSERT_EQ(chmod(root().c_str(), 0755), 0);
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            // The tree is handed to the child's user, so the owner bits of the modes apply to it
            // and it could write the copy if that were not refused. lchown changes a link itself,
            // not what it points to.
            ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
        }
    }
    // Mode 0311 lets the owner pass through and create entries but not list them. Walking up from
    // the target by reading folders would fail at this one, and that must not be taken for the
    // target lying outside the tree.
    ASSERT_EQ(chmod((driveC() + "/tree/locked").c_str(), 0311), 0);
    std::string drives = "C=" + driveC() + ";E=" + driveC() + "/tree/locked/inner";
    std::string start = driveC();
    int result = inChild([&] {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. The codes 100 and 101 keep a failed preparation apart from the result of the copy.
        if (asOther && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
        if (hostfsConfigure(drives, start) != NO_ERROR) return 101;
        return int(DosCopy("TREE", "E:\\TREE", DCPY_EXISTING, 0));
    });
    EXPECT_EQ(result, ERROR_ACCESS_DENIED);
    // The target name would have become tree, the source's host name, so that is the entry to look
    // for.
    EXPECT_FALSE(exists("c/tree/locked/inner/tree"));
}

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
    // A folder of the source meets a link to a folder here. Merging through it would put inner.txt
    // into outside/dir, so the copy must refuse it.
    ASSERT_EQ(symlink((root() + "/outside/dir").c_str(), (root() + "/d/tree/sub").c_str()), 0);
    auto outside = treeSnapshot(root() + "/outside");

    EXPECT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);  // SUB is a link there
    // Checked after the failed copy too: it may have dealt with file.txt before it met SUB, and
    // that must not have written through the link either.
    EXPECT_EQ(treeSnapshot(root() + "/outside"), outside);
    // remove takes away the link and leaves outside/dir alone. With it gone, the same copy can
    // make a folder sub of its own.
    fs::remove(root() + "/d/tree/sub");
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(treeSnapshot(root() + "/outside"), outside);
    // file.txt was a link and is now a regular file, while the source's links arrive with their
    // text unchanged, even the dangling one and the one whose relative path leads out of the tree.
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

TEST_F(CopySafety, AFileCopiedOntoALinkReplacesTheLinkAndNeverWritesThroughIt) {
    makeFile("outside/precious.txt", "precious");
    makeFile("outside/readonly.txt", "read-only");
    // The mode of the file behind a link does not count: the copy replaces the link, so this case
    // succeeds, whereas a target that is itself read-only is refused.
    ASSERT_EQ(chmod((root() + "/outside/readonly.txt").c_str(), 0444), 0);
    makeDir("outside/dir");
    makeFile("c/new.txt", "new data");
    // The link to a folder is replaced like the others. If it were taken as a folder to copy into,
    // new.txt would land in outside/dir.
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
        // linkStatus looks at the entry itself. readFile alone would pass for a copy written
        // through the link, since it would read the same data back through it.
        EXPECT_TRUE(S_ISREG(linkStatus(root() + "/d/" + name).st_mode));
        // For the dangling link this shows that missing.txt was not created at the far end.
        EXPECT_EQ(treeSnapshot(root() + "/outside"), outside);
    }
}

TEST_F(CopySafety, PermissionsAndModificationTimesAreKeptThroughoutATree) {
    makeFile("c/tree/private.txt", "p");
    makeFile("c/tree/tool.sh", "t");
    makeFile("c/tree/locked.txt", "l");
    makeFile("c/tree/shared/notes.txt", "n");
    ASSERT_EQ(symlink("notes.txt", (driveC() + "/tree/shared/link").c_str()), 0);
    // The copy of locked.txt ends up read-only, yet it has to be filled first. The link is left
    // out of this list, as chmod would follow it and change notes.txt.
    const std::pair<const char*, mode_t> modes[] = {
        {"tree/private.txt", 0600}, {"tree/tool.sh", 0751}, {"tree/locked.txt", 0444},
        {"tree/shared/notes.txt", 0664}, {"tree/shared", 0750}, {"tree", 0705},
    };
    for (const auto& [path, mode] : modes) ASSERT_EQ(chmod((driveC() + "/" + path).c_str(), mode), 0);
    const char* timed[] = {"tree/private.txt", "tree/tool.sh", "tree/locked.txt", "tree/shared/notes.txt",
                           "tree/shared/link", "tree/shared", "tree"};
    int year = 1985;
    // Every entry gets a year of its own, from 1985 for private.txt to 1991 for tree, so a time
    // taken from the wrong entry shows. The link has 1989 and the file it points to 1988.
    for (const char* path : timed) setModified(std::string("c/") + path, year++, 6, 7, 8, 9, 10);
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    for (const auto& [path, mode] : modes) {
        EXPECT_EQ(linkStatus(root() + "/d/" + path).st_mode & 07777, mode) << path;
    }
    for (const char* path : timed) {
        // A folder's time changes whenever an entry is made in it, so shared and tree match their
        // sources only if their times are set after their contents are copied.
        EXPECT_EQ(linkStatus(root() + "/d/" + path).st_mtim.tv_sec,
                  linkStatus(driveC() + "/" + path).st_mtim.tv_sec)
            << path;
    }
}

TEST_F(CopySafety, AFifoIsMadeAnewAndNeverOpenedSoTheCopyCannotHang) {
    // Opening a fifo for reading waits until a writer opens it, and no one does here. A copy has
    // to look at the type first and make a new fifo instead of reading the old one.
    ASSERT_EQ(mkfifo((driveC() + "/pipe").c_str(), 0640), 0);
    makeDir("c/tree");
    ASSERT_EQ(mkfifo((driveC() + "/tree/pipe").c_str(), 0600), 0);
    makeFile("c/tree/after.txt", "after");
    int result = inChild([] {
        USHORT first = DosCopy("PIPE", "D:\\PIPE", DCPY_EXISTING, 0);
        USHORT second = DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0);
        // The first error wins, so a failed copy of the single pipe is not hidden by a good copy
        // of the tree.
        return first ? int(first) : int(second);
    }, 10);
    EXPECT_EQ(result, NO_ERROR);
    EXPECT_TRUE(S_ISFIFO(linkStatus(root() + "/d/pipe").st_mode));
    EXPECT_EQ(linkStatus(root() + "/d/pipe").st_mode & 0777, 0640u);
    EXPECT_TRUE(S_ISFIFO(linkStatus(root() + "/d/tree/pipe").st_mode));
    // The rest of the tree must arrive as well: a special file is no reason to stop.
    EXPECT_EQ(readFile("d/tree/after.txt"), "after");
}

// Host names differ in letter case only: that is the same target, replaced in
// place under its own host name, and no second file is made beside it.
TEST_F(CopySafety, ATargetInAnotherLetterCaseIsReplacedInPlace) {
    makeFile("c/readme.txt", "new");
    makeFile("d/README.TXT", "old");
    EXPECT_EQ(DosCopy("readme.txt", "D:\\README.TXT", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(sortedHostNames(root() + "/d"), (std::vector<std::string>{"README.TXT"}));
    EXPECT_EQ(readFile("d/README.TXT"), "new");
}

// A tree merged onto a folder above it would copy its own subfolder over itself.
TEST_F(CopySafety, ATreeMergedOntoAFolderAboveItNeverOverwritesItself) {
    makeFile("c/tree/sub/a.txt", "outer");
    makeFile("c/tree/sub/sub/a.txt", "inner");
    // The snapshot covers the source, TREE\SUB, and not the whole of TREE. If the merge went on,
    // sub/a.txt with "outer" would be overwritten by "inner" from sub/sub/a.txt.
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
    // The result is not looked at, and neither is c.txt, which D: lacks. The test fixes one rule:
    // with no option given, files that exist keep their content, at the top and in a merged
    // subfolder.
    DosCopy("TREE", "D:\\TREE", 0, 0);
    EXPECT_EQ(readFile("d/tree/a.txt"), "old a");
    EXPECT_EQ(readFile("d/tree/sub/b.txt"), "old b");
}

}  // namespace
