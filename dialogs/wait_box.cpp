// The wait box: two lines that stay up, reading nothing, while an operation runs.
#include "core/state.h"
#include "dialogs/box_frame.h"
#include "dialogs/boxes.h"

// Its cells go to the global state.waitSave with the one global count, so
// there is one wait box at a time; the other boxes may open over it.
void showWaitBox(char* firstLine, char* secondLine) {
    saveBoxRows(state.waitSave, &waitSaveCount);
    drawBoxFrame(state.colours.infoColour);
    writeBoxLine(firstLine, FIRST_LINE_ROW);
    writeBoxLine(secondLine, SECOND_LINE_ROW);
}

void hideWaitBox() { restoreBoxRows(state.waitSave, waitSaveCount); }
