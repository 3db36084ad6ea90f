// The Vio calls on the cell screen.
//
// Strings run on across row ends as on the old platform and stop at the end of
// the screen; a start outside the screen writes or reads nothing.
#include "platform/common/screen.h"

#include <mutex>

#include "platform/backend.h"

namespace {

// The cells are written by the program's thread and may be read meanwhile by
// a thread that shows them; each write holds this lock for its few cells.
std::mutex screenMutex;
// Set and called with screenMutex held, so it cannot be swapped while a call to it is running.
void (*changeListener)() = nullptr;

// Filled during static initialisation, so the screen holds spaces rather than zero characters
// before the first Vio call.
CellScreen screen = [] {
    CellScreen s{};
    for (auto& row : s.cells)
        for (auto& cell : row) cell = {' ', 0x07};
    return s;
}();

constexpr unsigned CELL_COUNT = SCREEN_ROWS * SCREEN_COLUMNS;

// The index must be below CELL_COUNT; startIndex and cellsFrom together ensure that for the calls
// below. With 80 columns, index 85 is row 1, column 5.
ScreenCellBytes& cellAt(unsigned index) {
    return screen.cells[index / SCREEN_COLUMNS][index % SCREEN_COLUMNS];
}

// The linear index of (row, col), or an error when the start is off the screen.
USHORT startIndex(USHORT row, USHORT col, unsigned* index) {
    // The row is tested first, so a start that is wrong in both gives the row error. The index is
    // set only on success.
    if (row >= SCREEN_ROWS) return ERROR_VIO_ROW;
    if (col >= SCREEN_COLUMNS) return ERROR_VIO_COL;
    *index = unsigned(row) * SCREEN_COLUMNS + col;
    return NO_ERROR;
}

// Cuts a count to the cells left on the screen: from row 24, column 70 the index is 1990, so a
// request for 20 gives 10. An index above CELL_COUNT would wrap the unsigned subtraction to a huge
// room.
unsigned cellsFrom(unsigned index, unsigned wanted) {
    unsigned room = CELL_COUNT - index;
    return wanted < room ? wanted : room;
}

// The caller must hold screenMutex, as the listener runs inside it. The mutex is not recursive, so
// a listener that took a snapshot or wrote to the screen would block itself.
void changed() {
    ++screen.changeCount;
    if (changeListener) changeListener();
}

using ScreenLock = std::lock_guard<std::mutex>;

// Clips a rectangle to the screen; false when nothing of it is on the screen.
bool clipRectangle(USHORT& top, USHORT& left, USHORT& bottom, USHORT& right) {
    // Only the far edges are moved. A rectangle that starts off the screen is caught by the
    // comparison below: rows 30 to 40 become 30 to 24, which is empty.
    if (bottom >= SCREEN_ROWS) bottom = SCREEN_ROWS - 1;
    if (right >= SCREEN_COLUMNS) right = SCREEN_COLUMNS - 1;
    return top <= bottom && left <= right;
}

ScreenCellBytes fillCell(const BYTE* pCell) {
    return pCell ? ScreenCellBytes{pCell[0], pCell[1]} : ScreenCellBytes{' ', 0x07};
}

// Moves rows within the rectangle in place and fills the rows left free. It takes no lock itself,
// because VioWrtTTY calls it with screenMutex already held and a second lock would deadlock.
void scrollRows(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines,
                const BYTE* pCell, bool up) {
    if (!clipRectangle(top, left, bottom, right)) return;
    ScreenCellBytes fill = fillCell(pCell);
    unsigned height = bottom - top + 1;
    // A count as large as the height or larger clears the whole rectangle; 0 leaves the cells as
    // they are but still counts as a change.
    unsigned shift = lines < height ? lines : height;
    // Walks from the edge the rows move towards, so each source row is read before it is
    // overwritten. The opposite order would copy one row over and over.
    for (unsigned step = 0; step < height; ++step) {
        unsigned row = up ? top + step : bottom - step;
        unsigned from = up ? row + shift : row - shift;
        // In rows 0 to 4 with a shift of 2, scrolling up gives row 2 the old row 4 and fills row
        // 3, since 5 is past the bottom. Scrolling down, row 1 minus 2 wraps to a huge unsigned
        // number that would pass the test against top, so row >= shift is needed as well.
        bool inside = up ? from <= bottom : (row >= shift && from >= top);
        for (unsigned col = left; col <= right; ++col)
            screen.cells[row][col] = inside ? screen.cells[from][col] : fill;
    }
    changed();
}

// The sideways twin of scrollRows, with the same need for the lock to be held and the same
// treatment of fill and large counts.
void scrollColumns(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT columns,
                   const BYTE* pCell, bool toLeft) {
    if (!clipRectangle(top, left, bottom, right)) return;
    ScreenCellBytes fill = fillCell(pCell);
    unsigned width = right - left + 1;
    unsigned shift = columns < width ? columns : width;
    for (unsigned row = top; row <= bottom; ++row) {
        // Each row is walked from the side the cells move towards, for the same reason as in
        // scrollRows. In columns 10 to 14 with a shift of 2 to the left, 10 to 12 take 12 to 14,
        // and 13 and 14 are filled.
        for (unsigned step = 0; step < width; ++step) {
            unsigned col = toLeft ? left + step : right - step;
            unsigned from = toLeft ? col + shift : col - shift;
            bool inside = toLeft ? from <= right : (col >= shift && from >= left);
            screen.cells[row][col] = inside ? screen.cells[row][from] : fill;
        }
    }
    changed();
}

}  // namespace

