// The file commands never touch anything outside what the user chose: links
// at the top of a tree or inside it, folders renamed or swapped while a walk
// runs, names beginning with a full stop, failed changes of directory, and
// Copy or Move onto the same folder or into a directory itself.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "commands/commands.h"
#include "platform/host/hostfs.h"
#include "tests/commands/commands_fixture.h"

namespace {

using namespace commands_test;
using Names = std::vector<std::string>;

class SafetyTest : public CommandsTest {
protected:
    // Runs body on the program thread; at every box act(index, box) runs
    // first, then the box gets the key x (dismiss, or decline).
    std::vector<SeenBox> runActing(std::function<void()> body,
                                   std::function<void(size_t, const SeenBox&)> act) {
        std::vector<SeenBox> seen;
        tb::startProgram(std::move(body));
        while (tb::programRunning() && seen.size() < 1000) {
            seen.push_back({trimmed(tb::cellsText(11, 20, 40)), trimmed(tb::cellsText(12, 20, 40)),
                            tb::attributeAt(11, 20)});
            act(seen.size() - 1, seen.back());
            tb::pushKey('x');
            tb::resume();
        }
        return seen;
    }

    void renameHost(const std::string& from, const std::string& to) {
        std::filesystem::rename(root() + "/" + from, root() + "/" + to);
    }

    void removeHost(const std::string& path) { std::filesystem::remove_all(root() + "/" + path); }

    static bool startsWith(const std::string& text, const std::string& prefix) {
        return text.rfind(prefix, 0) == 0;
    }
};

// ---------------------------------------------------------------------------
// Erase

class EraseSafetyTest : public SafetyTest {
protected:
    void SetUp() override {
        SafetyTest::SetUp();
        state.settings.confirmErase = 0;
        makeFile("OUTSIDE/PRECIOUS.TXT", "precious");
        makeFile("OUTSIDE/DEEP/MORE.TXT", "more");
        makeDir("c/OTHER");
    }

    void expectOutsideIntact() {
        EXPECT_EQ(readFile("OUTSIDE/PRECIOUS.TXT"), "precious");
        EXPECT_EQ(readFile("OUTSIDE/DEEP/MORE.TXT"), "more");
    }
};

TEST_F(EraseSafetyTest, ADirectorySwappedForALinkAfterTheListingIsNeverEntered) {
    struct Case {
        const char* what;
        bool failPathInfo;
        Names boxes;
        bool linkStays;
    };
    // Without the link check the change into the directory refuses the link
    // itself, and the command stops there.
    for (const Case& c : {Case{"the link check sees it", false, {}, false},
                          Case{"the link check fails", true, {"invalid subdirectory = SYS"}, true}}) {
        SCOPED_TRACE(c.what);
        makeFile("c/WORK/TREE/T.TXT", "t");
        makeFile("c/WORK/Z.TXT", "z");
        configureDrives("C=" + driveC(), driveC() + "/WORK");
        showPanels("C:\\WORK", "C:\\OTHER");
        tag(LEFT_PANEL, "TREE");
        tag(LEFT_PANEL, "z.txt");
        removeHost("c/WORK/TREE");
        makeLink("c/WORK/TREE", root() + "/OUTSIDE");
        if (c.failPathInfo) tb::injectFault("DosQPathInfo", 1, ERROR_GEN_FAILURE);

        auto boxes = run(eraseEntries);
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) EXPECT_TRUE(startsWith(boxes[i].first, c.boxes[i])) << boxes[i].first;
        expectOutsideIntact();
        EXPECT_EQ(exists("c/WORK/TREE"), c.linkStays);
        EXPECT_EQ(exists("c/WORK/Z.TXT"), c.linkStays);  // a stop leaves the later entries
        EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
        removeHost("c/WORK");
        tb::install();
    }
}

