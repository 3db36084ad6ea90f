// Listing real directories of the test drive into panel records.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "panels/entry.h"
#include "panels/listing.h"
#include "tests/support/panels_records.h"
#include "tests/support/fixture.h"

namespace {

using namespace panels_test;

// The 40 bytes written when a listing yields nothing: kind, 12 for the name, then 9, 8 and 6
// blanks split by 0xB3, and one zero byte. Listed records end in two zero bytes instead, after a
// five-character time.
const std::string EMPTY_RECORD =
    std::string("b            \xB3         \xB3        \xB3      ") + '\0';

// Takes the array with its explicit size, so the zero bytes at the end of a record are compared
// too.
std::string recordBytes(const DirEntry& entry) { return std::string(entry.text, sizeof entry.text); }

// Reads the names back through entryFileName, which drops the kind letter and the padding: a
// record starting "ADOC     .OLD" gives "DOC.OLD". The caller must keep count within the records
// that the listing filled.
std::vector<std::string> listedNames(const Panel& panel, unsigned count) {
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i) {
        char name[FILE_NAME_SIZE];
        entryFileName(&panel.entries[i], name);
        names.push_back(name);
    }
    return names;
}

class PanelListingTest : public KorvanelTest {
protected:
    // Lists the current directory into the left panel.
    uint16_t list() {
        Panel& panel = state.panels[LEFT_PANEL];
        // The count is stored in the panel as well as returned, while listDirectory sets the total
        // through the pointer.
        return panel.entryCount = listDirectory(panel.entries, &panel.totalBytes);
    }
    // Takes a folder relative to the test root, so "c/SUB" is SUB on drive C. It has to run before
    // list(), which reads whatever directory is current.
    void startIn(const std::string& folder) {
        configureDrives("C=" + driveC(), root() + "/" + folder);
    }
    // Gives the space the host has set aside, from st_blocks in units of 512 bytes, not the file's
    // length. The check is an EXPECT because a fatal ASSERT cannot be used in a function that
    // returns a value.
    uint64_t allocated(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat((root() + "/" + path).c_str(), &status), 0);
        return uint64_t(status.st_blocks) * 512;
    }
    const DirEntry& entry(unsigned i) { return state.panels[LEFT_PANEL].entries[i]; }
};

TEST_F(PanelListingTest, AFileGivesItsWholeRecordInLowerCase) {
    makeFile("c/README.TXT", std::string(1234, 'r'));
    setModified("c/README.TXT", 1989, 3, 7, 14, 5, 42);
    // Filling the records with 'x' first makes a byte that the listing fails to write show up in
    // the comparison.
    std::memset(state.panels[LEFT_PANEL].entries, 'x', 2 * sizeof(DirEntry));
    ASSERT_EQ(list(), 1);
    // The date reads day, month, year, and the 42 seconds set above do not appear. The literal is
    // split after \xB3 because the hex escape would otherwise take in the digits of the time.
    const std::string expected = std::string("breadme  .txt\xB3     1234\xB3") + "07-03-89\xB3" "14:05" +
                                 '\0' + '\0';
    EXPECT_EQ(recordBytes(entry(0)), expected);
    EXPECT_EQ(state.panels[LEFT_PANEL].totalBytes, allocated("c/README.TXT"));
}

TEST_F(PanelListingTest, ADirectoryKeepsItsCaseAndShowsItsLabel) {
    makeDir("c/OS2");
    setModified("c/OS2", 2026, 12, 24, 9, 7);
    ASSERT_EQ(list(), 1);
    const std::string expected =
        std::string("AOS2         \xB3\x10SUB-DIR\x11\xB3") + "24-12-26\xB3" "09:07" + '\0' + '\0';
    EXPECT_EQ(recordBytes(entry(0)), expected);
    EXPECT_EQ(state.panels[LEFT_PANEL].totalBytes, allocated("c/OS2"));
}

