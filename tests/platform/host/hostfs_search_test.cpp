// Directory searches: order, patterns, the attribute mask, the records they
// fill, and many searches open at once.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/host/hostfs.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs real searches through DosFindFirst, DosFindNext and DosFindClose against files made in a
// host folder that stands in for drive C, and checks which entries arrive, in what order and with
// what record contents. Most tests build their files first, then search through the helpers
// searchNames and searchAll. Tests that need raw record fields, handles or several open searches
// make the calls themselves and must close each handle they get. Relative patterns depend on the
// current directory, so DosChDir comes before a search inside a subfolder.
class HostSearch : public KorvanelTest {
protected:
    // Used wherever a test fixes the set of names but not their order, as only the place of the
    // dot entries is promised. The list is taken by value, so the caller's own list keeps its
    // order.
    std::vector<std::string> sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(HostSearch, DotEntriesComeFirstExceptInADriveRoot) {
    makeFile("c/top.txt");
    makeFile("c/sub/inner.txt");
    makeDir("c/sub/deeper");
    EXPECT_EQ(sorted(searchNames("*.*")), (std::vector<std::string>{"SUB", "TOP.TXT"}));
    ASSERT_EQ(DosChDir("SUB", 0), NO_ERROR);
    // Left unsorted on purpose: the first two places are checked as delivered, and only the
    // remaining two are sorted before comparing.
    auto names = searchNames("*.*");
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
    EXPECT_EQ(sorted({names[2], names[3]}), (std::vector<std::string>{"DEEPER", "INNER.TXT"}));
    auto listed = searchAll("*.*", 0x37);
    EXPECT_EQ(listed[0].attributes, FILE_DIRECTORY);
    EXPECT_EQ(listed[1].attributes, FILE_DIRECTORY);
    // Without the directory bit neither dot entry is delivered.
    EXPECT_EQ(searchNames("*.*", 0), (std::vector<std::string>{"INNER.TXT"}));
}

TEST_F(HostSearch, WildcardsMatchShortNamesWithCaseIgnored) {
    for (const char* name : {"readme.txt", "Makefile", "notes.markdown", "a.c", "ab.c", "abc.h", "My Documents"}) {
        makeFile("c/" + std::string(name));
    }
    struct Case {
        const char* pattern;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"*.*", {"A.C", "AB.C", "ABC.H", "MAKEFILE", "MYDOCU~1", "NOTES~1.MAR", "README.TXT"}},
        {"*", {"A.C", "AB.C", "ABC.H", "MAKEFILE", "MYDOCU~1", "NOTES~1.MAR", "README.TXT"}},
        {"*.c", {"A.C", "AB.C"}},
        {"?.C", {"A.C"}},
        {"??.*", {"AB.C"}},
        {"a*", {"A.C", "AB.C", "ABC.H"}},
        {"MAKEFILE.*", {"MAKEFILE"}},
        {"makefile", {"MAKEFILE"}},
        {"readme.txt", {"README.TXT"}},
        {"*~1*", {"MYDOCU~1", "NOTES~1.MAR"}},
        {"*.MAR", {"NOTES~1.MAR"}},
        {"*.MARKDOWN", {}},
        {"Z*", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        USHORT rc = 0;
        auto names = namesOf(searchAll(c.pattern, 0x37, &rc));
        EXPECT_EQ(sorted(names), c.expected);
        // A search without a match must report an error and not just an empty list, since callers
        // end their loops on that result.
        EXPECT_EQ(rc, c.expected.empty() ? ERROR_NO_MORE_FILES : NO_ERROR);
    }
}

TEST_F(HostSearch, TheMaskAdmitsHiddenSystemAndDirectoryEntriesOnlyByTheirBits) {
    makeFile("c/plain.txt");
    makeFile("c/.hidden");
    makeDir("c/folder");
    makeDir("c/.hiddendir");
    // A FIFO is neither a regular file nor a directory; it is delivered as a system entry and so
    // needs bit 0x04.
    ASSERT_EQ(mkfifo((driveC() + "/pipe").c_str(), 0600), 0);
    makeFile("c/locked.txt");
    ASSERT_EQ(chmod((driveC() + "/locked.txt").c_str(), 0444), 0);
    struct Case {
        USHORT mask;
        std::vector<std::string> expected;
    };
    // Hidden, system and directory bits add entries to the plain files, which arrive under every
    // mask. The read-only bit filters nothing: LOCKED.TXT is there with mask 0x00 as well as 0x01.
    // An entry with two such attributes needs both bits, so the hidden directory HIDDEN~2 is
    // missing under 0x02 and under 0x10 and appears only from 0x12 on.
    const Case cases[] = {
        {0x00, {"LOCKED.TXT", "PLAIN.TXT"}},
        {0x01, {"LOCKED.TXT", "PLAIN.TXT"}},
        {0x02, {"HIDDEN~1", "LOCKED.TXT", "PLAIN.TXT"}},
        {0x04, {"LOCKED.TXT", "PIPE", "PLAIN.TXT"}},
        {0x10, {"FOLDER", "LOCKED.TXT", "PLAIN.TXT"}},
        {0x12, {"FOLDER", "HIDDEN~1", "HIDDEN~2", "LOCKED.TXT", "PLAIN.TXT"}},
        {0x37, {"FOLDER", "HIDDEN~1", "HIDDEN~2", "LOCKED.TXT", "PIPE", "PLAIN.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(sorted(searchNames("*.*", c.mask)), c.expected);
    }
    auto all = searchAll("*.*", 0x37);
    auto attributesOf = [&](const std::string& name) {
        for (const auto& entry : all) {
            if (entry.name == name) return entry.attributes;
        }
        // Marks a name that was not delivered; it equals none of the expected attribute values, so
        // a missing entry fails its check.
        return USHORT(0xFFFF);
    };
    EXPECT_EQ(attributesOf("PLAIN.TXT"), FILE_ARCHIVED);
    EXPECT_EQ(attributesOf("LOCKED.TXT"), FILE_ARCHIVED | FILE_READONLY);
    EXPECT_EQ(attributesOf("FOLDER"), FILE_DIRECTORY);
    EXPECT_EQ(attributesOf("PIPE"), FILE_SYSTEM);
    // .hidden sorts before .hiddendir, so it is HIDDEN~1.
    EXPECT_EQ(attributesOf("HIDDEN~1"), FILE_ARCHIVED | FILE_HIDDEN);
    EXPECT_EQ(attributesOf("HIDDEN~2"), FILE_DIRECTORY | FILE_HIDDEN);
}

TEST_F(HostSearch, NothingToFindIsResult18AndOpensNoSearch) {
    unsigned before = openDescriptorCount();
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF record{};
    USHORT count = 1;
    EXPECT_EQ(DosFindFirst("*.*", &handle, 0x37, &record, sizeof record, &count, 0), ERROR_NO_MORE_FILES);
    EXPECT_EQ(count, 0);
    // A failed search leaves HDIR_CREATE in place, so the same variable can ask for a new search
    // in the next call.
    EXPECT_EQ(handle, HDIR_CREATE);
    EXPECT_EQ(DosFindFirst("", &handle, 0x37, &record, sizeof record, &count, 0), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindFirst("NOSUCH\\*.*", &handle, 0x37, &record, sizeof record, &count, 0),
              ERROR_PATH_NOT_FOUND);
    // A host directory left open by any of the three failed searches would raise this number.
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(HostSearch, RecordsCarryDatesSizesAndLinks) {
    makeFile("c/data.bin", std::string(5000, 'd'));
    // Times are stored in steps of two seconds, so the odd second is lost: 31 / 2 gives the 15
    // expected in twosecs below.
    setModified("c/data.bin", 2021, 6, 15, 13, 45, 31);
    makeFile("c/old.txt", "o");
    // The record's year counts from 1980 and ends at 127, which is 2107. Dates outside are clamped
    // to the nearest end: 1975 becomes 1 January 1980 and 2150 becomes 31 December 2107.
    setModified("c/old.txt", 1975, 3, 1, 10, 0);
    makeFile("c/future.txt", "f");
    setModified("c/future.txt", 2150, 1, 1, 0, 0);
    makeDir("c/target");
    ASSERT_EQ(symlink("target", (driveC() + "/dirlink").c_str()), 0);
    ASSERT_EQ(symlink("data.bin", (driveC() + "/filelink").c_str()), 0);
    ASSERT_EQ(symlink("missing", (driveC() + "/dangling").c_str()), 0);

    HDIR handle = HDIR_CREATE;
    FILEFINDBUF record{};
    USHORT count = 1;
    // A successful search overwrites handle, so it is set back to HDIR_CREATE before each one. The
    // search is closed at once; record keeps its contents for the checks that follow the call.
    auto find = [&](const char* name) {
        handle = HDIR_CREATE;
        EXPECT_EQ(DosFindFirst(name, &handle, 0x37, &record, sizeof record, &count, 0), NO_ERROR) << name;
        EXPECT_EQ(DosFindClose(handle), NO_ERROR);
    };
    struct stat status;
    ASSERT_EQ(stat((driveC() + "/data.bin").c_str(), &status), 0);
    find("DATA.BIN");
    EXPECT_EQ(record.cbFile, 5000u);
    // The space a file takes depends on the host file system, so the expected value comes from
    // stat, whose st_blocks counts units of 512 bytes.
    EXPECT_EQ(record.cbFileAlloc, uint64_t(status.st_blocks) * 512);
    EXPECT_EQ(record.fdateLastWrite.year, 2021 - 1980);
    EXPECT_EQ(record.fdateLastWrite.month, 6);
    EXPECT_EQ(record.fdateLastWrite.day, 15);
    EXPECT_EQ(record.ftimeLastWrite.hours, 13);
    EXPECT_EQ(record.ftimeLastWrite.minutes, 45);
    EXPECT_EQ(record.ftimeLastWrite.twosecs, 15);
    EXPECT_EQ(record.fLink, 0);
    EXPECT_STREQ(record.achName, "DATA.BIN");
    // The length leaves out the terminating null: DATA.BIN has 8 characters.
    EXPECT_EQ(record.cchName, 8);

    find("OLD.TXT");
    EXPECT_EQ(record.fdateLastWrite.year, 0);
    EXPECT_EQ(record.fdateLastWrite.month, 1);
    EXPECT_EQ(record.fdateLastWrite.day, 1);
    find("FUTURE.TXT");
    EXPECT_EQ(record.fdateLastWrite.year, 127);
    EXPECT_EQ(record.fdateLastWrite.month, 12);
    EXPECT_EQ(record.fdateLastWrite.day, 31);

    // A search takes the attributes from the link's target, so a link to a folder counts as a
    // directory, and fLink alone tells it apart from a real one. A link whose target is missing is
    // delivered as an ordinary file.
    find("DIRLINK");
    EXPECT_EQ(record.attrFile, FILE_DIRECTORY);
    EXPECT_EQ(record.fLink, 1);
    find("FILELINK");
    EXPECT_EQ(record.attrFile, FILE_ARCHIVED);
    EXPECT_EQ(record.fLink, 1);
    find("DANGLING");
    EXPECT_EQ(record.attrFile, FILE_ARCHIVED);
    EXPECT_EQ(record.fLink, 1);

    // Path information describes the link itself.
    FILESTATUS info{};
    ASSERT_EQ(DosQPathInfo("DIRLINK", FIL_STANDARD, reinterpret_cast<BYTE*>(&info), sizeof info, 0),
              NO_ERROR);
    EXPECT_EQ(info.fLink, 1);
    EXPECT_EQ(info.attrFile & FILE_DIRECTORY, 0);
    ASSERT_EQ(DosQPathInfo("data.bin", FIL_STANDARD, reinterpret_cast<BYTE*>(&info), sizeof info, 0),
              NO_ERROR);
    EXPECT_EQ(info.cbFile, 5000u);
    EXPECT_EQ(info.cbFileAlloc, uint64_t(status.st_blocks) * 512);
    EXPECT_EQ(info.fLink, 0);
    EXPECT_EQ(DosQPathInfo("nothing", FIL_STANDARD, reinterpret_cast<BYTE*>(&info), sizeof info, 0),
              ERROR_FILE_NOT_FOUND);
}

// A walk that only steps into directories asks for names and kinds alone; it
// must see the same entries, with the same kinds and links, as a full search.
TEST_F(HostSearch, AKindsOnlySearchDeliversTheSameEntriesWithoutDatesOrSizes) {
    makeFile("c/top/plain.txt", std::string(5000, 'p'));
    setModified("c/top/plain.txt", 2021, 6, 15, 13, 45, 30);
    makeFile("c/top/locked.txt", "l");
    ASSERT_EQ(chmod((driveC() + "/top/locked.txt").c_str(), 0444), 0);
    makeFile("c/top/.hidden");
    makeDir("c/top/folder");
    makeDir("c/top/.hiddendir");
    ASSERT_EQ(mkfifo((driveC() + "/top/pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("folder", (driveC() + "/top/dirlink").c_str()), 0);
    ASSERT_EQ(symlink("missing", (driveC() + "/top/dangling").c_str()), 0);
    ASSERT_EQ(DosChDir("TOP", 0), NO_ERROR);

    for (USHORT mask : {USHORT(0x00), USHORT(0x10), USHORT(0x37)}) {
        SCOPED_TRACE(mask);
        std::vector<ListedName> expected = searchAll("*.*", mask);
        // The full search is reduced to what a kinds-only search promises: no read-only bit and no
        // size. Names, other attributes, link flags and order stay, and the lists are compared
        // unsorted, so both kinds of search must deliver in the same order.
        for (ListedName& entry : expected) {
            entry.attributes &= USHORT(~FILE_READONLY);
            entry.size = 0;
        }
        std::vector<ListedName> kinds;
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF record{};
        USHORT count = 1;
        ASSERT_EQ(DosFindFirst("*.*", &handle, mask, &record, sizeof record, &count, FIND_KINDS_ONLY),
                  NO_ERROR);
        // DosFindFirst has already filled the record with the first entry, so it is stored before
        // DosFindNext is called.
        do {
            kinds.push_back(ListedName{record.achName, record.attrFile, record.fLink != 0, record.cbFile});
            EXPECT_EQ(record.cbFileAlloc, 0u) << record.achName;
            // A real date has a month of at least 1, so a sum of 0 shows that no date was filled
            // in.
            EXPECT_EQ(record.fdateLastWrite.year + record.fdateLastWrite.month, 0) << record.achName;
            count = 1;
        } while (DosFindNext(handle, &record, sizeof record, &count) == NO_ERROR);
        EXPECT_EQ(DosFindClose(handle), NO_ERROR);
        EXPECT_EQ(kinds, expected);
    }
}

TEST_F(HostSearch, AKindsOnlySearchDoesNotDeliverADirectoryRemovedSinceItOpened) {
    makeFile("c/first.txt");
    makeDir("c/gone");
    makeDir("c/kept");
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF record{};
    USHORT count = 1;
    ASSERT_EQ(DosFindFirst("*.*", &handle, 0x10, &record, sizeof record, &count, FIND_KINDS_ONLY),
              NO_ERROR);
    std::vector<std::string> names{record.achName};
    fs::remove(driveC() + "/gone");
    fs::remove(driveC() + "/first.txt");
    for (count = 1; DosFindNext(handle, &record, sizeof record, &count) == NO_ERROR; count = 1)
        names.push_back(record.achName);
    EXPECT_EQ(DosFindClose(handle), NO_ERROR);
    // If GONE was the first record, it was delivered before the removal and counts once; otherwise
    // it must not appear. The order is not fixed, so both cases are allowed. FIRST.TXT is removed
    // too, but nothing is required of it.
    EXPECT_EQ(std::count(names.begin(), names.end(), "GONE"), names[0] == "GONE" ? 1 : 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "KEPT"), 1);
}

TEST_F(HostSearch, ManySearchesStayOpenAtOnceAndNoneIsLeaked) {
    // A chain of 40 nested folders, each with two files, walked the way the
    // tree commands walk: one open search per level.
    std::string path = "c";
    for (int level = 0; level < 40; ++level) {
        path += "/d" + std::to_string(level);
        makeFile(path + "/a.txt");
        makeFile(path + "/b.txt");
    }
    // Taken before the first search opens, so that the count after the last close can be compared
    // with it.
    unsigned before = openDescriptorCount();
    std::vector<HDIR> handles;
    std::vector<std::vector<std::string>> seen;
    for (int level = 0; level < 40; ++level) {
        std::string name = "D" + std::to_string(level);
        ASSERT_EQ(DosChDir(name.c_str(), CHDIR_NOT_INTO_LINK), NO_ERROR);
        HDIR handle = HDIR_CREATE;
        FILEFINDBUF record{};
        USHORT count = 1;
        ASSERT_EQ(DosFindFirst("*.*", &handle, 0x37, &record, sizeof record, &count, 0), NO_ERROR);
        // A new search must not get the handle of one that is still open.
        EXPECT_EQ(std::count(handles.begin(), handles.end(), handle), 0);
        handles.push_back(handle);
        // The first entry is kept here because DosFindNext later goes on after it.
        seen.push_back({record.achName});
    }
    // Every level's search goes on where it stood, deepest first.
    for (int level = 39; level >= 0; --level) {
        FILEFINDBUF record{};
        USHORT count = 1;
        while (DosFindNext(handles[size_t(level)], &record, sizeof record, &count) == NO_ERROR) {
            seen[size_t(level)].push_back(record.achName);
        }
        EXPECT_EQ(DosFindClose(handles[size_t(level)]), NO_ERROR);
        ASSERT_EQ(DosChDir("..", 0), NO_ERROR);
        auto names = seen[size_t(level)];
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected{".", "..", "A.TXT", "B.TXT"};
        // Each folder but the deepest also holds the next one: level 38 lists D39, level 39 only
        // its two files and the dot entries.
        if (level < 39) expected.push_back("D" + std::to_string(level + 1));
        EXPECT_EQ(names, expected) << level;
    }
    EXPECT_EQ(currentDirectory(), "");
    EXPECT_EQ(openDescriptorCount(), before);
    // This handle was closed in the last round of the loop, so closing it again must be refused.
    EXPECT_EQ(DosFindClose(handles[0]), ERROR_INVALID_HANDLE);
}

TEST_F(HostSearch, ASearchOfAnotherFolderByPath) {
    makeFile("c/sub/x.txt", "12");
    makeFile("c/sub/y.txt");
    // The folder part of a pattern only chooses where to search; the names come back without it.
    // Both slashes, a drive letter and lower case are accepted.
    EXPECT_EQ(sorted(searchNames("SUB\\*.TXT")), (std::vector<std::string>{"X.TXT", "Y.TXT"}));
    EXPECT_EQ(sorted(searchNames("C:/sub/x.*")), (std::vector<std::string>{"X.TXT"}));
    EXPECT_EQ(searchNames("\\SUB\\*.*", 0x10).size(), 4u);  // ., .., and the two files
}

}  // namespace
