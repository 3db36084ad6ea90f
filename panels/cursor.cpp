// The cursor bar: moving it, and scrolling a list by one entry.
#include "panels/cursor.h"

#include "panels/display.h"
#include "panels/entry.h"
#include "panels/entry_line.h"
#include "panels/panel_rows.h"
#include "panels/tags.h"

namespace {

// The list area of a panel, without its frame: columns 1-38 or 41-78.
unsigned listLeftColumn(PanelSide side) { return entryColumn(side); }
unsigned listRightColumn(PanelSide side) { return entryColumn(side) + ENTRY_SHOWN_LENGTH - 1; }

// Scrolls the list rows of the active panel by one line, filling the freed row
// with blanks in panelColour.
void scrollListArea(bool up) {
    PanelSide side = state.activeSide;
    state.currentCell.fillCharacter = ' ';
    state.currentCell.currentAttribute = state.colours.panelColour;
    const BYTE* cell = reinterpret_cast<const BYTE*>(&state.currentCell);
    USHORT left = USHORT(listLeftColumn(side));
    USHORT right = USHORT(listRightColumn(side));
    if (up)
        VioScrollUp(FIRST_LIST_ROW, left, LAST_LIST_ROW, right, 1, cell, 0);
    else
        VioScrollDn(FIRST_LIST_ROW, left, LAST_LIST_ROW, right, 1, cell, 0);
}

}  // namespace

void moveBarDown() {
    drawCursorNormal();
    moveCursorDown();
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
}

namespace {

// Moves the bar of the active panel onto entry target, or the first or last
// entry when target lies before or past them; nothing in an empty panel. The
// list scrolls only as far as it must to show that entry, so that the bar
// lands where as many single steps would have left it: on the same row while
// the entry is in view, else on the first or last list row.
void moveBarToEntry(long target) {
    Panel& panel = activePanel();
    if (panel.entryCount == 0) return;
    long last = long(panel.entryCount) - 1;
    unsigned index = unsigned(target < 0 ? 0 : target > last ? last : target);
    unsigned top = panel.topIndex;
    unsigned bottom = panel.bottomIndex;
    if (index < top) {
        bottom -= top - index;
        top = index;
    } else if (index > bottom) {
        top += index - bottom;
        bottom = index;
    }
    if (top == panel.topIndex) {
        drawCursorNormal();
        state.cursorRow = uint16_t(FIRST_LIST_ROW + index - top);
        drawCursorHighlighted(state.cursorRow, state.cursorColumn);
        return;
    }
    // Every row is drawn again, the bar's old one with them.
    panel.topIndex = uint16_t(top);
    panel.bottomIndex = uint16_t(bottom);
    state.cursorRow = uint16_t(FIRST_LIST_ROW + index - top);
    redrawPanel(state.activeSide);
}

// The index of the entry under the bar of the active panel.
long barEntryIndex() { return long(activePanel().topIndex) + state.cursorRow - FIRST_LIST_ROW; }

}  // namespace

void moveBarPageDown() { moveBarToEntry(barEntryIndex() + LIST_ROWS); }

void moveBarPageUp() { moveBarToEntry(barEntryIndex() - LIST_ROWS); }

void moveBarToFirstEntry() { moveBarToEntry(0); }

void moveBarToLastEntry() { moveBarToEntry(long(activePanel().entryCount) - 1); }

void moveBarUp() {
    drawCursorNormal();
    if (state.cursorRow <= FIRST_LIST_ROW)
        scrollListDown();
    else
        --state.cursorRow;
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
}

// The other panel becomes active without being listed again; the bar keeps its
// row unless the panel's entries end above it.
void switchPanel() {
    drawCursorNormal();
    PanelSide side = otherSide(state.activeSide);
    activatePanel(side);
    state.cursorColumn = uint16_t(entryColumn(side));
    uint16_t bottom = state.panels[side].bottomIndex;
    if (state.cursorRow - FIRST_LIST_ROW >= bottom)
        state.cursorRow = uint16_t(bottom + FIRST_LIST_ROW);
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
}

void toggleTagAndMoveDown() {
    toggleTag(state.cursorRow, state.cursorColumn);
    moveCursorDown();
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
}

void moveCursorDown() {
    if (state.cursorRow >= LAST_LIST_ROW) {
        scrollListUp();
        return;
    }
    if (state.cursorRow - FIRST_LIST_ROW < activePanel().bottomIndex) ++state.cursorRow;
}

void scrollListUp() {
    Panel& panel = activePanel();
    if (unsigned(panel.bottomIndex) + 1 >= panel.entryCount) return;
    scrollListArea(true);
    ++panel.topIndex;
    ++panel.bottomIndex;
    state.cursorRow = LAST_LIST_ROW;
    const DirEntry* entry = &panel.entries[panel.bottomIndex];
    writeEntryLine(entry, LAST_LIST_ROW, state.activeSide, normalEntryColour(entry));
}

void scrollListDown() {
    Panel& panel = activePanel();
    if (panel.topIndex == 0) return;
    scrollListArea(false);
    --panel.topIndex;
    --panel.bottomIndex;
    state.cursorRow = FIRST_LIST_ROW;
    const DirEntry* entry = &panel.entries[panel.topIndex];
    writeEntryLine(entry, FIRST_LIST_ROW, state.activeSide, normalEntryColour(entry));
}

void selectedFileName(char* name) {
    name[0] = '\0';
    const Panel& panel = activePanel();
    if (panel.taggedCount != 0) {
        for (unsigned index = 0; index < panel.entryCount; ++index) {
            if (entryIsTagged(&panel.entries[index])) {
                entryFileName(&panel.entries[index], name);
                return;
            }
        }
        return;
    }
    const DirEntry* entry = entryOnRow(state.activeSide, state.cursorRow);
    if (entry) entryFileName(entry, name);
}

uint16_t activeEntryCount() { return activePanel().entryCount; }

void moveCursorBarTo(uint16_t row, uint16_t column) {
    drawCursorNormal();
    drawCursorHighlighted(row, column);
    PanelSide side = sideOfColumn(column);
    if (side != sideOfColumn(state.cursorColumn)) activatePanel(side);
    state.cursorRow = row;
    state.cursorColumn = column;
}
