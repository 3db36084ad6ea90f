// The records of the listing, written field by field, give exactly the text
// that the record's printed form gives: the same names, sizes, dates and times
// at every width that matters.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "panels/listing.h"
#include "tests/support/fixture.h"

namespace {

struct RecordCase {
    const char* name;  // the host name, of the old form
    long long size;    // made as a sparse file
    int year, month, day, hour, minute;
    const char* extension;  // as the record shows it, full stop included
    const char* shortName;  // the name part as the record shows it
};

// The record as its printed form gives it: the kind, extension and name (file
// records lower-cased by the listing), size, date and time.
std::string printedRecord(const RecordCase& c) {
    char size[24];
    unsigned long long bytes = (unsigned long long)c.size;
    if (bytes <= 999999999ull) {
        std::snprintf(size, sizeof size, "%9llu", bytes);
    } else {
        const char units[] = "KMGTPE";
        unsigned unit = 0;
        unsigned long long scaled = bytes / 1024;
        while (scaled > 99999999ull && units[unit + 1] != '\0') {
            scaled /= 1024;
            ++unit;
        }
        std::snprintf(size, sizeof size, "%8llu%c", scaled, units[unit]);
    }
    char text[40] = {};
    std::snprintf(text, sizeof text, "b%-4s%-8s\xB3%9.9s\xB3%02u-%02u-%02u\xB3%02u:%02u",
                  c.extension, c.shortName, size, unsigned(c.day), unsigned(c.month),
                  unsigned(c.year % 100), unsigned(c.hour), unsigned(c.minute));
    return std::string(text, sizeof text);
}

class RecordFormatTest : public KorvanelTest {};

TEST_F(RecordFormatTest, FieldsMatchThePrintedRecordAtEveryWidth) {
    const std::vector<RecordCase> cases = {
        {"A", 0, 1980, 1, 1, 0, 0, "", "a"},
        {"B.C", 7, 1999, 12, 31, 23, 59, ".c", "b"},
        {"NINE.TXT", 999999999, 2000, 2, 29, 9, 5, ".txt", "nine"},
        {"TEN.TXT", 1000000000, 2079, 10, 10, 10, 10, ".txt", "ten"},
        {"EIGHTDIG.DAT", 99999999LL * 1024 + 1023, 2024, 6, 15, 12, 30, ".dat", "eightdig"},
        {"MEGA.DAT", 100000000LL * 1024, 2050, 3, 4, 5, 6, ".dat", "mega"},
        {"GIGA", 2000LL * 1024 * 1024 * 1024, 2026, 12, 24, 18, 0, "", "giga"},
        {"X_-~1.AB", 12345, 1985, 7, 4, 1, 2, ".ab", "x_-~1"},
    };
    for (const RecordCase& c : cases) {
        std::string path = driveC() + "/" + c.name;
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << c.name;
        ASSERT_EQ(::ftruncate(fd, c.size), 0) << c.name << ": the file system holds no file this large";
        ::close(fd);
        setModified(std::string("c/") + c.name, c.year, c.month, c.day, c.hour, c.minute, 0);
    }
    configureDrives("C=" + driveC(), driveC());
    Panel& panel = state.panels[LEFT_PANEL];
    std::memset(panel.entries, 'x', cases.size() * sizeof(DirEntry));
    uint64_t total = 0;
    ASSERT_EQ(scanDirectory(panel.entries, &total), cases.size());
    // The records come in host order, in the extension-first layout of the sort.
    std::set<std::string> records;
    for (size_t i = 0; i < cases.size(); ++i)
        records.insert(std::string(panel.entries[i].text, sizeof panel.entries[i].text));
    std::set<std::string> expected;
    for (const RecordCase& c : cases) expected.insert(printedRecord(c));
    EXPECT_EQ(records, expected);
}

}  // namespace
