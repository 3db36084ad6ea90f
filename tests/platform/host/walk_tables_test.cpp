// The name tables of folders that only tree walks read are dropped once the
// walk has left them; every table whose names anything else may hold is kept,
// so that such a name keeps meaning its entry.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/short_names.h"
#include "tests/support/fixture.h"

namespace {

class WalkTablesTest : public KorvanelTest {
protected:
    // Opens a search of the current folder; returns its handle.
    HDIR open(ULONG flags, const char* pattern = "*.*") {
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF found{};
        USHORT count = 1;
        EXPECT_EQ(DosFindFirst(pattern, &handle, 0x37, &found, sizeof found, &count, flags),
                  NO_ERROR);
        return handle;
    }
    // A whole search of the current folder, read to its end as a listing
    // reads it; returns the names it delivered.
    std::vector<std::string> list(ULONG flags, const char* pattern = "*.*") {
        std::vector<std::string> names;
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF found{};
        USHORT count = 1;
        USHORT result = DosFindFirst(pattern, &handle, 0x37, &found, sizeof found, &count, flags);
        if (result == ERROR_NO_MORE_FILES) return names;
        EXPECT_EQ(result, NO_ERROR);
        do names.push_back(found.achName);
        while (DosFindNext(handle, &found, sizeof found, &count) == NO_ERROR);
        EXPECT_EQ(DosFindClose(handle), NO_ERROR);
        return names;
    }
    void enter(const char* name) { ASSERT_EQ(DosChDir(name, 0), NO_ERROR); }
    uint32_t sizeOf(const char* name) {
        FILESTATUS status{};
        EXPECT_EQ(DosQPathInfo(name, FIL_STANDARD, reinterpret_cast<BYTE*>(&status), sizeof status, 0),
                  NO_ERROR)
            << name;
        return uint32_t(status.cbFile);
    }
    std::string currentDirectory() {
        char directory[256];
        USHORT length = sizeof directory;
        EXPECT_EQ(DosQCurDir(0, directory, &length), NO_ERROR);
        return directory;
    }
    // The walk of Size or Erase over c/TOP: a walk's search in each folder,
    // each kept open while the walk is below it; with a pattern, also the
    // name search of Find in each folder, an ordinary search.
    void walkTop(const char* pattern = nullptr) {
        enter("TOP");
        HDIR top = open(FIND_WALK);
        for (const char* sub : {"A", "B"}) {
            enter(sub);
            if (pattern) matches.push_back(list(0, pattern));
            list(FIND_WALK);
            enter("..");
        }
        EXPECT_EQ(DosFindClose(top), NO_ERROR);
        enter("..");
    }
    std::vector<std::vector<std::string>> matches;
    void makeTree() {
        for (const char* sub : {"A", "B"})
            for (int i = 0; i < 3; ++i) makeFile(std::string("c/TOP/") + sub + "/F" + std::to_string(i), "f");
    }
};

TEST_F(WalkTablesTest, AWalkLeavesNoTableOfTheFoldersItOnlyWalked) {
    makeTree();
    list(0);  // the panel's listing of the root: kept
    walkTop();
    list(0);
    EXPECT_EQ(hostfs::folderTableCount(), 1u);
}

TEST_F(WalkTablesTest, AFolderListedOutsideAWalkKeepsItsAliasesAfterAWalkThroughIt) {
    makeTree();
    makeFile("c/TOP/A/Long name b.txt", "bbbbbbb");
    enter("TOP\\A");
    list(0);  // a panel shows TOP\A: LONGNA~1.TXT is the b file
    enter("\\");
    walkTop();
    list(0);
    // A name that sorts first would take ~1 in a fresh table.
    makeFile("c/TOP/A/Long name a.txt", "aaa");
    EXPECT_EQ(sizeOf("TOP\\A\\LONGNA~1.TXT"), 7u);
    EXPECT_EQ(sizeOf("TOP\\A\\LONGNA~2.TXT"), 3u);
}

TEST_F(WalkTablesTest, AWalkKeepsTheTablesOfTheFoldersItIsInWhileItRuns) {
    makeFile("c/TOP/Report b.txt", "bbbbbbb");
    makeFile("c/TOP/Long sub b/F", "f");
    makeFile("c/TOP/A/F", "f");
    enter("TOP");
    HDIR top = open(FIND_WALK);
    enter("LONGSU~1");
    HDIR inner = open(FIND_WALK);
    // Others come meanwhile, whose names sort first.
    makeFile("c/TOP/Report a.txt", "aaa");
    makeDir("c/TOP/Long sub a");
    // A sibling walked and left, its search closed: the tables are looked at.
    enter("\\TOP\\A");
    list(FIND_WALK);
    enter("\\TOP\\LONGSU~1");
    EXPECT_EQ(currentDirectory(), "TOP\\LONGSU~1");
    EXPECT_EQ(DosFindClose(inner), NO_ERROR);
    list(FIND_WALK);  // the walk is still in LONGSU~1: its table stays
    enter("..");
    EXPECT_EQ(sizeOf("REPORT~1.TXT"), 7u);
    EXPECT_EQ(sizeOf("LONGSU~1\\F"), 1u);
    EXPECT_EQ(DosFindClose(top), NO_ERROR);
}

TEST_F(WalkTablesTest, ALookupOutsideAWalkKeepsTheTable) {
    makeTree();
    makeFile("c/TOP/A/Long name b.txt", "bbbbbbb");
    list(0);
    enter("TOP\\A");
    list(FIND_WALK);  // read by a walk, which has ended...
    EXPECT_EQ(sizeOf("LONGNA~1.TXT"), 7u);  // ...and a name found outside one is held
    enter("\\");
    list(0);
    makeFile("c/TOP/A/Long name a.txt", "aaa");
    EXPECT_EQ(sizeOf("TOP\\A\\LONGNA~1.TXT"), 7u);
}

TEST_F(WalkTablesTest, ASearchOpenedAgainKeepsItsTableAfterTheWalkLeavesTheFolder) {
    makeTree();
    list(0);
    enter("TOP\\A");
    list(FIND_WALK);  // released, but still the current directory
    HDIR again = open(FIND_WALK);
    enter("..");
    list(FIND_WALK);  // the tables are looked at: A's is open
    std::vector<std::string> names;
    FILEFINDBUF found{};
    USHORT count = 1;
    while (DosFindNext(again, &found, sizeof found, &count) == NO_ERROR) names.push_back(found.achName);
    EXPECT_EQ(DosFindClose(again), NO_ERROR);
    std::sort(names.begin(), names.end());  // host order
    EXPECT_EQ(names, (std::vector<std::string>{"..", "F0", "F1", "F2"}));
}

TEST_F(WalkTablesTest, AFolderWhereFindShowedAMatchKeepsItsTable) {
    makeTree();
    makeFile("c/TOP/B/Long name b.txt", "bbbbbbb");
    list(0);
    walkTop("LONGNA~1.TXT");
    list(0);
    EXPECT_EQ(matches, (std::vector<std::vector<std::string>>{{}, {"LONGNA~1.TXT"}}));
    // The root and B, whose match was shown; not TOP or A.
    EXPECT_EQ(hostfs::folderTableCount(), 2u);
    makeFile("c/TOP/B/Long name a.txt", "aaa");
    EXPECT_EQ(sizeOf("TOP\\B\\LONGNA~1.TXT"), 7u);
}

}  // namespace
