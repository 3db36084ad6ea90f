// Which entry a Copy or Move lands on: a target that differs only in letter
// case is the same target, two such entries make it ambiguous, and an entry
// inside a tree that is (or reaches) its own target is refused.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/hostfs.h"
#include "tests/platform/host/copy_support.h"

namespace {

namespace fs = std::filesystem;

class CopyTargets : public TwoDriveTest {
protected:
    void link(const std::string& text, const std::string& at) {
        ASSERT_EQ(symlink(text.c_str(), (root() + "/" + at).c_str()), 0) << at;
    }
};

using Names = std::vector<std::string>;

struct ResolutionCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // path below root(), content
    std::vector<const char*> folders;
    const char* source;  // on C:
    const char* target;
    bool move;
    USHORT expected;
    const char* checkedFolder;  // below root()
    Names expectedNames;
    const char* checkedFile;  // below root(), with its expected content
    const char* expectedContent;
};

TEST_F(CopyTargets, ATargetThatDiffersOnlyInCaseIsTheTarget) {
    const ResolutionCase cases[] = {
        {"a file replaces its case twin in place",
         {{"c/readme.txt", "new"}, {"d/README.TXT", "old"}}, {},
         "readme.txt", "D:\\README.TXT", false, NO_ERROR, "d", {"README.TXT"}, "d/README.TXT", "new"},
        {"named by the folder only",
         {{"c/readme.txt", "new"}, {"d/ReadMe.Txt", "old"}}, {},
         "readme.txt", "D:\\", false, NO_ERROR, "d", {"ReadMe.Txt"}, "d/ReadMe.Txt", "new"},
        {"a folder merges into its case twin",
         {{"c/Sub/x.txt", "x"}, {"d/SUB/y.txt", "y"}}, {},
         "SUB", "D:\\SUB", false, NO_ERROR, "d", {"SUB"}, "d/SUB/x.txt", "x"},
        {"inside a merge a file replaces its case twin",
         {{"c/tree/Data.txt", "new"}, {"d/TREE/DATA.TXT", "old"}}, {},
         "TREE", "D:\\TREE", false, NO_ERROR, "d/TREE", {"DATA.TXT"}, "d/TREE/DATA.TXT", "new"},
        {"inside a merge a folder merges into its case twin",
         {{"c/tree/Deep/new.txt", "n"}, {"d/tree/DEEP/old.txt", "o"}}, {},
         "TREE", "D:\\TREE", false, NO_ERROR, "d/tree/DEEP", {"new.txt", "old.txt"}, "d/tree/DEEP/old.txt", "o"},
        {"case twins in the target make it ambiguous",
         {{"c/Readme.txt", "new"}, {"d/README.TXT", "one"}, {"d/readme.txt", "two"}}, {},
         "readme.txt", "D:\\README.TXT", false, ERROR_ACCESS_DENIED, "d", {"README.TXT", "readme.txt"},
         "d/readme.txt", "two"},
        {"case twins inside a merge make that entry ambiguous",
         {{"c/tree/a.txt", "new"}, {"d/tree/A.TXT", "one"}, {"d/tree/a.txt", "two"}}, {},
         "TREE", "D:\\TREE", false, ERROR_ACCESS_DENIED, "d/tree", {"A.TXT", "a.txt"}, "d/tree/a.txt", "two"},
        {"a file never replaces a folder of another case",
         {{"c/readme.txt", "new"}}, {"d/README.TXT"},
         "readme.txt", "D:\\README.TXT", false, ERROR_ACCESS_DENIED, "d", {"README.TXT"}, "c/readme.txt", "new"},
        {"Move never replaces a case twin",
         {{"c/readme.txt", "new"}, {"c/sub/README.TXT", "old"}}, {},
         "readme.txt", "SUB\\README.TXT", true, ERROR_ACCESS_DENIED, "c/sub", {"README.TXT"},
         "c/sub/README.TXT", "old"},
        {"Move onto case twins is ambiguous",
         {{"c/readme.txt", "new"}, {"c/sub/README.TXT", "one"}, {"c/sub/Readme.txt", "two"}}, {},
         "readme.txt", "SUB\\README.TXT", true, ERROR_ACCESS_DENIED, "c/sub", {"README.TXT", "Readme.txt"},
         "c/readme.txt", "new"},
        {"Move of a folder onto a case twin folder",
         {{"c/Box/in.txt", "in"}, {"c/sub/BOX/old.txt", "old"}}, {},
         "BOX", "SUB\\BOX", true, ERROR_ACCESS_DENIED, "c/sub/BOX", {"old.txt"}, "c/Box/in.txt", "in"},
    };
    for (const ResolutionCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* top : {"c", "d"}) {
            for (const auto& entry : fs::directory_iterator(root() + "/" + top)) fs::remove_all(entry.path());
        }
        for (const auto& [path, content] : c.files) makeFile(path, content);
        for (const char* folder : c.folders) makeDir(folder);
        // A fresh drive table: nothing known of the folders of the last case.
        configureDrives("C=" + driveC() + ";D=" + root() + "/d", driveC());
        USHORT result = c.move ? DosMove(c.source, c.target, 0) : DosCopy(c.source, c.target, DCPY_EXISTING, 0);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(hostNames(c.checkedFolder), c.expectedNames);
        EXPECT_EQ(readFile(c.checkedFile), c.expectedContent);
    }
}

