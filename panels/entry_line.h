// Writing text into the panels, above all one entry line: the 38 shown
// characters of a record at column 1 (left panel) or 41 (right panel) of a list row.
#pragma once

#include "core/state.h"

// The first column of a panel: 0 or 40.
unsigned panelOffset(PanelSide side);
// The column of the first entry character of a panel: 1 or 41.
unsigned entryColumn(PanelSide side);
// Writes length characters of text at row and column in colour.
void writePanelText(const char* text, unsigned length, unsigned row, unsigned column, BYTE colour);
// Writes text centred in the panel's 40 columns of row.
void writeCentredInPanel(const char* text, unsigned row, PanelSide side, BYTE colour);
// The colour of an entry line that is not under the bar: tagged or not.
BYTE normalEntryColour(const DirEntry* entry);
void writeEntryLine(const DirEntry* entry, unsigned row, PanelSide side, BYTE colour);
