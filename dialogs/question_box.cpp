// The question box: two lines, answered by a key or a button-1 click.
#include "core/state.h"
#include "core/text.h"
#include "dialogs/box_frame.h"
#include "dialogs/boxes.h"

namespace {

// The typed character with 'a' to 'z' raised; everything else as it came.
signed char typedAnswer() {
    return static_cast<signed char>(raisedLetter(CHAR(state.keyInfo.chChar)));
}

// The character on the clicked cell, wherever it is, as it stands on screen.
signed char clickedAnswer() {
    CHAR character = 0;
    USHORT length = 1;
    VioReadCharStr(&character, &length, state.mouseEvent.row, state.mouseEvent.col, 0);
    return static_cast<signed char>(character);
}

}  // namespace

signed char askQuestion(char* firstLine, char* secondLine) {
    SavedBox saved;
    openBox(saved, state.colours.infoColour, firstLine);
    writeBoxLine(secondLine, SECOND_LINE_ROW);

    signed char answer = 0;
    for (;;) {
        BoxInput input = pollBoxInput(PollFailure::Report);
        if (input == BoxInput::Key) {
            answer = typedAnswer();
            break;
        }
        if (input == BoxInput::MouseEvent && state.mouseEvent.fs == MOUSE_BN1_DOWN) {
            answer = clickedAnswer();
            break;
        }
    }
    restoreBoxRows(saved.rows, saved.count);
    return answer;
}
