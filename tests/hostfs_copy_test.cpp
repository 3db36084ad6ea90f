// Copying files and trees: what a copy keeps, what a failed copy leaves, and
// the copies that must be refused.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/host/hostfs.h"
#include "tests/hostfs_listing.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

// Sets up two drives in one temporary root, C: on the folder c and D: on the folder d. The tests
// prepare files by host path, copy them by DOS name through DosCopy, and then look at the host
// folders again, so that both the returned code and what is really on disk are checked.
class HostCopy : public KorvanelTest {
protected:
    void SetUp() override {
        KorvanelTest::SetUp();
        makeDir("d");
        configureDrives("C=" + driveC() + ";D=" + root() + "/d", driveC());
    }
    // Comparing the full list of names, hidden ones included, is what exposes a temporary file
    // left behind by a copy.
    std::vector<std::string> hostNames(const std::string& folder) {
        return sortedHostNames(root() + "/" + folder);
    }
    struct stat statusOf(const std::string& path) {
        struct stat status {};
        // lstat looks at a link itself, not at what it points to. If the path is missing the
        // zeroed struct is returned, so a comparison with a real mode fails.
        lstat((root() + "/" + path).c_str(), &status);
        return status;
    }
    // Data of three chunks of the copy, so that a copy can fail in the middle.
    static std::string bigData() {
        // The 17 extra bytes make the size no multiple of a mebibyte, so a short last piece is
        // covered too.
        std::string data(3 * 1024 * 1024 + 17, '\0');
        // A period of 23 does not divide a mebibyte, so the mebibytes start with different letters
        // (a, g, m), and a piece repeated or out of place changes the data.
        for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 23);
        return data;
    }
};