TEST_F(EraseSafetyTest, ThePanelFolderSwappedForALinkDuringTheWalkKeepsTheErasingInTheRealOne) {
    // TREE1 cannot be emptied (a read-only file), so its walk stops on a box;
    // meanwhile the panel's folder is moved away and a link to a folder with
    // the same names takes its place. TREE2 is still erased in the real folder.
    makeFile("c/WORK/TREE1/SUB/RO.TXT", "ro");
    makeReadOnly("c/WORK/TREE1/SUB/RO.TXT");
    makeFile("c/WORK/TREE2/T.TXT", "t");
    makeFile("c/WORK/TREE2/DEEP/U.TXT", "u");
    makeFile("OUTSIDE/TREE2/T.TXT", "outside t");
    makeFile("OUTSIDE/TREE2/DEEP/U.TXT", "outside u");
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\OTHER");
    tag(LEFT_PANEL, "TREE1");
    tag(LEFT_PANEL, "TREE2");

    auto boxes = runActing(eraseEntries, [&](size_t index, const SeenBox&) {
        if (index != 0) return;
        renameHost("c/WORK", "c/WORKOLD");
        makeLink("c/WORK", root() + "/OUTSIDE");
    });
    EXPECT_EQ(firstLines(boxes), (Names{"delete RO.TXT error = SYS0005", "remove SUB error = SYS0005",
                                        "remove TREE1 error = SYS0005"}));
    EXPECT_EQ(readFile("OUTSIDE/TREE2/T.TXT"), "outside t");
    EXPECT_EQ(readFile("OUTSIDE/TREE2/DEEP/U.TXT"), "outside u");
    expectOutsideIntact();
    EXPECT_FALSE(exists("c/WORKOLD/TREE2"));
    EXPECT_EQ(readFile("c/WORKOLD/TREE1/SUB/RO.TXT"), "ro");
}

TEST_F(EraseSafetyTest, ATreeFolderSwappedForALinkDuringTheWalkIsNotFollowed) {
    // While the walk is inside TREE1\SUB, TREE1 is moved to MOVED and a link
    // to a folder holding a SUB and a LATER.TXT of its own stands in its place.
    makeFile("c/WORK/TREE1/SUB/RO.TXT", "ro");
    makeReadOnly("c/WORK/TREE1/SUB/RO.TXT");
    makeFile("c/WORK/TREE1/LATER.TXT", "later");
    makeFile("OUTSIDE/SUB/KEEP.TXT", "keep");
    makeFile("OUTSIDE/LATER.TXT", "outside later");
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\OTHER");
    tag(LEFT_PANEL, "TREE1");

    auto boxes = runActing(eraseEntries, [&](size_t index, const SeenBox&) {
        if (index != 0) return;
        renameHost("c/WORK/TREE1", "c/WORK/MOVED");
        makeLink("c/WORK/TREE1", root() + "/OUTSIDE");
    });
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].first, "delete RO.TXT error = SYS0005");
    EXPECT_EQ(boxes[1].first, "remove SUB error = SYS0005");
    EXPECT_TRUE(startsWith(boxes[2].first, "remove TREE1 error = SYS")) << boxes[2].first;
    EXPECT_EQ(readFile("OUTSIDE/SUB/KEEP.TXT"), "keep");
    EXPECT_EQ(readFile("OUTSIDE/LATER.TXT"), "outside later");
    expectOutsideIntact();
    EXPECT_FALSE(exists("c/WORK/MOVED/LATER.TXT"));  // erased in the real folder, whenever it came
    EXPECT_EQ(readFile("c/WORK/MOVED/SUB/RO.TXT"), "ro");
    EXPECT_TRUE(exists("c/WORK/TREE1"));  // the link, not a directory: its removal is refused
}

TEST_F(EraseSafetyTest, LinksToFilesGoAsLinksAtTheTopAndInside) {
    makeReadOnly("OUTSIDE/PRECIOUS.TXT");
    makeFile("c/WORK/TREE/T.TXT", "t");
    makeLink("c/WORK/TREE/FLINK.TXT", root() + "/OUTSIDE/PRECIOUS.TXT");
    makeDir("c/WORK/TREE/SUB");
    makeLink("c/WORK/TREE/SUB/DEAD.TXT", root() + "/OUTSIDE/NOTHING.TXT");
    makeLink("c/WORK/TOP.TXT", root() + "/OUTSIDE/DEEP/MORE.TXT");
    makeFile("c/WORK/STAYS.TXT", "stays");
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\OTHER");
    tag(LEFT_PANEL, "TREE");
    tag(LEFT_PANEL, "top.txt");
    EXPECT_TRUE(run(eraseEntries).empty());
    EXPECT_FALSE(exists("c/WORK/TREE"));
    EXPECT_FALSE(exists("c/WORK/TOP.TXT"));
    expectOutsideIntact();
    EXPECT_EQ(readFile("c/WORK/STAYS.TXT"), "stays");
    EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "stays.txt"}));
}