// Gives the live screen without a lock, so it suits the thread that writes; another thread should
// take a snapshot.
const CellScreen& cellScreen() { return screen; }

// The returned copy is complete before the lock is released, so it cannot mix cells from before
// and after a write.
CellScreen snapshotCellScreen() {
    ScreenLock lock(screenMutex);
    return screen;
}

void setCellScreenListener(void (*listener)()) {
    ScreenLock lock(screenMutex);
    changeListener = listener;
}

// changeCount goes on counting instead of returning to 0, so a renderer that compares counts
// notices the reset.
void resetCellScreen() {
    ScreenLock lock(screenMutex);
    for (auto& row : screen.cells)
        for (auto& cell : row) cell = {' ', 0x07};
    screen.cursorRow = 0;
    screen.cursorColumn = 0;
    changed();
}

// The whole string gets the one attribute at pAttr. Text that does not fit before the end of the
// screen is dropped without an error.
USHORT VioWrtCharStrAtt(const CHAR* pch, USHORT cb, USHORT row, USHORT col, const BYTE* pAttr,
                        HVIO) {
    if (USHORT fault = platformFault("VioWrtCharStrAtt")) return fault;
    ScreenLock lock(screenMutex);
    unsigned index;
    if (USHORT error = startIndex(row, col, &index)) return error;
    unsigned count = cellsFrom(index, cb);
    for (unsigned i = 0; i < count; ++i) cellAt(index + i) = {UCHAR(pch[i]), *pAttr};
    changed();
    return NO_ERROR;
}

// Leaves the attributes alone, so the text takes on the colours already there.
USHORT VioWrtCharStr(const CHAR* pch, USHORT cb, USHORT row, USHORT col, HVIO) {
    if (USHORT fault = platformFault("VioWrtCharStr")) return fault;
    ScreenLock lock(screenMutex);
    unsigned index;
    if (USHORT error = startIndex(row, col, &index)) return error;
    unsigned count = cellsFrom(index, cb);
    for (unsigned i = 0; i < count; ++i) cellAt(index + i).character = UCHAR(pch[i]);
    changed();
    return NO_ERROR;
}

