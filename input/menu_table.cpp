// The menu bar's twelve commands and the user commands, by index.
#include "input/menu_table.h"

#include <cstring>

#include "commands/commands.h"
#include "core/state.h"
#include "launch/sessions.h"
#include "panels/cursor.h"

namespace {

// Appends count characters of text to out; false, with out as it was, when
// they do not fit with the terminator.
bool appendBounded(char* out, size_t capacity, size_t& length, const char* text, size_t count) {
    if (count >= capacity - length) return false;
    std::memcpy(out + length, text, count);
    length += count;
    out[length] = '\0';
    return true;
}

// Whether a name appended now would begin a word of the command: at the start,
// or after a blank, with nothing but quote characters between. Inside a word
// ("x%sy", "--file=%s") the name cannot be taken for an option.
bool startsWord(const char* out, size_t length) {
    while (length > 0 && (out[length - 1] == '"' || out[length - 1] == '\'')) --length;
    return length == 0 || out[length - 1] == ' ' || out[length - 1] == '\t';
}

}  // namespace

// Each item owns its word on " Help  Update  Size  Find  Copy  Move  MkDir  Erase
// Comp  Options  Type  Drive " and half of the blanks on either side; the
// boundaries fall between the two blanks that separate the words.
MenuCommand menuCommands[MENU_COMMAND_COUNT] = {
    {"Help", editConfiguration, false, 5},
    {"Update", updateActivePanel, false, 13},
    {"Size", showSize, true, 19},
    {"Find", findFiles, true, 25},
    {"Copy", copyEntries, true, 31},
    {"Move", moveEntries, true, 37},
    {"MkDir", makeDirectory, false, 44},
    {"Erase", eraseEntries, true, 51},
    {"Comp", compareDirectories, false, 57},
    {"Options", reloadConfiguration, false, 66},
    {"Type", typeFileName, false, 72},
    {"Drive", chooseDrive, false, 79},
};

unsigned menuIndexOfColumn(uint16_t column) {
    for (unsigned i = 0; i < MENU_COMMAND_COUNT; ++i)
        if (column <= menuCommands[i].lastColumn) return i;
    return MENU_COMMAND_COUNT - 1;
}

void runMenuCommand(unsigned index) {
    if (index >= MENU_COMMAND_COUNT) return;
    const MenuCommand& command = menuCommands[index];
    if (command.needsEntries && activeEntryCount() == 0) return;
    command.action();
}

void runUserCommand(unsigned index) {
    if (index >= USER_COMMAND_COUNT) return;
    char name[SELECTED_NAME_SIZE] = "";
    selectedFileName(name);
    if (!expandUserCommand(state.settings.userCommands[index], name, state.userCommandBuffer,
                           sizeof state.userCommandBuffer)) {
        refuseOverlongCommand();
        return;
    }
    startUserCommand(state.settings.userCommands[index], name, state.userCommandBuffer);
}

// The template is a format with the name as its one argument. Every "%s" gives
// the name (there is nothing else it could read), "%%" a percent sign, and any
// other conversion stays as it is written.
bool expandUserCommand(const char* templateText, const char* name, char* out, size_t capacity) {
    if (capacity == 0) return false;
    size_t length = 0;
    out[0] = '\0';
    const size_t nameLength = std::strlen(name);
    for (const char* p = templateText; *p; ++p) {
        bool fits;
        if (p[0] == '%' && p[1] == 's') {
            // A name beginning a word with "-" would reach the command as an
            // option; as a path of the current directory it stays a name.
            bool guard = name[0] == '-' && startsWord(out, length);
            fits = (!guard || appendBounded(out, capacity, length, "./", 2)) &&
                   appendBounded(out, capacity, length, name, nameLength);
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            fits = appendBounded(out, capacity, length, "%", 1);
            ++p;
        } else {
            fits = appendBounded(out, capacity, length, p, 1);
        }
        if (!fits) {
            out[0] = '\0';
            return false;
        }
    }
    return true;
}
