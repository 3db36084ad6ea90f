// The cell screen behind the Vio calls: 25 x 80 cells held in memory.
#pragma once

#include "platform/os2.h"

struct ScreenCellBytes {
    UCHAR character;
    BYTE attribute;
};

struct CellScreen {
    ScreenCellBytes cells[SCREEN_ROWS][SCREEN_COLUMNS];
    USHORT cursorRow;
    USHORT cursorColumn;
    unsigned long changeCount;  // bumped on every change, so a renderer can tell
};

// The one screen. Backends read it to show it; the Vio calls write it.
const CellScreen& cellScreen();
// Blank cells in attribute 0x07, cursor at the top left.
void resetCellScreen();
