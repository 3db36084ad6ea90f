// The record helpers: key comparison, names, time stamps and joined paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "panels/entry.h"
#include "tests/support/panels_records.h"

namespace {

using namespace panels_test;

// Builds panel records by hand, from support helpers or raw bytes, and passes them to the record
// functions without listing a directory. The tests rely on the fixed layout of DirEntry::text: the
// kind in byte 0, the name in bytes 1 to 8, the extension in 9 to 12, then size, date and time
// outside the compared key. From such a record come a file name, a packed time stamp and the kind
// tests; joinPath works on plain strings within a given capacity.
TEST(CompareEntryKeys, ComparesTheFirstThirteenBytesAsUnsignedValues) {
    DirEntry a = fileRecord("readme", ".txt");
    DirEntry sameKey = a;
    std::memcpy(sameKey.text + ENTRY_SIZE, "    99999", 9);  // beyond the key
    sameKey.text[ENTRY_TAG] = TAG_MARK;
    EXPECT_EQ(compareEntryKeys(&a, &sameKey), 0);

    DirEntry laterLastByte = a;
    laterLastByte.text[12] = 'z';  // the last key byte
    EXPECT_LT(compareEntryKeys(&a, &laterLastByte), 0);
    EXPECT_GT(compareEntryKeys(&laterLastByte, &a), 0);

    DirEntry highByte = a;
    // As a signed char 0xE1 is -31 and would sort below the letters; as an unsigned value it is
    // 225, so this record must come last.
    highByte.text[1] = char(0xE1);  // above every ASCII letter when unsigned
    EXPECT_GT(compareEntryKeys(&highByte, &a), 0);
    EXPECT_LT(compareEntryKeys(&a, &highByte), 0);

    // The kind byte is compared first, so ZZZ still precedes readme; this keeps directories ahead
    // of files in a sorted panel.
    DirEntry directory = directoryRecord("ZZZ");
    EXPECT_LT(compareEntryKeys(&directory, &a), 0);  // 'A' before 'b'
}

TEST(EntryFileName, JoinsNameAndExtensionWithoutTrailingBlanks) {
    struct Case {
        DirEntry entry;
        const char* expected;
    };
    DirEntry empty{};
    std::memcpy(empty.text, "b            \xB3         \xB3        \xB3      ", 39);
    // The name ab fills bytes 1 and 2, so byte 3 is padding; trimming has to pass the blanks and
    // then this code before it stops at b.
    DirEntry withControl = fileRecord("ab", ".c");
    withControl.text[3] = 0x01;  // control codes count like blanks at the end
    const Case cases[] = {
        {fileRecord("readme", ".txt"), "readme.txt"},
        {fileRecord("makefile"), "makefile"},
        {fileRecord("abcdefgh", ".txt"), "abcdefgh.txt"},
        {fileRecord("a", ".doc"), "a.doc"},
        {parentRecord(), ".."},
        {directoryRecord("OS2"), "OS2"},
        {empty, ""},
        {withControl, "ab.c"},
    };
    for (const Case& c : cases) {
        char name[FILE_NAME_SIZE];
        std::memset(name, 'x', sizeof name);
        entryFileName(&c.entry, name);
        EXPECT_STREQ(name, c.expected);
    }
}

TEST(EntryTimestamp, PacksDateAndTimeAsTheFileSystemStoresThem) {
    DirEntry readme = fileRecord("readme", ".txt");
    uint32_t stamp = 0;
    entryTimestamp(&readme, &stamp);
    // The upper half 0x1267 is 9 << 9 | 3 << 5 | 7, for 7 March 1989; the lower half 0x70A0 is 14
    // << 11 | 5 << 5, for 14:05. The low five bits stay zero because a record shows no seconds.
    EXPECT_EQ(stamp, 0x126770A0u);

    DirEntry latest = record(FILE_MARKER, "x", "", "1", "31-12-79", "23:59");
    entryTimestamp(&latest, &stamp);
    EXPECT_EQ(stamp, uint32_t((31 | 12 << 5 | 99 << 9) << 16 | (23 << 11 | 59 << 5)));
}

TEST(EntryTimestamp, ReadsBackEveryYearFrom1980To2079InOrder) {
    uint32_t previous = 0;
    for (unsigned year = 1980; year <= 2079; ++year) {
        char date[9];
        // The digits run from 80 to 99 and then from 00 to 79, so 00 has to read as the year after
        // 99.
        std::snprintf(date, sizeof date, "15-06-%02u", year % 100);
        DirEntry entry = record(FILE_MARKER, "x", "", "1", date, "08:30");
        uint32_t stamp = 0;
        entryTimestamp(&entry, &stamp);
        SCOPED_TRACE(year);
        EXPECT_EQ(stamp >> 16 >> 9, year - 1980);
        EXPECT_EQ(stamp >> 16 & 0x1FF, 15u | 6u << 5);
        EXPECT_GT(stamp, previous);  // later years compare as later stamps
        previous = stamp;
    }
}

TEST(JoinPath, AddsABackslashOnlyWhereNeededAndRefusesWhatDoesNotFit) {
    struct Case {
        const char* directory;
        const char* name;
        size_t capacity;
        const char* expected;  // nullptr: does not fit
    };
    const Case cases[] = {
        {"D:\\", "a.doc", 80, "D:\\a.doc"},
        {"D:\\OS2", "a.doc", 80, "D:\\OS2\\a.doc"},
        {"D:\\OS2\\", "a.doc", 80, "D:\\OS2\\a.doc"},
        {"D:\\OS2", "a.doc", 13, "D:\\OS2\\a.doc"},  // exactly fits with its terminator
        {"D:\\OS2", "a.doc", 12, nullptr},
        {"D:\\OS2", "", 8, "D:\\OS2\\"},
        {"D:\\", "a.doc", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.directory) + " + " + c.name);
        // One byte longer than the largest capacity, so that out[c.capacity] can be checked in
        // every case.
        char out[81];
        std::memset(out, 'x', sizeof out);
        char* result = joinPath(c.directory, c.name, out, c.capacity);
        if (c.expected) {
            EXPECT_EQ(result, out);
            EXPECT_STREQ(out, c.expected);
        } else {
            // A refusal also leaves an empty string, even at capacity 1, so no half-joined path
            // remains in the output.
            EXPECT_EQ(result, nullptr);
            EXPECT_STREQ(out, "");
        }
        EXPECT_EQ(out[c.capacity], 'x');  // nothing past the capacity
    }
}

