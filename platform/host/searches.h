// Directory searches: one entry per call, many open at once.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "platform/host/short_names.h"

namespace hostfs {

// Closes every search (a new drive table).
void closeAllSearches();

// The status that the last delivery of a deleting walk's search
// (FIND_DELETES_FILES) took of its entry, handed to the delete of that same
// entry that follows (Erase deletes each file right after its search
// delivered it, with the search still open). Given only when the entry is the
// folder table's entry index, its search is still open and the table's
// generation is what it was at the delivery (this program has changed nothing
// in the folder since); it is given once, and the next delivery of any search
// forgets it.
bool takeDeliveredStatus(const FolderTable* table, uint32_t index, struct stat& own);

}  // namespace hostfs
