// Short names while host entries come, go and are renamed between searches:
// every name handed out keeps reaching the host file it first meant, or fails
// with 2 (gone) or 5 (could mean two entries); a listing never shows one name twice.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "platform/host/hostfs.h"
#include "tests/hostfs_listing.h"
#include "tests/review_hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

class NameSafety : public KorvanelTest {
protected:
    // Host files are told apart by their sizes, which renames keep.
    void makeSized(const std::string& name, size_t size) { makeFile("c/" + name, std::string(size, 'x')); }
    void rename(const std::string& from, const std::string& to) {
        fs::rename(driveC() + "/" + from, driveC() + "/" + to);
    }

    // Searches the folder and checks every name ever handed out: the listing
    // holds each name once, and each name reaches the size it first stood for,
    // or fails with 2 or 5.
    void checkEveryName() {
        std::set<std::string> listed;
        for (const ListedName& entry : searchAll("*.*", 0x37)) {
            EXPECT_TRUE(listed.insert(entry.name).second) << entry.name << " listed twice";
            auto known = firstMeaning_.emplace(entry.name, entry.size);
            EXPECT_EQ(known.first->second, entry.size) << entry.name << " now lists another file";
        }
        for (const auto& [name, size] : firstMeaning_) {
            USHORT rc = 0;
            uint64_t reached = sizeByInfo(name.c_str(), &rc);
            if (rc == NO_ERROR) {
                EXPECT_EQ(reached, size) << name << " reaches another file";
            } else {
                EXPECT_TRUE(rc == ERROR_FILE_NOT_FOUND || rc == ERROR_ACCESS_DENIED) << name << ": " << rc;
            }
        }
    }
    std::map<std::string, uint64_t> firstMeaning_;
};

TEST_F(NameSafety, EveryNameKeepsItsFileWhileHostEntriesComeGoAndAreRenamed) {
    makeSized("My Documents", 1);
    makeSized("Readme.txt", 2);
    makeSized("notes file", 3);
    makeSized("Report 2024.txt", 4);
    makeSized("IMG_0001.jpeg", 5);
    checkEveryName();
    ASSERT_EQ(sizeByInfo("MYDOCU~1"), 1u);
    ASSERT_EQ(sizeByInfo("NOTESF~1"), 3u);

    // A case variant, an entry renamed to another entry's alias, a name that
    // becomes a valid short name, a gone entry's alias made as a host name.
    makeSized("readme.txt", 6);
    rename("notes file", "MYDOCU~1");
    makeSized("My Documents 2", 7);
    rename("Report 2024.txt", "report.txt");
    makeSized("NOTESF~1", 8);
    rename("IMG_0001.jpeg", "img_00~1.jpe");
    checkEveryName();
    EXPECT_EQ(sizeByInfo("MYDOCU~1"), 1u);
    EXPECT_EQ(sizeByInfo("REPORT.TXT"), 4u);
    USHORT rc = 0;
    sizeByInfo("NOTESF~1", &rc);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);

    // The entries behind the names go, and new ones take their host names in other cases.
    fs::remove(driveC() + "/Readme.txt");
    rename("readme.txt", "README.TXT");
    fs::remove(driveC() + "/My Documents");
    makeSized("my documents", 9);
    rename("MYDOCU~1", "mydocu~1");
    checkEveryName();

    // Deleting by every name ever handed out removes only the file that name meant.
    for (const auto& [name, size] : firstMeaning_) {
        SCOPED_TRACE(name);
        std::map<uint64_t, bool> before;
        for (const auto& entry : fs::directory_iterator(driveC())) before[fs::file_size(entry.path())] = true;
        USHORT result = DosDelete(name.c_str(), 0);
        std::map<uint64_t, bool> after;
        for (const auto& entry : fs::directory_iterator(driveC())) after[fs::file_size(entry.path())] = true;
        if (result == NO_ERROR) {
            before.erase(size);
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(result == ERROR_FILE_NOT_FOUND || result == ERROR_ACCESS_DENIED) << result;
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(NameSafety, ANameChangedOnTheHostAtOnceIsNeverReachedByTheOldName) {
    makeSized("a.txt", 1);
    makeSized("b.txt", 2);
    checkEveryName();
    // Gone and made again in another case, within the same instant, without a search between.
    fs::remove(driveC() + "/a.txt");
    makeSized("A.TXT", 3);
    rename("b.txt", "old-b");
    makeSized("B.txt", 4);
    for (const char* name : {"A.TXT", "a.txt", "B.TXT"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DosDelete(name, 0), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(sortedHostNames(driveC()), (std::vector<std::string>{"A.TXT", "B.txt", "old-b"}));
    checkEveryName();
}

TEST_F(NameSafety, ANameThatCouldMeanTwoEntriesIsRefusedByEveryCall) {
    makeSized("Readme.txt", 1);
    makeSized("readme.txt", 2);
    makeDir("c/Docs");
    makeDir("c/docs");
    makeDir("c/target");
    const std::pair<const char*, std::function<USHORT()>> calls[] = {
        {"DosDelete", [] { return DosDelete("README.TXT", 0); }},
        {"DosQPathInfo", [] {
             USHORT rc = 0;
             sizeByInfo("readme.txt", &rc);
             return rc;
         }},
        {"DosCopy", [] { return DosCopy("README.TXT", "TARGET\\README.TXT", DCPY_EXISTING, 0); }},
        {"DosCopy onto", [] { return DosCopy("TARGET", "DOCS", DCPY_EXISTING, 0); }},
        {"DosMove", [] { return DosMove("Readme.txt", "TARGET\\R.TXT", 0); }},
        {"DosMove onto", [] { return DosMove("TARGET", "docs", 0); }},
        {"DosChDir", [] { return DosChDir("DOCS", 0); }},
        {"DosChDir on the way", [] { return DosChDir("DOCS\\..", 0); }},
        {"DosRmDir", [] { return DosRmDir("DOCS", 0); }},
        {"DosMkDir", [] { return DosMkDir("DOCS", 0); }},
    };
    auto before = review::treeSnapshot(driveC());
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        EXPECT_EQ(call(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(review::treeSnapshot(driveC()), before);
        EXPECT_EQ(currentDirectory(), "");
    }
}

// An entry made again under a name that this run has seen go is reached by that name again.
TEST_F(NameSafety, AnEntryMadeAgainIsReachedByTheNameItWasMadeWith) {
    makeDir("c/sub");
    makeSized("a.txt", 1);
    ASSERT_EQ(DosMkDir("NEW", 0), NO_ERROR);
    ASSERT_EQ(DosRmDir("NEW", 0), NO_ERROR);
    ASSERT_EQ(DosMkDir("NEW", 0), NO_ERROR);
    EXPECT_EQ(DosChDir("NEW", 0), NO_ERROR);
    ASSERT_EQ(DosChDir("\\", 0), NO_ERROR);
    ASSERT_EQ(DosMove("A.TXT", "SUB\\A.TXT", 0), NO_ERROR);
    ASSERT_EQ(DosMove("SUB\\A.TXT", "A.TXT", 0), NO_ERROR);
    EXPECT_EQ(sizeByInfo("A.TXT"), 1u);
    std::vector<std::string> names = searchNames("*.*");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "NEW", "SUB"}));
}

}  // namespace
