// Reading the current directory into a panel's records: one formatted record
// per entry found, sorted by kind, extension and name.
#include "panels/listing.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "core/text.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "panels/entry.h"

namespace {

// "b", blanks and the three dividers: an empty directory's one line.
constexpr char EMPTY_DIRECTORY_RECORD[sizeof(DirEntry)] =
    "b            \xB3         \xB3        \xB3      ";
constexpr char SUBDIRECTORY_LABEL[] = "\x10SUB-DIR\x11";
constexpr char PARENT_LABEL[] = "\x10UP--DIR\x11";
constexpr unsigned SIZE_FIELD_WIDTH = 9;
constexpr uint64_t LARGEST_PLAIN_SIZE = 999999999;  // nine digits
constexpr uint64_t LARGEST_SCALED_SIZE = 99999999;  // eight digits and the unit

// Writes value right-aligned in width characters, blanks before it. The
// callers' values have at most width digits.
void putRightAligned(char* field, unsigned width, uint64_t value) {
    unsigned at = width;
    do {
        field[--at] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && at > 0);
    std::memset(field, ' ', at);
}

// Two digits, with a leading zero; every date and time field holds at most two.
void putTwoDigits(char* field, unsigned value) {
    field[0] = char('0' + value / 10 % 10);
    field[1] = char('0' + value % 10);
}

// text, then blanks up to width; text holds at most width characters.
void putPadded(char* field, const char* text, size_t length, size_t width) {
    std::memcpy(field, text, length);
    std::memset(field + length, ' ', width - length);
}

// The size field, nine characters: the size in bytes, right-aligned; from ten
// digits on, in the smallest unit of 1024 (K, M, G, T, P, E) that keeps it
// within eight digits, rounded down: " 1234567K".
void formatSize(uint64_t size, char* field /* SIZE_FIELD_WIDTH */) {
    if (size <= LARGEST_PLAIN_SIZE) {
        putRightAligned(field, SIZE_FIELD_WIDTH, size);
        return;
    }
    static const char UNITS[] = "KMGTPE";
    unsigned unit = 0;
    uint64_t scaled = size / 1024;
    while (scaled > LARGEST_SCALED_SIZE && UNITS[unit + 1] != '\0') {
        scaled /= 1024;
        ++unit;
    }
    putRightAligned(field, SIZE_FIELD_WIDTH - 1, scaled);
    field[SIZE_FIELD_WIDTH - 1] = UNITS[unit];
}

// Splits a found name at its last full stop: the name part (at most 8
// characters) and the extension with its full stop (at most 4).
void splitName(const char* found, const char** name, size_t* nameLength, const char** extension,
               size_t* extensionLength) {
    const char* dot = std::strrchr(found, '.');
    *name = found;
    *nameLength = std::min<size_t>(dot ? size_t(dot - found) : std::strlen(found), 8);
    *extension = dot ? dot : "";
    *extensionLength = dot ? std::min<size_t>(std::strlen(dot), 4) : 0;
}

// The date field shows the year modulo 100, so that every year keeps two digits.
unsigned shownYear(const FDATE& date) { return (date.year + 80u) % 100u; }

// Formats one record in the extension-first layout of the sort: kind, the
// extension in positions 1-4, the name in 5-12, then size, date and time:
// "B.EXT NAME    |SIZE     |dd-mm-yy|hh:mm", the rest of the record zero.
void formatRecord(DirEntry* entry, const FILEFINDBUF& found, bool parent) {
    const char* name;
    const char* extension;
    size_t nameLength;
    size_t extensionLength;
    if (parent) {
        name = found.achName;
        nameLength = strnlen(found.achName, 8);
        extension = "";
        extensionLength = 0;
    } else {
        splitName(found.achName, &name, &nameLength, &extension, &extensionLength);
    }
    char* text = entry->text;
    text[ENTRY_KIND] = 'B';
    putPadded(text + 1, extension, extensionLength, 4);
    putPadded(text + 5, name, nameLength, 8);
    text[ENTRY_SEPARATOR] = char(0xB3);
    formatSize(found.cbFile, text + ENTRY_SIZE);
    text[ENTRY_SIZE + SIZE_FIELD_WIDTH] = char(0xB3);
    putTwoDigits(text + ENTRY_DATE, found.fdateLastWrite.day);
    text[ENTRY_DATE + 2] = '-';
    putTwoDigits(text + ENTRY_DATE + 3, found.fdateLastWrite.month);
    text[ENTRY_DATE + 5] = '-';
    putTwoDigits(text + ENTRY_DATE + 6, shownYear(found.fdateLastWrite));
    text[ENTRY_DATE + 8] = char(0xB3);
    putTwoDigits(text + ENTRY_TIME, found.ftimeLastWrite.hours);
    text[ENTRY_TIME + 2] = ':';
    putTwoDigits(text + ENTRY_TIME + 3, found.ftimeLastWrite.minutes);
    std::memset(text + ENTRY_TAG, 0, sizeof entry->text - ENTRY_TAG);
    text[ENTRY_YEAR] = entryHiddenYear(found.fdateLastWrite.year);
}

// Lower-cases the kind marker, the name and the extension of a file record,
// the letters of code page 437 with their small letters included (É to é).
// Only these positions can hold letters, except a size unit, which keeps its capital.
void lowerCaseKey(DirEntry* entry) { lowerNameLetters(entry->text, ENTRY_KEY_LENGTH); }

// Formats and completes the record of one found entry; its allocated space
// goes into the total.
void addRecord(DirEntry* entry, const FILEFINDBUF& found, bool parent, uint64_t* total) {
    formatRecord(entry, found, parent);
    if (found.attrFile & FILE_DIRECTORY) {
        entry->text[ENTRY_KIND] = DIRECTORY_MARKER;
        std::memcpy(entry->text + ENTRY_SIZE, parent ? PARENT_LABEL : SUBDIRECTORY_LABEL, 9);
    } else {
        lowerCaseKey(entry);
    }
    if (found.attrFile & FILE_HIDDEN) entry->text[ENTRY_SEPARATOR] = char(0xB4);
    *total += found.cbFileAlloc;
}

void storeEmptyRecord(DirEntry* entry) {
    std::memcpy(entry->text, EMPTY_DIRECTORY_RECORD, sizeof entry->text);
}

// The next entry of the search; any failure is the end of the directory.
bool findNext(HDIR handle, FILEFINDBUF* found) {
    USHORT count = 1;
    state.lastReturnCode = DosFindNext(handle, found, sizeof *found, &count);
    return state.lastReturnCode == NO_ERROR;
}

// Whether the last listing left entries out (and told the user so), and
// whether its folder could not be read.
bool lastListingLeftOut = false;
bool lastListingRefused = false;

// A directory larger than a panel shows its first records; the user is told
// how many were left out.
void reportEntriesNotShown(uint64_t notShown) {
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer,
                  "%llu entries not shown (limit %u)", static_cast<unsigned long long>(notShown),
                  unsigned(PANEL_CAPACITY));
    showMessage(state.messageBuffer, state.colours.infoColour);
}

