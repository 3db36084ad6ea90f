// Reading the current directory into a panel's records.
#pragma once

#include <cstdint>

#include "core/state.h"

// Lists the current directory into entries, sorted, and sets total to the
// allocated space of the listed entries. Returns the number of records; 0 for
// an empty directory, whose record then stands at index 0.
// A directory that may be entered but not read is reported and not fatal:
// with refused given, *refused is set and entries stay as they were; without
// it, the listing is the empty one.
uint16_t listDirectory(DirEntry* entries, uint64_t* total, bool* refused = nullptr);

// The search loop of listDirectory: the records unsorted, extension first.
uint16_t scanDirectory(DirEntry* entries, uint64_t* total, bool* refused = nullptr);

// Whether the last listing found more entries than a panel holds (and told
// the user how many it left out).
bool lastListingLeftEntriesOut();
// Whether the last listing's folder could not be read (and was reported).
bool lastListingWasRefused();
