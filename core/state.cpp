/*
 * Holds the program's single state record and gives it its non-zero defaults. initDefaults has to
 * run before readConfiguration, which changes just the settings a file names; run later, it would
 * overwrite them. The panel helpers look up activeSide at each call.
 */
#include "core/state.h"

ProgramState state;

void initDefaults() {
    state.startData.Length = 30;
    state.startData.Related = 0;
    state.startData.FgBg = 0;
    state.startData.TraceOpt = 0;
    state.startData.PgmTitle = nullptr;
    state.startData.PgmName = nullptr;
    state.startData.PgmInputs = nullptr;
    state.startData.TermQ = nullptr;
    state.startData.Environment = nullptr;
    state.startData.InheritOpt = 1;
    state.startData.PgmTemplate = nullptr;
    state.startData.PgmEntryName = nullptr;
    state.activeSide = LEFT_PANEL;
    // 99 lies off the screen, whose rows end at 24 and columns at 79.
    state.cursorRow = 99;
    state.cursorColumn = 99;
    state.mouseReadWait = MOU_NOWAIT;
    state.keyboardWait = IO_NOWAIT;
    state.commandLine.commandReadLength = 80;
    state.settings.treeAttributes = 0x10;
    state.settings.listAttributes = 0x37;
    // Starts at 1 because the del0 key can only clear it.
    state.settings.confirmErase = 1;
    state.settings.plusTagsDirectories = 0;
    state.settings.openCommand[0] = '\0';
    state.colours.cursorColour = 0x67;
    state.colours.panelColour = 0x17;
    state.colours.taggedColour = 0x1E;
    state.colours.taggedCursorColour = 0x6E;
    state.colours.titleColour = 0x1E;
    state.colours.menuColour = 0x71;
    state.colours.errorColour = 0x4F;
    state.colours.infoColour = 0x3F;
}

// A reference kept across a change of activeSide still names the old panel.
Panel& activePanel() { return state.panels[state.activeSide]; }

Panel& otherPanel() { return state.panels[otherSide(state.activeSide)]; }

PanelSide otherSide(PanelSide side) { return side == LEFT_PANEL ? RIGHT_PANEL : LEFT_PANEL; }

PanelSide sideOfColumn(unsigned column) { return column < 40 ? LEFT_PANEL : RIGHT_PANEL; }
