// The input box: a prompt and one short line typed into a field below it.
#include <cstring>

#include "core/state.h"
#include "dialogs/box_frame.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"

namespace {

constexpr USHORT LONGEST_LINE = 41;
constexpr USHORT COMMAND_LINE_ROW = 24;

}  // namespace

void inputLine(char* prompt, char* buffer, uint16_t length) {
    state.stringInBuf.cb = length > LONGEST_LINE ? LONGEST_LINE : length;
    SavedBox saved;
    saved.count = BOX_ROW_BYTES;
    saveBoxRows(saved.rows, &saved.count);
    drawBoxFrame(state.colours.infoColour);
    writeBoxLine(prompt, FIRST_LINE_ROW);
    USHORT fieldColumn = USHORT((LONGEST_LINE - state.stringInBuf.cb) / 2 + TEXT_LEFT_COLUMN);
    VioSetCurPos(SECOND_LINE_ROW, fieldColumn, 0);

    // A failed read reports no count of its own; an empty line is what it gave,
    // and a count left from an earlier, longer field must never index this buffer.
    state.stringInBuf.cchIn = 0;
    state.lastReturnCode = KbdStringIn(buffer, &state.stringInBuf, state.keyboardWait, 0);
    if (state.lastReturnCode != NO_ERROR)
        reportError("error inputting string = %hu", state.lastReturnCode);

    size_t commandEnd =
        std::strlen(state.commandLine.commandPrompt) + std::strlen(state.commandLine.commandText);
    VioSetCurPos(COMMAND_LINE_ROW, USHORT(commandEnd), 0);
    buffer[state.stringInBuf.cchIn] = '\0';
    restoreBoxRows(saved.rows, saved.count);
}
