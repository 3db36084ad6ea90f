// The input box: a prompt and one short line typed into a field below it.
#include <cstring>

#include "core/state.h"
#include "dialogs/box_frame.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"

namespace {

constexpr USHORT LONGEST_LINE = 41;
constexpr USHORT COMMAND_LINE_ROW = 24;
constexpr USHORT LAST_COMMAND_COLUMN = 79;

}  // namespace

void inputLine(char* prompt, char* buffer, uint16_t length) {
    state.stringInBuf.cb = length > LONGEST_LINE ? LONGEST_LINE : length;
    SavedBox saved;
    openBox(saved, state.colours.infoColour, prompt);
    USHORT fieldColumn = USHORT((LONGEST_LINE - state.stringInBuf.cb) / 2 + TEXT_LEFT_COLUMN);
    VioSetCurPos(SECOND_LINE_ROW, fieldColumn, 0);

    // A failed read reports no count of its own; an empty line is what it gave,
    // and a count left from an earlier, longer field must never index this buffer.
    state.stringInBuf.cchIn = 0;
    state.lastReturnCode = KbdStringIn(buffer, &state.stringInBuf, state.keyboardWait, 0);
    if (state.lastReturnCode != NO_ERROR)
        reportError("error inputting string = %hu", state.lastReturnCode);

    // The cursor goes back to the end of the command text. A text that fills
    // the row ends off the screen, where the cursor cannot go: it would stay
    // in the field, and what the user types next would land in the panel
    // under the box. It goes to the row's last column instead.
    size_t commandEnd =
        std::strlen(state.commandLine.commandPrompt) + std::strlen(state.commandLine.commandText);
    if (commandEnd > LAST_COMMAND_COLUMN) commandEnd = LAST_COMMAND_COLUMN;
    VioSetCurPos(COMMAND_LINE_ROW, USHORT(commandEnd), 0);
    buffer[state.stringInBuf.cchIn] = '\0';
    restoreBoxRows(saved.rows, saved.count);
}
