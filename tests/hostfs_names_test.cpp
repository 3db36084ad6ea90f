// Short names and aliases of host entries.
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/host/hostfs.h"
#include "tests/hostfs_listing.h"
#include "tests/support/fixture.h"

namespace {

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

}  // namespace
