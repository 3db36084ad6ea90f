// The mouse: the pointer moves the cursor bar, button 1 opens, scrolls and
// runs the menu, button 2 tags and runs the user commands.
#include "input/mouse.h"

#include "core/state.h"
#include "dialogs/report.h"
#include "input/menu_table.h"
#include "launch/sessions.h"
#include "panels/cursor.h"
#include "panels/display.h"
#include "panels/tags.h"

namespace {

// Motion with no button, button 1 pressed, motion with button 2 down, button 2 pressed.
constexpr USHORT MOUSE_EVENT_MASK = 0x1D;

// A list row shows an entry of the panel under the pointer. The empty panel's
// bottomIndex is 0 as well, so its row 3 (the empty-directory record) counts.
bool onEntryRow(USHORT row, USHORT col) {
    if (row < FIRST_LIST_ROW || row > LAST_LIST_ROW) return false;
    return uint16_t(row - FIRST_LIST_ROW) <= state.panels[sideOfColumn(col)].bottomIndex;
}

// The bar follows the pointer, and the pointer's panel becomes the active one.
void hover() {
    if (onEntryRow(state.mouseEvent.row, state.mouseEvent.col))
        moveCursorBarTo(state.mouseEvent.row, state.mouseEvent.col);
}

// While button 1 is held on a frame line the active list scrolls, one line a
// step, until the mouse reports anything (at the latest the release); that
// event only ends the loop. A failed read leaves the press's time and ends it too.
void scrollWhileHeld(void (*scroll)()) {
    drawCursorNormal();
    do {
        scroll();
        MouReadEventQue(&state.mouseEvent, &state.mouseReadWait, state.mouseHandle);
    } while (state.mouseEvent.time == 0);
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
}

// A wheel notch scrolls the list under the pointer one line, as one step of
// button 1 held on a frame line does: up as on the top frame line, down as on
// the bottom one.
void wheelNotch(void (*scroll)()) {
    hover();
    drawCursorNormal();
    scroll();
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
}

void buttonOne() {
    USHORT row = state.mouseEvent.row;
    USHORT col = state.mouseEvent.col;
    if (row == TITLE_ROW)
        scrollWhileHeld(scrollListDown);
    else if (row == FOOTER_ROW)
        scrollWhileHeld(scrollListUp);
    else if (row == MENU_ROW)
        runMenuClick();
    else if (onEntryRow(row, col))
        openEntry(row, col);  // an entry of the other panel makes that panel active first
}

void buttonTwo() {
    USHORT row = state.mouseEvent.row;
    USHORT col = state.mouseEvent.col;
    if (onEntryRow(row, col))
        toggleTag(row, col);
    else if (state.mouseEvent.fs == MOUSE_BN2_DOWN && row == MENU_ROW)
        runUserCommandClick();
}

}  // namespace

void initMouse() {
    state.lastReturnCode = MouOpen(nullptr, &state.mouseHandle);
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("error opening mouse = SYS%.4hu", state.lastReturnCode);
    state.lastReturnCode = MouDrawPtr(state.mouseHandle);
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("error opening pointer = SYS%.4hu", state.lastReturnCode);
    // No pointer over the two rows below the panels.
    NOPTRRECT bottomRows = {23, 0, 24, 79};
    state.lastReturnCode = MouRemovePtr(&bottomRows, state.mouseHandle);
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("error restricting mouse area = SYS%.4hu", state.lastReturnCode);
    USHORT mask = MOUSE_EVENT_MASK;
    state.lastReturnCode = MouSetEventMask(&mask, state.mouseHandle);
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("error setting mouse event mask = SYS%.4hu", state.lastReturnCode);
    // The pointer starts hidden in the bottom right corner and shows when moved.
    state.pointerPos = {24, 79};
    state.lastReturnCode = MouSetPtrPos(&state.pointerPos, state.mouseHandle);
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("error positioning mouse = SYS%.4hu", state.lastReturnCode);
}

uint16_t pollMouse() {
    state.lastReturnCode =
        MouReadEventQue(&state.mouseEvent, &state.mouseReadWait, state.mouseHandle);
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("error getting mouse events = SYS%.4hu", state.lastReturnCode);
    if (state.mouseEvent.time == 0) return 0;
    switch (state.mouseEvent.fs) {
        case MOUSE_MOTION: hover(); break;
        case MOUSE_BN1_DOWN: buttonOne(); break;
        case MOUSE_MOTION_WITH_BN2_DOWN:
        case MOUSE_BN2_DOWN: buttonTwo(); break;
        case MOUSE_WHEEL_UP: wheelNotch(scrollListDown); break;
        case MOUSE_WHEEL_DOWN: wheelNotch(scrollListUp); break;
        default: break;  // releases and combinations of buttons
    }
    return 1;
}

void runMenuClick() { runMenuCommand(menuIndexOfColumn(state.mouseEvent.col)); }

void runUserCommandClick() { runUserCommand(menuIndexOfColumn(state.mouseEvent.col)); }
