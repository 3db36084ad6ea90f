// Writing one entry line of a panel: the 38 shown characters of a record at
// column 1 (left panel) or 41 (right panel) of a list row.
#pragma once

#include "core/state.h"

// The column of the first entry character of a panel: 1 or 41.
unsigned entryColumn(PanelSide side);
// The colour of an entry line that is not under the bar: tagged or not.
BYTE normalEntryColour(const DirEntry* entry);
void writeEntryLine(const DirEntry* entry, unsigned row, PanelSide side, BYTE colour);