TEST_F(EraseSafetyTest, HostNamesBeginningWithAFullStopAreErasedInsideTheTreeOnly) {
    makeFile("c/WORK/TREE/.git/config", "c");
    makeFile("c/WORK/TREE/.git/objects/.keep", "k");
    makeFile("c/WORK/TREE/.bashrc", "b");
    makeFile("c/WORK/.keep", "outside the tree");
    makeFile("c/WORK/.git/config", "outside the tree");
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\OTHER");
    tag(LEFT_PANEL, "TREE");
    EXPECT_TRUE(run(eraseEntries).empty());
    EXPECT_FALSE(exists("c/WORK/TREE"));
    EXPECT_EQ(readFile("c/WORK/.keep"), "outside the tree");
    EXPECT_EQ(readFile("c/WORK/.git/config"), "outside the tree");
}

TEST_F(EraseSafetyTest, AfterAFailedChangeOfDirectoryNothingIsDeletedOneLevelUp) {
    // Files of the same names one level up from where each deletion belongs:
    // a walk that lost track of its directory would take them.
    makeFile("c/WORK/TREE/ONLY/IN.TXT", "in");
    makeFile("c/WORK/TREE/X.TXT", "x");
    makeFile("c/WORK/X.TXT", "decoy x");
    makeFile("c/WORK/IN.TXT", "decoy in");
    makeFile("c/WORK/A.TXT", "a");
    makeFile("c/A.TXT", "decoy a");
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\OTHER");
    tag(LEFT_PANEL, "TREE");
    tag(LEFT_PANEL, "a.txt");
    tb::injectFault("DosChDir", 2, ERROR_ACCESS_DENIED);  // into TREE, then into ONLY
    auto boxes = run(eraseEntries);
    EXPECT_EQ(firstLines(boxes), (Names{"invalid subdirectory = SYS0005", "remove TREE error = SYS0005"}));
    EXPECT_EQ(readFile("c/WORK/TREE/ONLY/IN.TXT"), "in");
    EXPECT_EQ(readFile("c/WORK/X.TXT"), "decoy x");
    EXPECT_EQ(readFile("c/WORK/IN.TXT"), "decoy in");
    EXPECT_EQ(readFile("c/A.TXT"), "decoy a");
    EXPECT_FALSE(exists("c/WORK/A.TXT"));
    EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
}

// ---------------------------------------------------------------------------
// Copy and Move

class TransferSafetyTest : public SafetyTest {
protected:
    void SetUp() override {
        SafetyTest::SetUp();
        makeTransferFolders();
    }

    void expectSourcesIntact() {
        EXPECT_EQ(readFile("c/SRC/A.TXT"), "alpha");
        EXPECT_EQ(readFile("c/SRC/B.TXT"), "bravo");
        EXPECT_EQ(readFile("c/SRC/C.TXT"), "charlie");
        EXPECT_EQ(readFile("c/SRC/TREE/INNER/D.TXT"), "delta");
    }
};

TEST_F(TransferSafetyTest, ADirectoryIsNeverCopiedOrMovedIntoItself) {
    struct Case {
        void (*command)();
        const char* word;
        const char* otherPath;
        const char* inside;  // where a copy of TREE would have gone
    };
    makeLink("c/TOINNER", root() + "/c/SRC/TREE/INNER");
    for (const Case& c : {Case{copyEntries, "copy", "C:\\SRC\\TREE\\INNER", "c/SRC/TREE/INNER/TREE"},
                          Case{moveEntries, "move", "C:\\SRC\\TREE\\INNER", "c/SRC/TREE/INNER/TREE"},
                          Case{copyEntries, "copy", "C:\\SRC\\TREE", "c/SRC/TREE/TREE"},
                          Case{copyEntries, "copy", "C:\\TOINNER", "c/SRC/TREE/INNER/TREE"},
                          Case{moveEntries, "move", "C:\\TOINNER", "c/SRC/TREE/INNER/TREE"}}) {
        SCOPED_TRACE(std::string(c.word) + " into " + c.otherPath);
        showPanels("C:\\SRC", c.otherPath);
        tag(LEFT_PANEL, "TREE");
        auto boxes = run(c.command);
        EXPECT_EQ(firstLines(boxes), (Names{std::string(c.word) + " TREE error = SYS0005"}));
        expectSourcesIntact();
        EXPECT_FALSE(exists(c.inside));
        EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/SRC");
    }
}

