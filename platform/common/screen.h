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
// A copy of the screen between two writes, for a thread that shows it while
// the program's thread goes on drawing.
CellScreen snapshotCellScreen();
// Called with the screen locked after every change (from the thread that
// wrote); it must be quick and must not touch the screen. nullptr for none.
void setCellScreenListener(void (*listener)());
// Blank cells in attribute 0x07, cursor at the top left.
void resetCellScreen();