// Hidden entries differ in the separator after the name, 0xB4 in place of 0xB3; the two later
// separators stay the same.
TEST_F(PanelListingTest, HiddenEntriesShowTheHiddenMarker) {
    makeFile("c/.profile", "x");
    makeDir("c/.cache");
    ASSERT_EQ(list(), 2);
    const DirEntry& directory = entry(0);
    const DirEntry& file = entry(1);
    EXPECT_EQ(directory.text[ENTRY_KIND], 'A');
    EXPECT_EQ(file.text[ENTRY_KIND], 'b');
    for (const DirEntry* e : {&directory, &file}) {
        EXPECT_EQ(UCHAR(e->text[ENTRY_SEPARATOR]), 0xB4);
        EXPECT_EQ(UCHAR(e->text[23]), 0xB3);
        EXPECT_EQ(UCHAR(e->text[32]), 0xB3);
    }
    EXPECT_EQ(std::string(file.text + ENTRY_SIZE, 9), "        1");
    char name[FILE_NAME_SIZE];
    entryFileName(&file, name);
    EXPECT_EQ(std::string(name), "profil~1");  // the alias, lower-cased with the file
}

TEST_F(PanelListingTest, AnEmptySubdirectoryHoldsOnlyTheParentEntry) {
    makeDir("c/SUB");
    // Set after SUB is made, since creating an entry in a folder changes that folder's own
    // modification time. The parent entry is expected to carry this date.
    setModified("c", 1995, 1, 2, 3, 4);
    startIn("c/SUB");
    ASSERT_EQ(list(), 1);
    const std::string expected =
        std::string("A..          \xB3\x10UP--DIR\x11\xB3") + "02-01-95\xB3" "03:04" + '\0' + '\0';
    EXPECT_EQ(recordBytes(entry(0)), expected);
    // The parent entry adds the space of the parent folder; SUB itself, the directory being
    // listed, is not counted.
    EXPECT_EQ(state.panels[LEFT_PANEL].totalBytes, allocated("c"));
}

TEST_F(PanelListingTest, AnEmptyRootGivesTheEmptyDirectoryRecord) {
    std::memset(state.panels[LEFT_PANEL].entries, 'x', sizeof(DirEntry));
    // A stale total, to show that an empty listing resets it to zero.
    state.panels[LEFT_PANEL].totalBytes = 77;
    EXPECT_EQ(list(), 0);
    EXPECT_EQ(state.panels[LEFT_PANEL].totalBytes, 0u);
    EXPECT_EQ(recordBytes(entry(0)), EMPTY_RECORD);
}

// Extension goes before name, and a missing extension sorts first: SRC precedes DOC.OLD, and
// readme precedes z.bat. The nine entries are the parent, three directories and five files.
TEST_F(PanelListingTest, DirectoriesComeFirstThenFilesByExtensionAndName) {
    for (const char* d : {"c/HERE/SRC", "c/HERE/DOC.OLD", "c/HERE/BIN"}) makeDir(d);
    for (const char* f : {"B.EXE", "Z.BAT", "README", "A.DOC", "MAKEFILE"})
        makeFile(std::string("c/HERE/") + f, "data");
    startIn("c/HERE");
    ASSERT_EQ(list(), 9);
    EXPECT_EQ(listedNames(state.panels[LEFT_PANEL], 9),
              (std::vector<std::string>{"..", "BIN", "SRC", "DOC.OLD", "makefile", "readme",
                                        "z.bat", "a.doc", "b.exe"}));
    // The finished records read name first.
    EXPECT_EQ(std::string(entry(8).text, 13), "bb       .exe");
    EXPECT_EQ(std::string(entry(3).text, 13), "ADOC     .OLD");
}

TEST_F(PanelListingTest, NamesThatDifferInOneKeyPositionSortByThatPosition) {
    // For each position of the sort key that a letter of the name or the
    // extension fills, 26 names that differ there only, made in reverse
    // order: the extension's first and last letters, and the name's first,
    // third and fourth (the key's eighth and ninth bytes) and last letters.
    struct Case {
        const char* what;
        std::string pattern;  // '#' is the letter that differs
    };
    const Case cases[] = {
        {"extension, first letter", "abcdefgh.#aa"}, {"extension, last letter", "abcdefgh.aa#"},
        {"name, first letter", "#bcdefgh.aaa"},      {"name, third letter", "ab#defgh.aaa"},
        {"name, fourth letter", "abc#efgh.aaa"},     {"name, last letter", "abcdefg#.aaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The index of the case names its folder, so the 26 files of one case never mix with those
        // of another.
        std::string folder = "c/" + std::to_string(&c - cases);
        std::vector<std::string> expected;
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            std::string name = c.pattern;
            name[name.find('#')] = letter;
            expected.push_back(name);
        }
        // Created from z down to a, so that a listing left in creation order would not pass.
        for (auto it = expected.rbegin(); it != expected.rend(); ++it) makeFile(folder + "/" + *it, "data");
        startIn(folder);
        ASSERT_EQ(list(), expected.size() + 1);
        std::vector<std::string> names = listedNames(state.panels[LEFT_PANEL], unsigned(expected.size() + 1));
        names.erase(names.begin());  // ".."
        EXPECT_EQ(names, expected);
    }
}

