// The year of a listed file as its record keeps it: two digits shown, and
// where they do not tell the year (2080 to 2107), the year itself in the
// record's last position, which is never shown.
#include <cstdio>
#include <string>

#include "panels/entry.h"
#include "panels/listing.h"
#include "tests/support/panels_records.h"
#include "tests/support/fixture.h"

namespace {

class RecordYear : public KorvanelTest {};

TEST_F(RecordYear, EveryYearTheHostCanGiveReadsBackFromTheRecord) {
    makeFile("c/DATED.TXT", "d");
    Panel& panel = state.panels[LEFT_PANEL];
    uint32_t previous = 0;
    for (int year = 1980; year <= 2107; ++year) {
        SCOPED_TRACE(year);
        setModified("c/DATED.TXT", year, 11, 30, 23, 59);
        ASSERT_EQ(listDirectory(panel.entries, &panel.totalBytes), 1);
        const DirEntry& entry = panel.entries[0];
        char shown[16];
        std::snprintf(shown, sizeof shown, "30-11-%02d", year % 100);
        EXPECT_EQ(std::string(entry.text + ENTRY_DATE, 8), shown);
        // Nothing changes in the records of the years the digits tell.
        EXPECT_EQ(UCHAR(entry.text[ENTRY_YEAR]), year < 2080 ? 0u : 0x80u | unsigned(year - 1980));
        uint32_t stamp = 0;
        entryTimestamp(&entry, &stamp);
        EXPECT_EQ(stamp, uint32_t(30 | 11 << 5 | (year - 1980) << 9) << 16 | (23 << 11 | 59 << 5));
        EXPECT_GT(stamp, previous);
        previous = stamp;
    }
}

TEST(RecordYearByte, OnlyTheYearsTheDigitsCannotTellAreKept) {
    EXPECT_EQ(entryHiddenYear(0), '\0');    // 1980
    EXPECT_EQ(entryHiddenYear(99), '\0');   // 2079
    EXPECT_EQ(UCHAR(entryHiddenYear(100)), 0xE4);  // 2080
    EXPECT_EQ(UCHAR(entryHiddenYear(127)), 0xFF);  // 2107
    // A record made without it reads its two digits as before.
    DirEntry entry = panels_test::record(FILE_MARKER, "x", "", "1", "15-06-85", "08:30");
    uint32_t stamp = 0;
    entryTimestamp(&entry, &stamp);
    EXPECT_EQ(stamp >> 16 >> 9, 5u);
    entry.text[ENTRY_YEAR] = entryHiddenYear(105);
    entryTimestamp(&entry, &stamp);
    EXPECT_EQ(stamp >> 16 >> 9, 105u);
}

}  // namespace
