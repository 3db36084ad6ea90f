// Size, Find and Erase never end the program inside a tree: a folder whose
// search cannot be opened (refused, out of descriptors, any other error) is
// reported and passed by as a folder that cannot be entered is, and the rest
// of the command goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "tests/commands/commands_fixture.h"
#include "tests/support/as_user.h"

namespace {

using namespace commands_test;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// C:\WORK holds A.TXT and TREE; TREE holds T1.TXT and SUB, SUB only LOCKED,
// and LOCKED the file X.TXT: whatever the order of TREE, the walk meets T1.TXT
// and SUB, and in SUB nothing but LOCKED.
class WalkSearchFailureTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        makeTree();
        makeDir("c/OTHER");
    }
    void makeTree() {
        makeFile("c/WORK/A.TXT", "alpha");
        makeFile("c/WORK/TREE/T1.TXT", "t1");
        makeFile("c/WORK/TREE/SUB/LOCKED/X.TXT", "x");
    }

    // The panels of the command: C:\WORK for Size and Erase, the root of a
    // drive T: that is TREE for Find.
    void showPanelsFor(const std::string& command) {
        // The paths of the command before may be on a drive of another table.
        for (Panel& panel : state.panels) panel.path[0] = '\0';
        if (command == "Find") {
            configureDrives("C=" + driveC() + ";T=" + driveC() + "/WORK/TREE", driveC() + "/WORK/TREE");
            showPanels("T:\\", "T:\\");
        } else {
            configureDrives("C=" + driveC(), driveC() + "/WORK");
            showPanels("C:\\WORK", "C:\\OTHER");
        }
    }

    // Runs the command and checks what it showed and did; lockedMatches: Find
    // shows LOCKED's match before LOCKED's own walk is refused.
    void runAndCheck(const std::string& command, const std::string& refusal, bool lockedMatches = false) {
        if (command == "Size") {
            EXPECT_EQ(size(), expectedSize(refusal));
        } else if (command == "Find") {
            EXPECT_EQ(find(), expectedFind(refusal, lockedMatches));
        } else {
            EXPECT_EQ(erase(), expectedErase(refusal));
            expectErased();
        }
        expectGoesOn();
    }

    // Size of TREE and A.TXT: what it shows.
    Lines size() {
        tag(LEFT_PANEL, "a.txt");
        tag(LEFT_PANEL, "TREE");
        return firstLines(run(showSize));
    }
    Lines expectedSize(const std::string& refusal) {
        char total[80];
        std::snprintf(total, sizeof total, "total file space allocated = %.9llu",
                      static_cast<unsigned long long>(allocated("c/WORK/A.TXT") + allocated("c/WORK/TREE/T1.TXT")));
        return {refusal, total};
    }

    // Find of *.TXT, going on at every match.
    Lines find() { return firstLines(CommandsTest::find("*.TXT", std::vector<Answer>(10, Answer::press('y')))); }
    static Lines expectedFind(const std::string& refusal, bool lockedMatches) {
        if (lockedMatches) return {"\\T1.TXT", "\\SUB\\LOCKED\\X.TXT", refusal, "total number of file(s) found = 2"};
        return {"\\T1.TXT", refusal, "total number of file(s) found = 1"};
    }

    // Erase of TREE and A.TXT: A.TXT and T1.TXT go, LOCKED and what holds it stay.
    Lines erase() {
        state.settings.confirmErase = 0;
        tag(LEFT_PANEL, "a.txt");
        tag(LEFT_PANEL, "TREE");
        return firstLines(run(eraseEntries));
    }
    static Lines expectedErase(const std::string& refusal) {
        return {refusal, "remove SUB error = SYS0005", "remove TREE error = SYS0005"};
    }
    void expectErased() {
        EXPECT_FALSE(exists("c/WORK/A.TXT"));
        EXPECT_FALSE(exists("c/WORK/TREE/T1.TXT"));
        EXPECT_EQ(readFile("c/WORK/TREE/SUB/LOCKED/X.TXT"), "x");
    }

    void expectGoesOn() {
        EXPECT_FALSE(tb::exitCode().has_value());
        EXPECT_EQ(hostfsCurrentFolder(), state.panels[state.activeSide].path[0] == 'T'
                                             ? root() + "/c/WORK/TREE"
                                             : root() + "/c/WORK");
    }
};

struct FaultCase {
    const char* command;
    const char* operation;   // the refused call
    unsigned failingSearch;  // which of them: LOCKED's
    const char* text;        // the message, for the error number
};

TEST_F(WalkSearchFailureTest, AFolderWhoseSearchFailsIsReportedAndPassedBy) {
    // Size and Erase: TREE, SUB, LOCKED. Find: the root's (TREE's) matches
    // and walk, SUB's matches and walk, then LOCKED's matches or its walk;
    // and its directory text, which it reads at each level.
    const char* search = "error opening directory search = SYS%.4hu";
    const FaultCase cases[] = {{"Size", "DosFindFirst", 3, search},
                               {"Erase", "DosFindFirst", 3, search},
                               {"Find", "DosFindFirst", 5, search},
                               {"Find", "DosFindFirst", 6, search},
                               {"Find", "DosQCurDir", 3, "directory error = SYS%.4hu"}};
    for (USHORT error : {USHORT(ERROR_ACCESS_DENIED), USHORT(ERROR_TOO_MANY_OPEN_FILES), USHORT(ERROR_GEN_FAILURE)}) {
        for (const FaultCase& c : cases) {
            SCOPED_TRACE(std::string(c.command) + " " + c.operation + " " + std::to_string(c.failingSearch) +
                         " error " + std::to_string(error));
            tb::install();
            fs::remove_all(driveC() + "/WORK");
            makeTree();
            showPanelsFor(c.command);
            tb::injectFault(c.operation, c.failingSearch, error);
            char refusal[80];
            std::snprintf(refusal, sizeof refusal, c.text, error);
            runAndCheck(c.command, refusal, c.failingSearch == 6);
        }
    }
}

// The same with a real folder that the user may enter but not read: root's
// and of mode 0711 (the ordinary user's own of mode 0311 when the tests run as
// that user), in a tree of the user's own.
TEST_F(WalkSearchFailureTest, AFolderTheUserMayNotReadIsReportedAndPassedBy) {
    if (geteuid() == 0) {
        std::string unreachable = unreachableForUser(root().substr(0, root().rfind('/')));
        if (!unreachable.empty()) GTEST_SKIP() << "the ordinary user cannot reach the test's folder: " << unreachable;
        ASSERT_EQ(chmod(root().c_str(), 0711), 0);
        for (const auto& entry : fs::recursive_directory_iterator(driveC()))
            ASSERT_EQ(lchown(entry.path().c_str(), ORDINARY_USER, ORDINARY_GROUP), 0) << entry.path();
        ASSERT_EQ(lchown((driveC() + "/WORK/TREE/SUB/LOCKED").c_str(), 0, 0), 0);
        ASSERT_EQ(lchown((driveC() + "/WORK/TREE/SUB/LOCKED/X.TXT").c_str(), 0, 0), 0);
    }
    ASSERT_EQ(chmod((driveC() + "/WORK/TREE/SUB/LOCKED").c_str(), geteuid() == 0 ? 0711 : 0311), 0);
    const std::string refusal = "error opening directory search = SYS0005";
    for (const char* command : {"Size", "Find", "Erase"}) {
        SCOPED_TRACE(command);
        tb::install();
        ActingAsUser user;
        showPanelsFor(command);
        runAndCheck(command, refusal);
    }
}

}  // namespace
