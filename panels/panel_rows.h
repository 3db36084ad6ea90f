// The entries on a panel's list rows: which record a row shows, drawing it
// with or without the cursor bar, and drawing a panel's rows again. What the
// bar's moves, the panels' reading and the tags share.
#pragma once

#include <cstdint>

#include "core/state.h"

// The record on a list row of a panel (for an empty panel, on row 3, its
// empty-directory record), or nullptr when the row is no list row.
DirEntry* entryOnRow(PanelSide side, unsigned row);
// The entry under the cursor bar of panel when the bar stands on a list row
// that holds an entry; nullptr otherwise.
DirEntry* entryUnderCursor(Panel& panel);

// Draws the entry under the cursor bar in its normal colours.
void drawCursorNormal();
// Draws the entry of list row row in the bar's colours, in the panel of column.
void drawCursorHighlighted(uint16_t row, uint16_t column);

// Draws the shown rows of the panel again, and the bar.
void redrawPanel(PanelSide side);
