// Type: the selected name goes into the command line at the text cursor.
#include <cstring>

#include "commands/commands.h"
#include "core/state.h"
#include "panels/cursor.h"

void typeFileName() {
    char name[SELECTED_NAME_SIZE] = "";
    selectedFileName(name);
    CommandLine& line = state.commandLine;
    VioGetCurPos(&line.textCursorRow, &line.textCursorColumn, 0);
    uint16_t column = line.textCursorColumn;
    size_t length = std::strlen(name);
    if (column + length > TYPING_LIMIT_COLUMN) {
        state.lastReturnCode = DosBeep(2000, 100);
        return;
    }
    VioWrtCharStr(name, uint16_t(length), COMMAND_ROW, column, 0);
    VioSetCurPos(COMMAND_ROW, uint16_t(column + length), 0);
}
