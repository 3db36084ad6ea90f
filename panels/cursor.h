// The cursor bar, scrolling and tags.
#pragma once

#include <cstdint>

#include "core/state.h"

void moveCursorDown();
// Moves the bar onto list row row of the panel of column, making that panel
// the active one when it is not: the bar leaves its old place, is drawn at the
// new one, the panel is activated, and the cursor fields follow.
void moveCursorBarTo(uint16_t row, uint16_t column);
void scrollListUp();
void scrollListDown();
void toggleTag(uint16_t row, uint16_t column);
void redrawPanel(PanelSide side);
// What the callers of selectedFileName hold: the name is at most 12
// characters, the buffer has room to spare.
constexpr unsigned SELECTED_NAME_SIZE = 20;
// The name of the first tagged entry of the active panel, or of the entry under
// the bar, or the empty string. name holds at least 13 characters.
void selectedFileName(char* name);
void untagParentEntries();
uint16_t activeEntryCount();
