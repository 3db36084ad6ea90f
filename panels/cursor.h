// The cursor bar's moves: by one entry, to the other panel, onto a row, and
// scrolling a list under it. Drawing the bar and the entry it stands on are
// panel_rows', which its users get here too.
#pragma once

#include <cstdint>

#include "core/state.h"
#include "panels/panel_rows.h"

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
// What the callers of selectedFileName hold: the name is at most 12
// characters, the buffer has room to spare.
constexpr unsigned SELECTED_NAME_SIZE = 20;
// The name of the first tagged entry of the active panel, or of the entry under
// the bar, or the empty string. name holds at least 13 characters.
void selectedFileName(char* name);
uint16_t activeEntryCount();