TEST_F(HostCopy, AFileKeepsItsDataTimeAndPermissions) {
    makeFile("c/report.txt", "quarterly");
    // A date far in the past cannot be confused with the time at which the copy is made.
    setModified("c/report.txt", 1999, 12, 31, 23, 58, 30);
    ASSERT_EQ(chmod((driveC() + "/report.txt").c_str(), 0640), 0);
    ASSERT_EQ(DosCopy("report.txt", "D:\\report.txt", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(readFile("d/report.txt"), "quarterly");
    struct stat source = statusOf("c/report.txt");
    struct stat copy = statusOf("d/report.txt");
    EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
    // The mask takes off the file type bits and leaves the permissions with the set-id and sticky
    // bits.
    EXPECT_EQ(copy.st_mode & 07777, 0640u);
    EXPECT_EQ(hostNames("d"), (std::vector<std::string>{"report.txt"}));
}

TEST_F(HostCopy, ATargetNamedByTheSourcesShortNameGetsItsHostName) {
    makeFile("c/My Documents", "m");
    makeFile("c/readme.txt", "r");
    makeFile("c/Makefile", "k");
    makeFile("d/MYDOCU~1", "someone else's");  // means another entry in D:, stays untouched
    // The target's last part is the short name of the source, so the copy becomes "My Documents".
    // Taken as a name in D: it would mean the existing MYDOCU~1 and overwrite it.
    ASSERT_EQ(DosCopy("mydocu~1", "D:\\mydocu~1", DCPY_EXISTING, 0), NO_ERROR);
    ASSERT_EQ(DosCopy("readme.txt", "D:\\README.TXT", DCPY_EXISTING, 0), NO_ERROR);
    // A target that is a folder takes the source's host name, so the capital M of Makefile
    // survives the lower case typed here.
    ASSERT_EQ(DosCopy("makefile", "D:\\", DCPY_EXISTING, 0), NO_ERROR);
    ASSERT_EQ(DosCopy("readme.txt", "D:\\other.txt", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(hostNames("d"),
              (std::vector<std::string>{"MYDOCU~1", "Makefile", "My Documents", "other.txt", "readme.txt"}));
    EXPECT_EQ(readFile("d/My Documents"), "m");
    EXPECT_EQ(readFile("d/MYDOCU~1"), "someone else's");
    // A new name that is neither the source's own nor a valid 8.3 name, here because of its space,
    // is refused.
    EXPECT_EQ(DosCopy("readme.txt", "D:\\Not Old", DCPY_EXISTING, 0), ERROR_INVALID_NAME);
}

TEST_F(HostCopy, ReplacingATargetLeavesNoOtherFile) {
    makeFile("c/a.txt", "new content");
    makeFile("d/a.txt", "old");
    makeFile("d/locked.txt", "locked");
    // The host would let a rename replace this file, since that needs write permission on the
    // folder and not on the file. The refusal below therefore has to come from the file's own
    // read-only mode.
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
    EXPECT_EQ(hostNames("d"), (std::vector<std::string>{"Other.txt", "a.txt", "locked.txt"}));
}

TEST_F(HostCopy, ACopyOntoItselfIsRefusedAndChangesNothing) {
    makeFile("c/self.txt", "precious");
    makeDir("c/sub");
    // These links give one file several paths, so comparing names is not enough to notice that
    // source and target are the same.
    ASSERT_EQ(symlink((driveC() + "/self.txt").c_str(), (driveC() + "/sub/self.txt").c_str()), 0);
    ASSERT_EQ(symlink((driveC() + "/self.txt").c_str(), (driveC() + "/alias.txt").c_str()), 0);
    struct Case {
        const char* source;
        const char* target;
    };
    const Case cases[] = {
        {"self.txt", "self.txt"},
        {"self.txt", "C:\\SELF.TXT"},
        {"self.txt", "SUB\\self.txt"},   // the target is a link to the source
        {"alias.txt", "self.txt"},       // the source is a link to the target
        {"SUB", "\\SUB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
        // The refusal has to come before the target is opened for writing, as truncating it would
        // empty the source as well.
        EXPECT_EQ(DosCopy(c.source, c.target, DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
        EXPECT_EQ(readFile("c/self.txt"), "precious");
        // A copy that replaced the link by a regular file would leave the source intact, so the
        // link is checked separately.
        EXPECT_TRUE(fs::is_symlink(driveC() + "/sub/self.txt"));
    }
    EXPECT_EQ(hostNames("c"), (std::vector<std::string>{"alias.txt", "self.txt", "sub"}));
}

TEST_F(HostCopy, AnInjectedWriteFailureLeavesTheOldTargetAndNoStrayFile) {
    makeFile("c/big.bin", bigData());
    makeFile("d/big.bin", "old target");
    // The fault is not cleared by hand: the second copy below succeeds because the fault is spent
    // once it has fired.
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
        // By default SIGXFSZ kills the process; when it is ignored, the write that passes the
        // limit fails with EFBIG and DosCopy can report it.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024 * 1024, 1024 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips the destructors and the test teardown, which would otherwise run in the
        // child on the parent's files. The DOS code travels as the exit status; ERROR_DISK_FULL is
        // 112 and fits its eight bits.
        _exit(DosCopy("big.bin", "D:\\big.bin", DCPY_EXISTING, 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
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
    // One link is relative and one absolute and leads out of the drive; the text of both must
    // arrive unchanged, without being resolved.
    ASSERT_EQ(symlink("top.txt", (driveC() + "/tree/link.txt").c_str()), 0);
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/tree/out").c_str()), 0);
    makeFile("outside/not-copied.txt", "x");
    makeDir("c/tree/locked");
    makeFile("c/tree/locked/inner.txt", "in");
    // The copy of this folder must end up without write permission, yet inner.txt has to be
    // created in it, so the mode can be set only after the contents are in place.
    ASSERT_EQ(chmod((driveC() + "/tree/locked").c_str(), 0555), 0);
    // The target already holds part of the tree.
    makeFile("d/tree/top.txt", "old top");
    makeFile("d/tree/extra.txt", "kept");

    // D: already has a folder "tree", so the trees are merged: top.txt is replaced, while
    // extra.txt, which the source lacks, stays.
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(hostNames("d/tree"), (std::vector<std::string>{".hidden", "My Sub", "empty", "extra.txt",
                                                             "link.txt", "locked", "out", "top.txt"}));
    EXPECT_EQ(readFile("d/tree/top.txt"), "top");
    EXPECT_EQ(readFile("d/tree/extra.txt"), "kept");
    EXPECT_EQ(readFile("d/tree/My Sub/deep/leaf.txt"), "leaf");
    EXPECT_EQ(statusOf("d/tree/My Sub/deep/leaf.txt").st_mtim.tv_sec,
              statusOf("c/tree/My Sub/deep/leaf.txt").st_mtim.tv_sec);
    EXPECT_EQ(fs::read_symlink(root() + "/d/tree/link.txt"), "top.txt");
    EXPECT_EQ(fs::read_symlink(root() + "/d/tree/out"), root() + "/outside");
    EXPECT_EQ(readFile("d/tree/locked/inner.txt"), "in");
    EXPECT_EQ(statusOf("d/tree/locked").st_mode & 07777, 0555u);
    EXPECT_TRUE(fs::is_empty(root() + "/d/tree/empty"));
    EXPECT_EQ(hostNames("outside"), (std::vector<std::string>{"not-copied.txt"}));
}

// Such a copy would keep finding its own output in the tree it is reading. Both a target deep
// inside and one directly below the source are tried, and the listings show that the refusal comes
// before any folder is made.
TEST_F(HostCopy, ADirectoryIsNeverCopiedIntoItself) {
    makeFile("c/tree/inner/file.txt", "f");
    EXPECT_EQ(DosCopy("TREE", "TREE\\INNER\\TREE", DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosCopy("TREE", "TREE\\COPY", DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(hostNames("c/tree"), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(hostNames("c/tree/inner"), (std::vector<std::string>{"file.txt"}));
}

TEST_F(HostCopy, ALinkToADirectoryIsCopiedAsALink) {
    makeFile("outside/big.txt", "not to be copied");
    ASSERT_EQ(symlink((root() + "/outside").c_str(), (driveC() + "/jump").c_str()), 0);
    ASSERT_EQ(DosCopy("JUMP", "D:\\JUMP", DCPY_EXISTING, 0), NO_ERROR);
    // The name on disk is "jump", as at the source, although the target was typed in capitals.
    EXPECT_TRUE(fs::is_symlink(root() + "/d/jump"));
    EXPECT_EQ(fs::read_symlink(root() + "/d/jump"), root() + "/outside");
}

TEST_F(HostCopy, MissingSourcesAndTargetFolders) {
    makeFile("c/a.txt", "a");
    // The three failures have separate codes: no source, no target folder, and a drive letter that
    // SetUp did not configure.
    EXPECT_EQ(DosCopy("nothing", "D:\\nothing", DCPY_EXISTING, 0), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosCopy("a.txt", "D:\\NOSUCH\\a.txt", DCPY_EXISTING, 0), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosCopy("a.txt", "E:\\a.txt", DCPY_EXISTING, 0), ERROR_INVALID_DRIVE);
    // The missing target folder must not be created along the way either, so D: stays empty.
    EXPECT_TRUE(hostNames("d").empty());
}

}  // namespace