// Rewrites a sorted record from the extension-first layout into the shown
// one: the name to positions 1-8, the extension to 9-12.
void moveNameFirst(DirEntry* entry) {
    char extension[4];
    std::memcpy(extension, entry->text + 1, 4);
    std::memmove(entry->text + ENTRY_NAME, entry->text + 5, 8);
    std::memcpy(entry->text + ENTRY_EXTENSION, extension, 4);
}

// The eight bytes at text as one number, the first byte highest, so that the
// numbers compare as the bytes do (unsigned): one load, not eight.
uint64_t eightBytes(const char* text) {
    uint64_t value;
    std::memcpy(&value, text, sizeof value);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value;
}

// The order of compareEntryKeys, inlined for the sort: the key's 13 bytes as
// two numbers, the second of bytes 8 to 12 (the record goes on past them).
bool keyBefore(const DirEntry& a, const DirEntry& b) {
    static_assert(ENTRY_KEY_LENGTH == 13 && sizeof a.text >= 16);
    uint64_t first = eightBytes(a.text);
    uint64_t other = eightBytes(b.text);
    if (first != other) return first < other;
    return eightBytes(a.text + 8) >> 24 < eightBytes(b.text + 8) >> 24;
}

}  // namespace

uint16_t scanDirectory(DirEntry* entries, uint64_t* total, bool* refused) {
    *total = 0;
    if (refused) *refused = false;
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF found{};
    USHORT count = 1;
    state.lastReturnCode = DosFindFirst("*.*", &handle, state.settings.listAttributes, &found,
                                        sizeof found, &count, 0);
    lastListingLeftOut = false;
    lastListingRefused = state.lastReturnCode == ERROR_ACCESS_DENIED;
    if (state.lastReturnCode == ERROR_NO_MORE_FILES) {
        storeEmptyRecord(&entries[0]);
        return 0;
    }
    if (state.lastReturnCode == ERROR_ACCESS_DENIED) {
        // A folder the user may enter but not read: nothing is wrong with the
        // machine, so it is reported and the program goes on.
        reportError("error opening directory search = SYS%.4hu", state.lastReturnCode);
        if (refused)
            *refused = true;
        else
            storeEmptyRecord(&entries[0]);
        return 0;
    }
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("error opening directory search = SYS%.4hu", state.lastReturnCode);

    unsigned index = 0;
    uint64_t notShown = 0;
    bool more = true;
    if (found.achName[0] == '.') {
        // The directory's own entry is not listed; the one after it is the parent.
        more = findNext(handle, &found);
        if (more) addRecord(&entries[index++], found, true, total);
    } else {
        addRecord(&entries[index++], found, false, total);
    }
    while (more && findNext(handle, &found)) {
        if (index < PANEL_CAPACITY)
            addRecord(&entries[index++], found, false, total);
        else
            ++notShown;
    }

    state.lastReturnCode = DosFindClose(handle);
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("error closing directory search = SYS%.4hu", state.lastReturnCode);
    if (index == 0) storeEmptyRecord(&entries[0]);
    lastListingLeftOut = notShown > 0;
    if (notShown > 0) reportEntriesNotShown(notShown);
    return uint16_t(index);
}

uint16_t listDirectory(DirEntry* entries, uint64_t* total, bool* refused) {
    *total = 0;
    uint64_t listedTotal = 0;
    uint16_t count = scanDirectory(entries, &listedTotal, refused);
    std::sort(entries, entries + count, keyBefore);
    for (uint16_t i = 0; i < count; ++i) moveNameFirst(&entries[i]);
    *total += listedTotal;
    return count;
}

bool lastListingLeftEntriesOut() { return lastListingLeftOut; }

bool lastListingWasRefused() { return lastListingRefused; }
