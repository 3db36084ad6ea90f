// Short names and aliases of host entries.
//
// Short names while host entries come, go and are renamed between searches:
// every name handed out keeps reaching the host file it first meant, or fails
// with 2 (gone) or 5 (could mean two entries); a listing never shows one name twice.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "platform/host/hostfs.h"
#include "platform/host/short_names.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

class HostNames : public KorvanelTest {
protected:
    // A file whose size tells it apart from every other.
    void makeSized(const std::string& name, size_t size) {
        makeFile("c/" + name, std::string(size, 'x'));
    }
    std::vector<std::string> sortedListing() {
        auto names = searchNames("*.*");
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(HostNames, EachHostNameGetsItsShortNameAndEachShortNameMeansItsOwnFile) {
    struct Case {
        const char* host;
        const char* shortName;
    };
    const Case cases[] = {
        {"readme.txt", "README.TXT"},   {"Makefile", "MAKEFILE"},
        {"My Documents", "MYDOCU~1"},   {".bashrc", "BASHRC~1"},
        {"notes.markdown", "NOTES~1.MAR"}, {"a b.c d", "AB~1.CD"},
        {"x.tar.gz", "XTAR~1.GZ"},      {"LONGFILENAME", "LONGFI~1"},
        {"...", "~1"},
    };
    size_t size = 1;
    for (const Case& c : cases) makeSized(c.host, size++);
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.shortName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortedListing(), expected);

    size = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(sizeByInfo(c.shortName), size);
        std::string lower = c.shortName;
        for (char& ch : lower) ch = char(std::tolower(ch));
        EXPECT_EQ(sizeByInfo(lower.c_str()), size);
        ++size;
    }
}

TEST_F(HostNames, NumbersGoByHostNameOrderAndShortenTheStem) {
    for (int i = 10; i >= 1; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_0000%02d", i);
        makeSized(name, size_t(i));
    }
    EXPECT_EQ(sortedListing(),
              (std::vector<std::string>{"IMG_00~1", "IMG_00~2", "IMG_00~3", "IMG_00~4", "IMG_00~5",
                                        "IMG_00~6", "IMG_00~7", "IMG_00~8", "IMG_00~9", "IMG_0~10"}));
    EXPECT_EQ(sizeByInfo("IMG_00~1"), 1u);
    EXPECT_EQ(sizeByInfo("IMG_00~9"), 9u);
    EXPECT_EQ(sizeByInfo("IMG_0~10"), 10u);
}

TEST_F(HostNames, NamesDifferingOnlyInCaseGetAliasesAndTheSharedNameIsRefused) {
    makeSized("README.TXT", 1);
    makeSized("readme.txt", 2);
    EXPECT_EQ(sortedListing(), (std::vector<std::string>{"README~1.TXT", "README~2.TXT"}));
    EXPECT_EQ(sizeByInfo("README~1.TXT"), 1u);
    EXPECT_EQ(sizeByInfo("readme~2.txt"), 2u);
    for (const char* shared : {"README.TXT", "readme.txt", "ReadMe.Txt"}) {
        USHORT rc = 0;
        sizeByInfo(shared, &rc);
        EXPECT_EQ(rc, ERROR_ACCESS_DENIED) << shared;
    }
    // Once one of the two is gone the shared name means the other alone; made
    // again, the gone one is its own alias again and the name is shared again.
    std::filesystem::remove(root() + "/c/readme.txt");
    EXPECT_EQ(sortedListing(), (std::vector<std::string>{"README~1.TXT"}));
    EXPECT_EQ(sizeByInfo("readme.txt"), 1u);
    makeSized("readme.txt", 3);
    EXPECT_EQ(sortedListing(), (std::vector<std::string>{"README~1.TXT", "README~2.TXT"}));
    EXPECT_EQ(sizeByInfo("README~2.TXT"), 3u);
    USHORT rc = 0;
    sizeByInfo("ReadMe.Txt", &rc);
    EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
}

