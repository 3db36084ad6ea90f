// The message box: one line of text and a prompt, until a key or a click.
#include <cstring>

#include "core/state.h"
#include "dialogs/box_frame.h"
#include "dialogs/boxes.h"

namespace {

constexpr char PROMPT[] = "click or press any key when ready ...";
constexpr USHORT PROMPT_COLUMN = 22;

// Any key, and a press or a drag of either button, but no plain motion, no
// release and no event that reports two kinds at once.
bool dismisses(BoxInput input) {
    if (input == BoxInput::Key) return true;
    if (input != BoxInput::MouseEvent) return false;
    USHORT fs = state.mouseEvent.fs;
    return fs == MOUSE_MOTION_WITH_BN1_DOWN || fs == MOUSE_BN1_DOWN ||
           fs == MOUSE_MOTION_WITH_BN2_DOWN || fs == MOUSE_BN2_DOWN;
}

}  // namespace

void runMessageBox(char* text, BYTE colour, PollFailure onFailure) {
    SavedBox saved;
    openBox(saved, colour, text);
    VioWrtCharStrAtt(PROMPT, USHORT(std::strlen(PROMPT)), SECOND_LINE_ROW, PROMPT_COLUMN,
                     &state.currentCell.currentAttribute, 0);
    while (!dismisses(pollBoxInput(onFailure))) {
    }
    restoreBoxRows(saved.rows, saved.count);
}

void showMessage(char* text, uint8_t colour) { runMessageBox(text, colour, PollFailure::Report); }