// Repeats the single character at pch and keeps the attributes; 100 of them from row 24, column 0
// fill just the last 80 cells.
USHORT VioWrtNChar(const CHAR* pch, USHORT cb, USHORT row, USHORT col, HVIO) {
    if (USHORT fault = platformFault("VioWrtNChar")) return fault;
    ScreenLock lock(screenMutex);
    unsigned index;
    if (USHORT error = startIndex(row, col, &index)) return error;
    unsigned count = cellsFrom(index, cb);
    for (unsigned i = 0; i < count; ++i) cellAt(index + i).character = UCHAR(*pch);
    changed();
    return NO_ERROR;
}

// The counterpart of VioWrtNChar: recolours cells and keeps their characters.
USHORT VioWrtNAttr(const BYTE* pAttr, USHORT cb, USHORT row, USHORT col, HVIO) {
    if (USHORT fault = platformFault("VioWrtNAttr")) return fault;
    ScreenLock lock(screenMutex);
    unsigned index;
    if (USHORT error = startIndex(row, col, &index)) return error;
    unsigned count = cellsFrom(index, cb);
    for (unsigned i = 0; i < count; ++i) cellAt(index + i).attribute = *pAttr;
    changed();
    return NO_ERROR;
}

// Takes no lock, which relies on the caller being the thread that writes the screen.
USHORT VioReadCellStr(CHAR* pchCellStr, USHORT* pcb, USHORT row, USHORT col, HVIO) {
    if (USHORT fault = platformFault("VioReadCellStr")) return fault;
    unsigned index;
    if (USHORT error = startIndex(row, col, &index)) {
        *pcb = 0;
        return error;
    }
    // *pcb holds bytes, going in as the buffer size and coming out as the amount stored. A cell
    // takes two, so 7 bytes give 3 cells and come back as 6.
    unsigned count = cellsFrom(index, *pcb / 2);
    for (unsigned i = 0; i < count; ++i) {
        pchCellStr[2 * i] = CHAR(cellAt(index + i).character);
        pchCellStr[2 * i + 1] = CHAR(cellAt(index + i).attribute);
    }
    *pcb = USHORT(count * 2);
    return NO_ERROR;
}

USHORT VioWrtCellStr(const CHAR* pchCellStr, USHORT cb, USHORT row, USHORT col, HVIO) {
    if (USHORT fault = platformFault("VioWrtCellStr")) return fault;
    ScreenLock lock(screenMutex);
    unsigned index;
    if (USHORT error = startIndex(row, col, &index)) return error;
    // An odd last byte has no partner and is ignored.
    unsigned count = cellsFrom(index, cb / 2);
    for (unsigned i = 0; i < count; ++i)
        cellAt(index + i) = {UCHAR(pchCellStr[2 * i]), BYTE(pchCellStr[2 * i + 1])};
    changed();
    return NO_ERROR;
}

USHORT VioReadCharStr(CHAR* pch, USHORT* pcb, USHORT row, USHORT col, HVIO) {
    if (USHORT fault = platformFault("VioReadCharStr")) return fault;
    unsigned index;
    if (USHORT error = startIndex(row, col, &index)) {
        *pcb = 0;
        return error;
    }
    // Here *pcb counts characters, one byte to a cell, unlike in VioReadCellStr.
    unsigned count = cellsFrom(index, *pcb);
    for (unsigned i = 0; i < count; ++i) pch[i] = CHAR(cellAt(index + i).character);
    *pcb = USHORT(count);
    return NO_ERROR;
}

USHORT VioScrollUp(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines,
                   const BYTE* pCell, HVIO) {
    if (USHORT fault = platformFault("VioScrollUp")) return fault;
    ScreenLock lock(screenMutex);
    // A rectangle wholly off the screen changes nothing and still gives NO_ERROR.
    scrollRows(top, left, bottom, right, lines, pCell, true);
    return NO_ERROR;
}

USHORT VioScrollDn(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT lines,
                   const BYTE* pCell, HVIO) {
    if (USHORT fault = platformFault("VioScrollDn")) return fault;
    ScreenLock lock(screenMutex);
    scrollRows(top, left, bottom, right, lines, pCell, false);
    return NO_ERROR;
}