TEST_F(PanelListingTest, TheTotalCountsAllocatedSpaceOfEveryEntry) {
    makeDir("c/HERE/SUB");
    makeFile("c/HERE/ONE.TXT", "1");
    makeFile("c/HERE/BIG.DAT", std::string(10000, 'b'));
    startIn("c/HERE");
    ASSERT_EQ(list(), 4);
    // The total adds allocated blocks, whereas the size fields checked below show lengths in
    // bytes, so the two need not agree.
    uint64_t expected = allocated("c") + allocated("c/HERE/SUB") + allocated("c/HERE/ONE.TXT") +
                        allocated("c/HERE/BIG.DAT");
    EXPECT_EQ(state.panels[LEFT_PANEL].totalBytes, expected);
    EXPECT_EQ(std::string(entry(2).text + ENTRY_SIZE, 9), "    10000");  // big.dat
    EXPECT_EQ(std::string(entry(3).text + ENTRY_SIZE, 9), "        1");  // one.txt
}

TEST_F(PanelListingTest, LargeSizesKeepTheNineCharacterField) {
    struct Case {
        uint64_t size;
        const char* field;
    };
    // Up to nine digits are shown in full. Beyond that the size is divided by 1024 and rounded
    // down: 1000000000 / 1024 = 976562.5 gives 976562K. 102400000000 / 1024 is exactly 100000000,
    // whose nine digits leave no room for the K, so it is divided again to 97656M.
    const Case cases[] = {
        {999999999ull, "999999999"},
        {1000000000ull, "  976562K"},
        {102399999999ull, "99999999K"},    // the most that fits in K
        {102400000000ull, "   97656M"},
        {5000000000000ull, " 4768371M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::filesystem::path file = std::filesystem::path(driveC()) / "BIG.DAT";
        makeFile("c/BIG.DAT");
        std::error_code error;
        std::filesystem::resize_file(file, c.size, error);  // sparse: takes no space
        // Skipping leaves the whole test, so the larger sizes after this one are not tried either.
        if (error) GTEST_SKIP() << "the temporary folder cannot hold a sparse file this large";
        ASSERT_EQ(list(), 1);
        EXPECT_EQ(std::string(entry(0).text + ENTRY_SIZE, 9), c.field);
        EXPECT_EQ(UCHAR(entry(0).text[23]), 0xB3);
    }
}

TEST_F(PanelListingTest, DatesOfEveryYearReadBackFromTheRecord) {
    makeFile("c/DATED.TXT", "d");
    // The record holds two year digits, so 80 to 99 must read back as 19xx and 00 to 79 as 20xx;
    // 1980 and 2079 are the ends of that range.
    for (int year : {1980, 1989, 1999, 2000, 2009, 2026, 2050, 2079}) {
        SCOPED_TRACE(year);
        setModified("c/DATED.TXT", year, 11, 30, 23, 59, 58);
        ASSERT_EQ(list(), 1);
        char expected[16];
        std::snprintf(expected, sizeof expected, "30-11-%02d", year % 100);
        EXPECT_EQ(std::string(entry(0).text + ENTRY_DATE, 8), expected);
        uint32_t stamp = 0;
        entryTimestamp(&entry(0), &stamp);
        // The date fills the upper 16 bits and the time the lower 16. For 1989 the date is 30 | 11
        // << 5 | 9 << 9 = 0x137E and the time 0xBF60, giving 0x137EBF60. The 58 seconds are
        // absent, as the record does not show them.
        EXPECT_EQ(stamp, uint32_t(30 | 11 << 5 | (year - 1980) << 9) << 16 | (23 << 11 | 59 << 5));
    }
}

TEST_F(PanelListingTest, MoreEntriesThanAPanelHoldsKeepTheFirstAndTellTheUser) {
    // With the parent entry there are PANEL_CAPACITY + 71 entries to list, hence the 71 in the
    // message.
    const unsigned total = PANEL_CAPACITY + 70;
    std::string folder = driveC() + "/MANY";
    makeDir("c/MANY");
    for (unsigned i = 0; i < total; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/F%06u", i);
        int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    startIn("c/MANY");
    uint16_t count = 0;
    // Run as a program because list() stops in the message box waiting for a key; count is set
    // only once the key is pushed and the program resumed.
    tb::startProgram([&] { count = list(); });
    ASSERT_TRUE(tb::programRunning());  // waiting in the message box
    EXPECT_NE(tb::rowText(11).find("71 entries not shown (limit 65535)"), std::string::npos);
    EXPECT_EQ(tb::cellsAttributes(11, 20, 40), tb::attributeRun(0x3F, 40));
    tb::pushKey('x');
    tb::resume();
    ASSERT_FALSE(tb::programRunning());
    // The parent entry and the first 65,534 files the search delivered.
    EXPECT_EQ(count, PANEL_CAPACITY);
    EXPECT_EQ(std::string(entry(0).text, 3), "A..");
    // Starts at 2 so that the parent entry, fixed at the top, is left out of the comparison.
    // Strictly less also rules out an entry listed twice.
    for (unsigned i = 2; i < count; ++i)
        ASSERT_LT(compareEntryKeys(&entry(i - 1), &entry(i)), 0) << i;
    EXPECT_EQ(tb::exitCode(), std::nullopt);
}

TEST_F(PanelListingTest, SearchFailuresEndTheProgramButNoMatchOrNoReadingIsAnEmptyListing) {
    struct Case {
        const char* operation;
        USHORT error;
        const char* message;  // nullptr: no message
        int count;            // -1: the program ends
    };
    const Case cases[] = {
        {"DosFindFirst", 18, nullptr, 0},
        // A folder that may be entered but not read is reported and lists as empty.
        {"DosFindFirst", 5, "error opening directory search = SYS0005", 0},
        {"DosFindFirst", 6, "error opening directory search = SYS0006", -1},
        {"DosFindClose", 6, "error closing directory search = SYS0006", -1},
        {"DosFindNext", 31, nullptr, 1},  // taken as the end of the directory
    };
    makeFile("c/A.TXT", "a");
    makeFile("c/B.TXT", "b");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.error));
        tb::injectFault(c.operation, 1, c.error);
        // Emptied for each case, so that a case without a message proves that none was written.
        state.messageBuffer[0] = '\0';
        std::memset(state.panels[LEFT_PANEL].entries, 'x', sizeof(DirEntry));
        int count = -1;
        // The key is queued beforehand, as the box opens inside the call below and would otherwise
        // keep waiting.
        if (c.message) tb::pushKey('x');  // dismisses the box
        // The result is -1 when list() returns normally, otherwise the program's exit code; in
        // that case count keeps its initial -1.
        int exit = exitCodeOf([&] { count = list(); });
        EXPECT_STREQ(state.messageBuffer, c.message ? c.message : "");
        if (c.count < 0) {
            EXPECT_EQ(exit, 1);
        } else {
            EXPECT_EQ(exit, -1);
            EXPECT_EQ(count, c.count);
        }
        if (c.count == 0) {
            EXPECT_EQ(recordBytes(entry(0)), EMPTY_RECORD);
        }
    }
}

// In a subdirectory the first search result is the directory's own entry, which is not listed. If
// the next fetch fails nothing remains, unlike in the root, where the first result is already a
// file and the count is 1.
TEST_F(PanelListingTest, ASearchEndingAfterTheOwnEntryGivesTheEmptyRecord) {
    makeFile("c/SUB/A.TXT", "a");
    startIn("c/SUB");
    tb::injectFault("DosFindNext", 1, 31);  // the fetch of the parent entry
    std::memset(state.panels[LEFT_PANEL].entries, 'x', sizeof(DirEntry));
    EXPECT_EQ(list(), 0);
    EXPECT_EQ(recordBytes(entry(0)), EMPTY_RECORD);
    EXPECT_EQ(state.panels[LEFT_PANEL].totalBytes, 0u);
    EXPECT_EQ(tb::exitCode(), std::nullopt);
}

}  // namespace
