// The DirEntry record and its helpers.
//
// Positions, from 0: 0 kind marker ('A' directory, 'b' file); 1-8 name; 9-12
// extension with its full stop; 13 separator (0xB4 when hidden); 14-22 size or
// the directory label; 23 separator; 24-31 date dd-mm-yy; 32 separator; 33-37
// time hh:mm; 38 tag mark (0x1B when tagged); 39 not shown: 0, or the year
// where the two digits of the date do not tell it (see entryHiddenYear).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/state.h"

constexpr unsigned ENTRY_KIND = 0;
constexpr unsigned ENTRY_NAME = 1;
constexpr unsigned ENTRY_EXTENSION = 9;
constexpr unsigned ENTRY_SEPARATOR = 13;
constexpr unsigned ENTRY_SIZE = 14;
constexpr unsigned ENTRY_DATE = 24;
constexpr unsigned ENTRY_TIME = 33;
constexpr unsigned ENTRY_TAG = 38;
constexpr unsigned ENTRY_YEAR = 39;
static_assert(ENTRY_YEAR == sizeof(DirEntry::text) - 1);
constexpr unsigned ENTRY_SHOWN_LENGTH = 38;  // positions 1 to 38 are shown
constexpr unsigned ENTRY_KEY_LENGTH = 13;    // positions 0 to 12 are the sort key
constexpr char DIRECTORY_MARKER = 'A';
constexpr char FILE_MARKER = 'b';
constexpr char TAG_MARK = 0x1B;
constexpr unsigned FILE_NAME_SIZE = 13;  // name, full stop, extension and terminator

// Negative, zero or positive as positions 0 to 12 of a compare with those of b,
// byte by byte as unsigned values.
int16_t compareEntryKeys(const DirEntry* a, const DirEntry* b);

// The name and extension without their trailing blanks, joined: readme.txt, OS2, ..
void entryFileName(const DirEntry* entry, char* name /* FILE_NAME_SIZE */);

// The date and time fields packed as the file system stores them: date in the
// high 16 bits, time in the low 16 bits. The year is the one position 39 holds,
// else the one the two digits shown stand for (1980 to 2079).
void entryTimestamp(const DirEntry* entry, uint32_t* stamp);

// What position 39 of a record holds for a year counted from 1980 (0 to 127):
// 0 for 1980 to 2079, which the two digits shown tell; for 2080 to 2107, which
// they would tell as 1980 to 2007, 0x80 with the year in the low seven bits.
char entryHiddenYear(unsigned storedYear);

// Writes directory, a backslash unless it ends with one, and name into out.
// Returns out, or nullptr (and out empty) when the result does not fit capacity.
char* joinPath(const char* directory, const char* name, char* out, size_t capacity);

bool entryIsDirectory(const DirEntry* entry);
bool entryIsTagged(const DirEntry* entry);
bool entryIsParent(const DirEntry* entry);
