// Writing text into the panels: entry lines and centred texts.
#include "panels/entry_line.h"

#include <cstring>

#include "panels/entry.h"

// Turns a panel side into screen columns and writes text there in a given colour. The centred
// texts and the entry lines both go through writePanelText, which also leaves its colour behind in
// the shared state.currentCell.
unsigned panelOffset(PanelSide side) { return side == LEFT_PANEL ? 0 : PANEL_WIDTH; }

unsigned entryColumn(PanelSide side) { return panelOffset(side) + 1; }

void writePanelText(const char* text, unsigned length, unsigned row, unsigned column, BYTE colour) {
    state.currentCell.currentAttribute = colour;
    // The call takes the attribute by address, so the colour has to be stored first.
    VioWrtCharStrAtt(text, USHORT(length), USHORT(row), USHORT(column),
                     &state.currentCell.currentAttribute, 0);
}

void writeCentredInPanel(const char* text, unsigned row, PanelSide side, BYTE colour) {
    unsigned length = unsigned(std::strlen(text));
    // Five characters start at column (40 - 5) / 2 = 17; the odd spare column falls to the right.
    unsigned column = length < PANEL_WIDTH ? (PANEL_WIDTH - length) / 2 : 0;
    // Longer text is cut so that it cannot run on into the other panel or the next row.
    if (length > PANEL_WIDTH) length = PANEL_WIDTH;
    writePanelText(text, length, row, panelOffset(side) + column, colour);
}

BYTE normalEntryColour(const DirEntry* entry) {
    return entryIsTagged(entry) ? state.colours.taggedColour : state.colours.panelColour;
}

void writeEntryLine(const DirEntry* entry, unsigned row, PanelSide side, BYTE colour) {
    // Starting at position 1 leaves out the kind marker.
    writePanelText(entry->text + ENTRY_NAME, ENTRY_SHOWN_LENGTH, row, entryColumn(side), colour);
}
