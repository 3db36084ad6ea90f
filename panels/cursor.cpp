// The cursor bar, scrolling a list by one entry, and tags.
#include "panels/cursor.h"

#include "panels/display.h"
#include "panels/entry.h"
#include "panels/entry_line.h"

namespace {

constexpr char UNTAG_MARK = ' ';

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

void setTag(Panel& panel, DirEntry& entry, bool tagged) {
    entry.text[ENTRY_TAG] = tagged ? TAG_MARK : UNTAG_MARK;
    panel.taggedCount = int16_t(panel.taggedCount + (tagged ? 1 : -1));
}

// Removes the tag of a tagged parent entry at index 0; true when it did.
bool untagParentAtTop(Panel& panel) {
    DirEntry& first = panel.entries[0];
    if (!entryIsParent(&first) || !entryIsTagged(&first)) return false;
    setTag(panel, first, false);
    return true;
}

}  // namespace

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

void toggleTag(uint16_t row, uint16_t column) {
    PanelSide side = sideOfColumn(column);
    Panel& panel = state.panels[side];
    DirEntry* onRow = entryOnRow(side, row);
    if (!onRow) return;
    DirEntry& entry = *onRow;
    if (entryIsTagged(&entry))
        setTag(panel, entry, false);
    else if (!entryIsParent(&entry))
        setTag(panel, entry, true);
    writeEntryLine(&entry, row, side, normalEntryColour(&entry));
}

void redrawPanel(PanelSide side) {
    drawCursorNormal();
    const Panel& panel = state.panels[side];
    for (unsigned index = panel.topIndex; index <= panel.bottomIndex; ++index) {
        const DirEntry* entry = &panel.entries[index];
        writeEntryLine(entry, FIRST_LIST_ROW + index - panel.topIndex, side,
                       normalEntryColour(entry));
    }
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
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

void untagParentEntries() {
    if (untagParentAtTop(state.panels[LEFT_PANEL])) return;
    untagParentAtTop(state.panels[RIGHT_PANEL]);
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