USHORT VioScrollLf(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT columns,
                   const BYTE* pCell, HVIO) {
    if (USHORT fault = platformFault("VioScrollLf")) return fault;
    ScreenLock lock(screenMutex);
    scrollColumns(top, left, bottom, right, columns, pCell, true);
    return NO_ERROR;
}

USHORT VioScrollRt(USHORT top, USHORT left, USHORT bottom, USHORT right, USHORT columns,
                   const BYTE* pCell, HVIO) {
    if (USHORT fault = platformFault("VioScrollRt")) return fault;
    ScreenLock lock(screenMutex);
    scrollColumns(top, left, bottom, right, columns, pCell, false);
    return NO_ERROR;
}

USHORT VioSetCurPos(USHORT row, USHORT col, HVIO) {
    if (USHORT fault = platformFault("VioSetCurPos")) return fault;
    ScreenLock lock(screenMutex);
    // Both values are checked before either is stored, so a refused call leaves the cursor alone.
    // VioWrtTTY indexes the cells by the cursor unchecked and depends on it staying on the screen.
    if (row >= SCREEN_ROWS) return ERROR_VIO_ROW;
    if (col >= SCREEN_COLUMNS) return ERROR_VIO_COL;
    screen.cursorRow = row;
    screen.cursorColumn = col;
    changed();
    return NO_ERROR;
}

USHORT VioGetCurPos(USHORT* pusRow, USHORT* pusColumn, HVIO) {
    if (USHORT fault = platformFault("VioGetCurPos")) return fault;
    *pusRow = screen.cursorRow;
    *pusColumn = screen.cursorColumn;
    return NO_ERROR;
}

// A teletype write: characters go to the cursor, which advances; carriage
// return, line feed, backspace and bell act as on a terminal, and a line feed
// on the last row scrolls the screen up.
USHORT VioWrtTTY(const CHAR* pch, USHORT cb, HVIO) {
    if (USHORT fault = platformFault("VioWrtTTY")) return fault;
    // The bell is rung after the cells are let go: the backend writes it to
    // the terminal, which the showing thread may be writing to with the lock.
    unsigned bells = 0;
    {
        // One lock covers the whole string, so a snapshot never shows it half written.
        ScreenLock lock(screenMutex);
        for (USHORT i = 0; i < cb; ++i) {
            UCHAR c = UCHAR(pch[i]);
            bool newLine = false;
            if (c == '\r') {
                screen.cursorColumn = 0;
            } else if (c == '\n') {
                // A line feed keeps the column; a move to the start of the next row takes a
                // carriage return as well.
                newLine = true;
            } else if (c == '\b') {
                // Stops at column 0 without going back to the row above, and erases nothing.
                if (screen.cursorColumn > 0) --screen.cursorColumn;
            } else if (c == 0x07) {
                ++bells;
            } else {
                // The cell keeps its attribute, as this call is given none.
                screen.cells[screen.cursorRow][screen.cursorColumn].character = c;
                // The cursor wraps at once, not at the next character, so writing the bottom right
                // cell already scrolls the screen.
                if (++screen.cursorColumn == SCREEN_COLUMNS) {
                    screen.cursorColumn = 0;
                    newLine = true;
                }
            }
            if (newLine) {
                if (screen.cursorRow + 1 < SCREEN_ROWS) {
                    ++screen.cursorRow;
                } else {
                    // The new row takes the colour of the last row's first cell, which must be
                    // read before the scroll moves it.
                    BYTE blank[2] = {' ', screen.cells[SCREEN_ROWS - 1][0].attribute};
                    // scrollRows reports its own change, so one write may call the listener
                    // several times.
                    scrollRows(0, 0, SCREEN_ROWS - 1, SCREEN_COLUMNS - 1, 1, blank, true);
                }
            }
        }
        changed();
    }
    for (unsigned i = 0; i < bells; ++i) platformBackend().beep(800, 100);
    return NO_ERROR;
}
