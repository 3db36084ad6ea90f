// Reading the current directory into a panel's records: one formatted record
// per entry found, sorted by kind, extension and name.
#include "panels/listing.h"

#include <algorithm>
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
// The size text has nine characters; the buffer holds any 64-bit number.
constexpr unsigned SIZE_TEXT = 24;
constexpr uint64_t LARGEST_PLAIN_SIZE = 999999999;  // nine digits
constexpr uint64_t LARGEST_SCALED_SIZE = 99999999;  // eight digits and the unit

// The size field: the size in bytes, right-aligned in nine characters; from
// ten digits on, in the smallest unit of 1024 (K, M, G, T, P, E) that keeps
// it within eight digits, rounded down: " 1234567K".
void formatSize(uint64_t size, char* field /* SIZE_TEXT */) {
    if (size <= LARGEST_PLAIN_SIZE) {
        std::snprintf(field, SIZE_TEXT, "%9llu", static_cast<unsigned long long>(size));
        return;
    }
    static const char UNITS[] = "KMGTPE";
    unsigned unit = 0;
    uint64_t scaled = size / 1024;
    while (scaled > LARGEST_SCALED_SIZE && UNITS[unit + 1] != '\0') {
        scaled /= 1024;
        ++unit;
    }
    std::snprintf(field, SIZE_TEXT, "%8llu%c", static_cast<unsigned long long>(scaled),
                  UNITS[unit]);
}

// Splits a found name at its last full stop: the name part (at most 8
// characters) and the extension with its full stop (at most 4).
void splitName(const char* found, char* name /* 9 */, char* extension /* 5 */) {
    const char* dot = std::strrchr(found, '.');
    size_t nameLength = dot ? size_t(dot - found) : std::strlen(found);
    size_t extensionLength = dot ? std::strlen(dot) : 0;
    nameLength = std::min<size_t>(nameLength, 8);
    extensionLength = std::min<size_t>(extensionLength, 4);
    std::memcpy(name, found, nameLength);
    name[nameLength] = '\0';
    std::memcpy(extension, dot ? dot : "", extensionLength);
    extension[extensionLength] = '\0';
}

// The date field shows the year modulo 100, so that every year keeps two digits.
unsigned shownYear(const FDATE& date) { return (date.year + 80u) % 100u; }

// Formats one record in the extension-first layout of the sort: kind, the
// extension in positions 1-4, the name in 5-12, then size, date and time.
void formatRecord(DirEntry* entry, const FILEFINDBUF& found, bool parent) {
    char name[9];
    char extension[5];
    if (parent) {
        std::snprintf(name, sizeof name, "%.8s", found.achName);
        extension[0] = '\0';
    } else {
        splitName(found.achName, name, extension);
    }
    char size[SIZE_TEXT];
    formatSize(found.cbFile, size);
    std::snprintf(entry->text, sizeof entry->text,
                  "B%-4s%-8s\xB3%9.9s\xB3%02u-%02u-%02u\xB3%02u:%02u", extension, name, size,
                  unsigned(found.fdateLastWrite.day), unsigned(found.fdateLastWrite.month),
                  shownYear(found.fdateLastWrite), unsigned(found.ftimeLastWrite.hours),
                  unsigned(found.ftimeLastWrite.minutes));
    entry->text[ENTRY_YEAR] = entryHiddenYear(found.fdateLastWrite.year);
}

// Lower-cases the kind marker, the name and the extension of a file record.
// Only these positions can hold letters, except a size unit, which keeps its capital.
void lowerCaseKey(DirEntry* entry) { lowerLetters(entry->text, ENTRY_KEY_LENGTH); }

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

}  // namespace

uint16_t scanDirectory(DirEntry* entries, uint64_t* total, bool* refused) {
    *total = 0;
    if (refused) *refused = false;
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF found{};
    USHORT count = 1;
    state.lastReturnCode = DosFindFirst("*.*", &handle, state.settings.listAttributes, &found,
                                        sizeof found, &count, 0);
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
    if (notShown > 0) reportEntriesNotShown(notShown);
    return uint16_t(index);
}

uint16_t listDirectory(DirEntry* entries, uint64_t* total, bool* refused) {
    *total = 0;
    uint64_t listedTotal = 0;
    uint16_t count = scanDirectory(entries, &listedTotal, refused);
    std::sort(entries, entries + count, [](const DirEntry& a, const DirEntry& b) {
        return compareEntryKeys(&a, &b) < 0;
    });
    for (uint16_t i = 0; i < count; ++i) moveNameFirst(&entries[i]);
    *total += listedTotal;
    return count;
}