// Many names in one folder, half of them case twins: every name keeps its
// own file however the folder's index grows, and every shared name is refused.
TEST_F(HostNames, InALargeFolderEveryNameReachesItsOwnFile) {
    constexpr size_t PAIRS = 1500;
    char name[16];
    for (size_t i = 0; i < PAIRS; ++i) {
        std::snprintf(name, sizeof name, "single%zu", i);
        makeSized(name, 2 * i + 2);
    }
    // Read once before the rest come, so that the folder's index grows later.
    std::vector<std::string> before = sortedListing();
    EXPECT_EQ(before.size(), PAIRS);
    for (size_t i = 0; i < PAIRS; ++i) {
        std::snprintf(name, sizeof name, "f%04zu.txt", i);
        makeSized(name, 2 * i + 1);
        if (i % 2 == 0) {
            std::snprintf(name, sizeof name, "F%04zu.TXT", i);
            makeSized(name, 2 * i + 2 + 2 * PAIRS);
        }
    }
    std::vector<std::string> after = sortedListing();
    EXPECT_EQ(after.size(), PAIRS * 2 + PAIRS / 2);
    // The names given before the folder grew are still there, not given anew.
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
    for (size_t i = 0; i < PAIRS; ++i) {
        SCOPED_TRACE(i);
        std::snprintf(name, sizeof name, "SINGLE%zu", i);
        EXPECT_EQ(sizeByInfo(name), 2 * i + 2);
        std::snprintf(name, sizeof name, "f%04zu.txt", i);
        USHORT rc = 0;
        uint64_t size = sizeByInfo(name, &rc);
        if (i % 2 == 0) {
            EXPECT_EQ(rc, ERROR_ACCESS_DENIED);
        } else {
            EXPECT_EQ(size, 2 * i + 1);
        }
    }
    EXPECT_EQ(sortedListing(), after);
}

// An alias whose hash starts where its host name's does stands in the same
// run of the name index as the host name: looked up by either name, the entry
// is found once, not taken for two entries.
TEST_F(HostNames, AnEntryWhoseAliasHashesLikeItsHostNameIsFoundOnceByEither) {
    const std::string alias = "LONGFI~1";
    // The same start in the index of one entry, and in any other of up to 4,096 slots.
    const uint32_t aliasHash = hostfs::foldedHash(alias);
    auto sameStart = [&](uint32_t hash) {
        for (size_t slots = 16; slots <= 4096; ++slots) {
            if (hostfs::indexStart(hash, slots) != hostfs::indexStart(aliasHash, slots)) return false;
        }
        return true;
    };
    std::string host;
    char candidate[32];
    for (unsigned n = 0; host.empty() && n < 20'000'000; ++n) {
        int length = std::snprintf(candidate, sizeof candidate, "Long file name %u", n);
        uint32_t hash = hostfs::foldedHash(std::string_view(candidate, size_t(length)));
        // The top twenty bits the same first: a quick test that most names fail.
        if (((hash ^ aliasHash) >> 12) == 0 && sameStart(hash)) host = candidate;
    }
    ASSERT_FALSE(host.empty());
    makeSized(host, 3);
    EXPECT_EQ(sortedListing(), (std::vector<std::string>{alias}));
    std::string otherCase = host;
    for (char& c : otherCase) c = char(std::toupper(c));
    for (const std::string& name : {alias, host, otherCase}) {
        SCOPED_TRACE(name);
        USHORT rc = 0;
        EXPECT_EQ(sizeByInfo(name.c_str(), &rc), 3u);
        EXPECT_EQ(rc, NO_ERROR);
    }
}

TEST_F(HostNames, AnAliasNeverTakesAnotherEntrysOwnName) {
    makeSized("MYDOCU~1", 1);
    makeSized("My Documents", 2);
    EXPECT_EQ(sortedListing(), (std::vector<std::string>{"MYDOCU~1", "MYDOCU~2"}));
    EXPECT_EQ(sizeByInfo("MYDOCU~1"), 1u);
    EXPECT_EQ(sizeByInfo("MYDOCU~2"), 2u);
}

