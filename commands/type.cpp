// Type: the selected name goes into the command line at the text cursor.
#include <cstdio>
#include <cstring>

#include "commands/commands.h"
#include "core/state.h"
#include "panels/cursor.h"

namespace {

// Room for "./" before the longest name.
constexpr size_t TYPED_NAME_SIZE = SELECTED_NAME_SIZE + 2;

// The name as the command line must get it: one that begins with "-" would
// be taken for an option by the program the line runs, so it is typed as a
// path of the current directory.
void nameAsTyped(const char* name, char* typed) {
    std::snprintf(typed, TYPED_NAME_SIZE, "%s%s", name[0] == '-' ? "./" : "", name);
}

}  // namespace

void typeFileName() {
    char name[SELECTED_NAME_SIZE] = "";
    selectedFileName(name);
    char typed[TYPED_NAME_SIZE];
    nameAsTyped(name, typed);
    CommandLine& line = state.commandLine;
    VioGetCurPos(&line.textCursorRow, &line.textCursorColumn, 0);
    uint16_t column = line.textCursorColumn;
    size_t length = std::strlen(typed);
    if (column + length > TYPING_LIMIT_COLUMN) {
        state.lastReturnCode = DosBeep(2000, 100);
        return;
    }
    VioWrtCharStr(typed, uint16_t(length), COMMAND_ROW, column, 0);
    VioSetCurPos(COMMAND_ROW, uint16_t(column + length), 0);
}