TEST_F(TransferSafetyTest, TheSameFolderReachedAnotherWayLeavesEveryFileIntact) {
    makeLink("c/SAME", root() + "/c/SRC");
    configureDrives("C=" + driveC() + ";S=" + root() + "/c/SRC", driveC() + "/SRC");
    struct Case {
        void (*command)();
        const char* word;
        const char* otherPath;
        const char* error;
    };
    for (const Case& c : {Case{copyEntries, "copy", "C:\\SAME", "SYS0005"},
                          Case{moveEntries, "move", "C:\\SAME", "SYS0005"},
                          Case{copyEntries, "copy", "S:\\", "SYS0005"},
                          Case{moveEntries, "move", "S:\\", "SYS0017"}}) {
        SCOPED_TRACE(std::string(c.word) + " to " + c.otherPath);
        showPanels("C:\\SRC", c.otherPath);
        tag(LEFT_PANEL, "a.txt");
        tag(LEFT_PANEL, "TREE");
        auto boxes = run(c.command);
        EXPECT_EQ(firstLines(boxes), (Names{std::string(c.word) + " TREE error = " + c.error,
                                            std::string(c.word) + " a.txt error = " + c.error}));
        expectSourcesIntact();
        EXPECT_EQ(names(LEFT_PANEL), (Names{"..", "TREE", "a.txt", "b.txt", "c.txt"}));
    }
}