TEST_F(HostNames, AliasesKeepTheirEntriesWhileNamesComeAndGo) {
    makeSized("My Documents", 1);
    makeSized("notes.markdown", 2);
    sortedListing();
    // Newcomers sort before the old names but get the next free numbers.
    makeSized("My Documentary", 3);
    makeSized("notes.mar", 4);  // its own short name, NOTES.MAR
    makeSized("notes.aardvark", 5);
    EXPECT_EQ(sortedListing(), (std::vector<std::string>{"MYDOCU~1", "MYDOCU~2", "NOTES.MAR",
                                                         "NOTES~1.MAR", "NOTES~2.AAR"}));
    EXPECT_EQ(sizeByInfo("MYDOCU~1"), 1u);
    EXPECT_EQ(sizeByInfo("MYDOCU~2"), 3u);
    EXPECT_EQ(sizeByInfo("NOTES~1.MAR"), 2u);
    EXPECT_EQ(sizeByInfo("NOTES.MAR"), 4u);
    EXPECT_EQ(sizeByInfo("NOTES~2.AAR"), 5u);
    // Acting on an alias acts on its own entry only.
    EXPECT_EQ(DosDelete("notes~1.mar", 0), NO_ERROR);
    EXPECT_FALSE(exists("c/notes.markdown"));
    EXPECT_TRUE(exists("c/notes.mar"));
    EXPECT_TRUE(exists("c/notes.aardvark"));
    USHORT deleted = 0;
    sizeByInfo("NOTES~1.MAR", &deleted);
    EXPECT_EQ(deleted, ERROR_FILE_NOT_FOUND);
    // The same host name made again gets its name back.
    makeSized("notes.markdown", 7);
    EXPECT_EQ(sortedListing(), (std::vector<std::string>{"MYDOCU~1", "MYDOCU~2", "NOTES.MAR",
                                                         "NOTES~1.MAR", "NOTES~2.AAR"}));
    EXPECT_EQ(sizeByInfo("NOTES~1.MAR"), 7u);

    // A gone entry's alias fails until its host name is made again; no other
    // entry ever takes it.
    std::filesystem::remove(root() + "/c/My Documents");
    sortedListing();
    USHORT rc = 0;
    sizeByInfo("MYDOCU~1", &rc);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    makeSized("My Documentation", 8);
    EXPECT_EQ(sortedListing(), (std::vector<std::string>{"MYDOCU~2", "MYDOCU~3", "NOTES.MAR",
                                                         "NOTES~1.MAR", "NOTES~2.AAR"}));
    sizeByInfo("MYDOCU~1", &rc);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sizeByInfo("MYDOCU~3"), 8u);
    makeSized("My Documents", 6);
    EXPECT_EQ(sizeByInfo("MYDOCU~1"), 6u);
}

TEST_F(HostNames, ANameMadeWithoutASearchIsFoundByItsShortName) {
    sortedListing();
    makeSized("Brand New File", 7);
    // No search in between: the lookup itself must see the folder has changed.
    EXPECT_EQ(sizeByInfo("BRANDN~1"), 7u);
}

TEST_F(HostNames, NoShortNameBeginsWithAFullStop) {
    makeDir("c/sub");
    for (const char* name : {".bashrc", ".x", "..y", ".config.d", "...."}) makeSized("sub/" + std::string(name), 1);
    ASSERT_EQ(DosChDir("SUB", 0), NO_ERROR);
    auto names = searchNames("*.*");
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
    for (size_t i = 2; i < names.size(); ++i) EXPECT_NE(names[i][0], '.') << names[i];
}

TEST_F(HostNames, HostNameForTranslatesShortNamesButNotHostNames) {
    makeSized("My Documents", 1);
    makeSized("readme.txt", 2);
    makeSized("MAKEFILE~1", 3);
    std::string host;
    EXPECT_TRUE(hostfsHostNameFor("MYDOCU~1", host));
    EXPECT_EQ(host, "My Documents");
    EXPECT_TRUE(hostfsHostNameFor("mydocu~1", host));
    EXPECT_EQ(host, "My Documents");
    EXPECT_TRUE(hostfsHostNameFor("README.TXT", host));
    EXPECT_EQ(host, "readme.txt");
    EXPECT_FALSE(hostfsHostNameFor("readme.txt", host));  // already the host name
    EXPECT_FALSE(hostfsHostNameFor("nothing", host));
    EXPECT_TRUE(hostfsHasHostEntry("My Documents"));
    EXPECT_FALSE(hostfsHasHostEntry("my documents"));
}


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
    auto before = treeSnapshot(driveC());
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        EXPECT_EQ(call(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(treeSnapshot(driveC()), before);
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
