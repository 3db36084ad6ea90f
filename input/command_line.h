// The command line on row 24: the text area after the prompt, edited on the
// screen itself, the history ring, and running a typed line.
#pragma once

#include <cstdint>

#include "core/state.h"

// The length of the prompt, which is also the first column of the text area.
uint16_t promptLength();
// Reads the text cursor into textCursorRow and textCursorColumn.
void readTextCursor();

// The editing keys; each works from the text cursor read by readTextCursor.
void clearTextArea();
void moveTextCursorLeft();
void moveTextCursorRight();
void deleteUnderTextCursor();
void blankLeftOfTextCursor();
void typeCharacter(unsigned char character);

// Keypad Up shows the current slot and steps back; keypad Down steps forward
// and shows that slot.
void recallCurrentHistorySlot();
void recallNextHistorySlot();

// Enter: opens the entry under the bar when the text cursor stands right after
// the prompt, else runs the typed line.
void runEnterKey();