TEST(JoinPath, JoinsOntoTheDirectoryHeldInTheOutputItself) {
    char path[20] = "C:\\OS2";
    // Directory and output are one buffer, so the directory must be read before anything in it is
    // cleared.
    EXPECT_EQ(joinPath(path, "DLL", path, sizeof path), path);
    EXPECT_STREQ(path, "C:\\OS2\\DLL");
}

TEST(EntryKinds, TellDirectoriesTagsAndTheParentEntry) {
    DirEntry tagged = fileRecord("a", ".doc");
    tagged.text[ENTRY_TAG] = TAG_MARK;
    DirEntry untagged = fileRecord("a", ".doc");
    untagged.text[ENTRY_TAG] = ' ';
    struct Case {
        DirEntry entry;
        bool directory, isTagged, parent;
    };
    // The parent entry counts as a directory too; code that must leave it out has to ask
    // entryIsParent as well.
    const Case cases[] = {
        {directoryRecord("OS2"), true, false, false},
        {parentRecord(), true, false, true},
        {fileRecord("readme", ".txt"), false, false, false},
        {tagged, false, true, false},
        {untagged, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.text);
        EXPECT_EQ(entryIsDirectory(&c.entry), c.directory);
        EXPECT_EQ(entryIsTagged(&c.entry), c.isTagged);
        EXPECT_EQ(entryIsParent(&c.entry), c.parent);
    }
}

}  // namespace