TEST_F(TransferSafetyTest, EntriesThatCannotGoKeepBothTheirSourceAndTheTargetInTheWay) {
    struct Case {
        void (*command)();
        const char* word;
        bool sourceStays;
    };
    for (const Case& c : {Case{copyEntries, "copy", true}, Case{moveEntries, "move", false}}) {
        SCOPED_TRACE(c.word);
        makeFile("c/DST/A.TXT", "old alpha");
        makeReadOnly("c/DST/A.TXT");
        makeFile("c/DST/B.TXT/KEEP.TXT", "keep");  // a directory where b.txt would go
        makeFile("c/DST/TREE", "a file where TREE would go");
        showPanels("C:\\SRC", "C:\\DST");
        for (const char* name : {"a.txt", "b.txt", "c.txt", "TREE"}) tag(LEFT_PANEL, name);
        auto boxes = run(c.command);
        std::string word = c.word;
        EXPECT_EQ(firstLines(boxes), (Names{word + " TREE error = SYS0005", word + " a.txt error = SYS0005",
                                            word + " b.txt error = SYS0005"}));
        EXPECT_EQ(readFile("c/DST/A.TXT"), "old alpha");
        EXPECT_EQ(readFile("c/DST/B.TXT/KEEP.TXT"), "keep");
        EXPECT_EQ(readFile("c/DST/TREE"), "a file where TREE would go");
        EXPECT_EQ(readFile("c/DST/C.TXT"), "charlie");
        EXPECT_EQ(readFile("c/SRC/A.TXT"), "alpha");
        EXPECT_EQ(readFile("c/SRC/B.TXT"), "bravo");
        EXPECT_EQ(readFile("c/SRC/TREE/INNER/D.TXT"), "delta");
        EXPECT_EQ(exists("c/SRC/C.TXT"), c.sourceStays);
        EXPECT_EQ(taggedMarks(LEFT_PANEL), 0u);
        EXPECT_EQ(taggedMarks(RIGHT_PANEL), 0u);
        std::filesystem::permissions(root() + "/c/DST/A.TXT", std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        removeHost("c/DST");
        makeDir("c/DST");
        if (!c.sourceStays) makeFile("c/SRC/C.TXT", "charlie");
    }
}

// ---------------------------------------------------------------------------
// The wait box comes up before anything is tested, also when nothing is done.

class NothingToDoTest : public SafetyTest {
protected:
    void SetUp() override {
        SafetyTest::SetUp();
        makeFile("c/WORK/A.TXT", "a");
        makeDir("c/OTHER");
        configureDrives("C=" + driveC(), driveC() + "/WORK");
        showPanels("C:\\WORK", "C:\\OTHER");
        putBarOn("..");
    }
};

TEST_F(NothingToDoTest, TheParentEntryUnderTheBarShowsAndRemovesTheWaitBoxAndReReadsBothPanels) {
    state.settings.confirmErase = 0;
    struct Case {
        const char* what;
        void (*command)();
        const char* firstLine;
        const char* secondLine;
    };
    for (const Case& c : {Case{"copy", copyEntries, "copying files from C:\\WORK", "to C:\\OTHER"},
                          Case{"move", moveEntries, "moving files from C:\\WORK", "to C:\\OTHER"},
                          Case{"erase", eraseEntries, "erasing files from", "C:\\WORK"}}) {
        SCOPED_TRACE(c.what);
        // New on disk since the panels were read: only a re-read shows them.
        makeFile(std::string("c/WORK/NEW") + c.what, "n");
        makeFile(std::string("c/OTHER/NEW") + c.what, "n");
        unsigned saves = tb::callCount("VioReadCellStr");
        unsigned restores = tb::callCount("VioWrtCellStr");
        EXPECT_TRUE(run(c.command).empty());
        EXPECT_EQ(tb::callCount("VioReadCellStr") - saves, 4u);  // the wait box's rows, and no other box
        EXPECT_EQ(tb::callCount("VioWrtCellStr") - restores, 4u);
        EXPECT_STREQ(state.waitLine1, c.firstLine);
        EXPECT_STREQ(state.waitLine2, c.secondLine);
        EXPECT_GE(indexOf(LEFT_PANEL, std::string("new") + c.what), 0);
        EXPECT_GE(indexOf(RIGHT_PANEL, std::string("new") + c.what), 0);
        EXPECT_EQ(tb::callCount("DosCopy") + tb::callCount("DosMove") + tb::callCount("DosDelete") +
                      tb::callCount("DosRmDir"),
                  0u);
        EXPECT_EQ(readFile("c/WORK/A.TXT"), "a");
        EXPECT_EQ(state.activeSide, LEFT_PANEL);
        EXPECT_EQ(state.cursorRow, 3);
        ASSERT_EQ(indexOf(LEFT_PANEL, ".."), 0);
    }
}

TEST_F(NothingToDoTest, SizeOnTheParentEntryShowsItsWaitBoxAndLeavesIt) {
    // With the restore failing, what the wait box showed stays on the screen.
    for (unsigned row = 1; row <= 4; ++row) tb::injectFault("VioWrtCellStr", row, ERROR_VIO_ROW);
    unsigned saves = tb::callCount("VioReadCellStr");
    EXPECT_TRUE(run(showSize).empty());
    EXPECT_EQ(tb::callCount("VioReadCellStr") - saves, 4u);
    EXPECT_EQ(trimmed(tb::cellsText(11, 20, 40)), "please wait");
    EXPECT_EQ(trimmed(tb::cellsText(12, 20, 40)), "counting bytes...");
}

// Every level of a walk holds open descriptors on the host (a level of the
// drive's current directory and the level's search), so under the usual soft
// limit of 1024 open files a tree some 500 levels deep would run out of them and
// end the program halfway through the erasing; the host layer raises the limit.
class DescriptorLimitTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved_), 0);
        rlimit usual = saved_;
        usual.rlim_cur = std::min<rlim_t>(1024, saved_.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &usual), 0);
    }
    void TearDown() override {
        setrlimit(RLIMIT_NOFILE, &saved_);
        CommandsTest::TearDown();
    }
    rlimit saved_{};
};

TEST_F(DescriptorLimitTest, ATreeDeeperThanTheOpenFileLimitIsErasedWithoutEndingTheProgram) {
    state.settings.confirmErase = 0;
    std::string path = "c/WORK/DEEP";
    for (unsigned level = 0; level < 700; ++level) path += "/D";
    makeFile(path + "/LAST.TXT", "last");
    makeDir("c/OTHER");
    configureDrives("C=" + driveC(), driveC() + "/WORK");
    showPanels("C:\\WORK", "C:\\OTHER");
    tag(LEFT_PANEL, "DEEP");
    auto boxes = run(eraseEntries);
    EXPECT_FALSE(tb::exitCode().has_value());
    EXPECT_TRUE(boxes.empty()) << boxes.back().first;
    EXPECT_FALSE(exists("c/WORK/DEEP"));
}

}  // namespace
