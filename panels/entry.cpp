// The DirEntry record helpers: comparing keys, reading the name and the time
// stamp back, and joining a directory with a name.
#include "panels/entry.h"

#include <cstring>

#include "core/text.h"

namespace {

// The number of characters of field up to its last printable one, the
// letters of code page 437 included (a short name may end in É).
unsigned trimmedLength(const char* field, unsigned width) { return unsigned(nameTextLength(field, width)); }

// Reads an unsigned number of at most two digits at text[*at], then skips the
// separator when it follows. Missing digits read as 0.
unsigned readTwoDigits(const char* text, unsigned* at, char separator) {
    unsigned value = 0;
    for (unsigned digits = 0; digits < 2 && text[*at] >= '0' && text[*at] <= '9'; ++digits)
        value = value * 10 + unsigned(text[(*at)++] - '0');
    if (separator != '\0' && text[*at] == separator) ++*at;
    return value;
}

}  // namespace

int16_t compareEntryKeys(const DirEntry* a, const DirEntry* b) {
    int difference = std::memcmp(a->text, b->text, ENTRY_KEY_LENGTH);
    return int16_t((difference > 0) - (difference < 0));
}

void entryFileName(const DirEntry* entry, char* name) {
    unsigned nameLength = trimmedLength(entry->text + ENTRY_NAME, 8);
    unsigned extensionLength = trimmedLength(entry->text + ENTRY_EXTENSION, 4);
    std::memcpy(name, entry->text + ENTRY_NAME, nameLength);
    std::memcpy(name + nameLength, entry->text + ENTRY_EXTENSION, extensionLength);
    name[nameLength + extensionLength] = '\0';
}

void entryTimestamp(const DirEntry* entry, uint32_t* stamp) {
    unsigned at = ENTRY_DATE;
    unsigned day = readTwoDigits(entry->text, &at, '-');
    unsigned month = readTwoDigits(entry->text, &at, '-');
    unsigned shownYear = readTwoDigits(entry->text, &at, '\0');
    at = ENTRY_TIME;
    unsigned hour = readTwoDigits(entry->text, &at, ':');
    unsigned minute = readTwoDigits(entry->text, &at, '\0');

    // The field shows the year modulo 100: 80 to 99 stand for 1980 to 1999,
    // 00 to 79 for 2000 to 2079, unless the record holds the year itself.
    // The stored year counts from 1980.
    unsigned storedYear = shownYear >= 80 ? shownYear - 80 : shownYear + 20;
    UCHAR hiddenYear = UCHAR(entry->text[ENTRY_YEAR]);
    if (hiddenYear & 0x80) storedYear = hiddenYear & 0x7Fu;
    uint32_t date = (day & 0x1F) | (month & 0x0F) << 5 | (storedYear & 0x7F) << 9;
    uint32_t time = (hour & 0x1F) << 11 | (minute & 0x3F) << 5;
    *stamp = date << 16 | time;
}

char entryHiddenYear(unsigned storedYear) {
    return storedYear >= 100 ? char(0x80 | (storedYear & 0x7F)) : '\0';
}

char* joinPath(const char* directory, const char* name, char* out, size_t capacity) {
    size_t directoryLength = std::strlen(directory);
    size_t nameLength = std::strlen(name);
    bool needsSeparator = directoryLength > 0 && directory[directoryLength - 1] != '\\';
    size_t length = directoryLength + (needsSeparator ? 1 : 0) + nameLength;
    if (capacity == 0) return nullptr;
    if (length >= capacity) {
        out[0] = '\0';
        return nullptr;
    }
    // memmove: a caller may join onto the directory text held in out itself.
    std::memmove(out, directory, directoryLength);
    if (needsSeparator) out[directoryLength] = '\\';
    std::memmove(out + length - nameLength, name, nameLength);
    out[length] = '\0';
    return out;
}

bool entryIsDirectory(const DirEntry* entry) { return entry->text[ENTRY_KIND] == DIRECTORY_MARKER; }

bool entryIsTagged(const DirEntry* entry) { return entry->text[ENTRY_TAG] == TAG_MARK; }

bool entryIsParent(const DirEntry* entry) { return entry->text[ENTRY_NAME] == '.'; }
