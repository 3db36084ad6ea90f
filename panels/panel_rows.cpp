#include "panels/panel_rows.h"

#include "panels/entry.h"
#include "panels/entry_line.h"
#include "panels/host_name_row.h"

namespace {

// The index of the record on a list row of panel, or PANEL_CAPACITY when the
// row is no list row or lies below the last record a panel can hold.
unsigned recordIndexOnRow(const Panel& panel, unsigned row) {
    if (row < FIRST_LIST_ROW || row > LAST_LIST_ROW) return PANEL_CAPACITY;
    unsigned index = unsigned(panel.topIndex) + row - FIRST_LIST_ROW;
    return index < PANEL_CAPACITY ? index : PANEL_CAPACITY;
}

}  // namespace

DirEntry* entryOnRow(PanelSide side, unsigned row) {
    Panel& panel = state.panels[side];
    unsigned index = recordIndexOnRow(panel, row);
    return index < PANEL_CAPACITY ? &panel.entries[index] : nullptr;
}

DirEntry* entryUnderCursor(Panel& panel) {
    // An empty panel's bar shows the empty-directory record, which names nothing.
    unsigned index = recordIndexOnRow(panel, state.cursorRow);
    return index < panel.entryCount ? &panel.entries[index] : nullptr;
}

void drawCursorNormal() {
    PanelSide side = sideOfColumn(state.cursorColumn);
    const DirEntry* entry = entryOnRow(side, state.cursorRow);
    if (!entry) return;  // no panel loaded yet: the bar stands off the screen
    writeEntryLine(entry, state.cursorRow, side, normalEntryColour(entry));
}

void drawCursorHighlighted(uint16_t row, uint16_t column) {
    PanelSide side = sideOfColumn(column);
    const DirEntry* entry = entryOnRow(side, row);
    if (!entry) return;
    BYTE colour =
        entryIsTagged(entry) ? state.colours.taggedCursorColour : state.colours.cursorColour;
    writeEntryLine(entry, row, side, colour);
    showHostNameRow(side, entry);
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
