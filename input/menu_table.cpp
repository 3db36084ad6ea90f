#include "input/menu_table.h"

#include "commands/commands.h"
#include "core/config.h"
#include "core/state.h"
#include "dialogs/report.h"
#include "input/function_keys.h"
#include "input/keyboard.h"
#include "launch/sessions.h"
#include "panels/cursor.h"
#include "panels/display.h"

// Each item owns its word on " Help  Update  Size  Find  Copy  Move  MkDir  Erase
// Comp  Options  Type  Drive " and half of the blanks on either side; the
// boundaries fall between the two blanks that separate the words.
MenuCommand menuCommands[MENU_COMMAND_COUNT] = {
    {"Help", editConfiguration, false, 5},
    {"Update", rereadActivePanel, false, 13},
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
    startShellCommand("cmd.exe", state.userCommandBuffer);
}
