// The cursor bar, scrolling and tags.
#pragma once

#include <cstdint>

#include "core/state.h"

void moveCursorDown();
void scrollListUp();
void scrollListDown();
void toggleTag(uint16_t row, uint16_t column);
void redrawPanel(PanelSide side);
// The name of the first tagged entry of the active panel, or of the entry under
// the bar, or the empty string. name holds at least 13 characters.
void selectedFileName(char* name);
void untagParentEntries();
uint16_t activeEntryCount();
