// The cursor bar: drawing it, its moves, scrolling a list under it, and the
// entry it stands on.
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

// The keys' moves of the bar: down and up by one entry (scrolling at the ends
// of the list), to the other panel, and Insert's tag and step down.
void moveBarDown();
void moveBarUp();
void switchPanel();
// Grey Page Down and Page Up: the bar a page of 19 entries down or up, the
// first or last entry at most; grey Home and End: the first and the last
// entry. The list scrolls as far as single steps would scroll it.
void moveBarPageDown();
void moveBarPageUp();
void moveBarToFirstEntry();
void moveBarToLastEntry();
void toggleTagAndMoveDown();

void moveCursorDown();
// Moves the bar onto list row row of the panel of column, making that panel
// the active one when it is not: the bar leaves its old place, is drawn at the
// new one, the panel is activated, and the cursor fields follow.
void moveCursorBarTo(uint16_t row, uint16_t column);
void scrollListUp();
void scrollListDown();
void redrawPanel(PanelSide side);
// What the callers of selectedFileName hold: the name is at most 12
// characters, the buffer has room to spare.
constexpr unsigned SELECTED_NAME_SIZE = 20;
// The name of the first tagged entry of the active panel, or of the entry under
// the bar, or the empty string. name holds at least 13 characters.
void selectedFileName(char* name);
uint16_t activeEntryCount();