TEST_F(CopyTargets, AReadOnlyCaseTwinIsNotReplaced) {
    makeFile("c/readme.txt", "new");
    makeFile("d/README.TXT", "old");
    ASSERT_EQ(chmod((root() + "/d/README.TXT").c_str(), 0444), 0);
    EXPECT_EQ(DosCopy("readme.txt", "D:\\README.TXT", DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile("d/README.TXT"), "old");
    EXPECT_EQ(hostNames("d"), (Names{"README.TXT"}));
}

// The only real f.txt is in D:\B\S; the tree copied onto it holds a link (or a
// second name) of that very file. Writing it would put the link in place of
// the file, which then points at itself.
TEST_F(CopyTargets, AnEntryInsideAMergeThatIsItsOwnTargetIsRefused) {
    const std::string precious(14000, 'p');
    struct Case {
        const char* what;
        const char* entry;  // what c/a/s/f.txt becomes
    };
    const Case cases[] = {
        {"an absolute link onto the target", "absolute"},
        {"a relative link onto the target", "relative"},
        {"a hard link of the target", "hard"},
        {"a link onto the target's case twin", "twin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root() + "/c/a");
        fs::remove_all(root() + "/d/b");
        makeFile("d/b/s/f.txt", precious);
        makeFile("c/a/s/other.txt", "other");
        std::string kind = c.entry;
        if (kind == "absolute") link(root() + "/d/b/s/f.txt", "c/a/s/f.txt");
        if (kind == "relative") link("../../../d/b/s/f.txt", "c/a/s/f.txt");
        if (kind == "twin") link("../../../d/b/s/f.txt", "c/a/s/F.TXT");
        if (kind == "hard") {
            ASSERT_EQ(::link((root() + "/d/b/s/f.txt").c_str(), (root() + "/c/a/s/f.txt").c_str()), 0);
        }
        EXPECT_EQ(DosCopy("A\\S", "D:\\B\\S", DCPY_EXISTING, 0), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(fs::is_symlink(root() + "/d/b/s/f.txt"));
        EXPECT_TRUE(readFile("d/b/s/f.txt") == precious);
        for (const std::string& name : hostNames("d/b/s")) EXPECT_NE(name.rfind(".korvanel-copy-", 0), 0u) << name;
    }
}

// The same file, met inside a tree: a link inside the copied folder that
// points at its own target in a folder the copy made is copied as a link.
TEST_F(CopyTargets, ALinkIntoTheTreeItselfIsCopiedAsALink) {
    makeFile("c/a/s/real.txt", "real");
    link("real.txt", "c/a/s/alias.txt");
    ASSERT_EQ(DosCopy("A", "D:\\A", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(fs::read_symlink(root() + "/d/a/s/alias.txt"), "real.txt");
    EXPECT_EQ(readFile("d/a/s/real.txt"), "real");
}

}  // namespace
