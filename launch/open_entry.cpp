// Opening an entry of a panel: a directory becomes the panel's directory, a
// program or command file runs through a command interpreter, and any other
// file goes to the viewer named by the configuration.
#include <cstring>

#include "core/state.h"
#include "dialogs/report.h"
#include "launch/sessions.h"
#include "panels/cursor.h"
#include "panels/display.h"
#include "panels/entry.h"

namespace {

constexpr size_t ENTRY_NAME_BUFFER = 20;
constexpr unsigned EXTENSION_LETTERS = ENTRY_EXTENSION + 1;  // after the full stop

struct ProgramFileKind {
    const char* extension;  // as the listing writes it: lower case, three letters
    const char* interpreter;
};

// Tested in this order; the first match decides.
const ProgramFileKind PROGRAM_FILES[] = {
    {"exe", "cmd.exe"},
    {"com", "command.com"},
    {"cmd", "cmd.exe"},
    {"bat", "command.com"},
};

const char* interpreterFor(const DirEntry& entry) {
    for (const ProgramFileKind& kind : PROGRAM_FILES)
        if (std::memcmp(entry.text + EXTENSION_LETTERS, kind.extension, 3) == 0)
            return kind.interpreter;
    return nullptr;
}

// A click can open an entry of the panel that is not active (the keyboard
// switched panels while the pointer rested on the other one). That panel then
// becomes active with the bar on the clicked entry, as hovering would have
// made it, so that the name is resolved in its own directory. False when that
// directory cannot be entered: activatePanel reports it and goes on, and the
// name would then be looked up in another directory, perhaps another entry.
bool activateClickedPanel(PanelSide side, uint16_t row, uint16_t column) {
    if (side == state.activeSide) return true;
    moveCursorBarTo(row, column);
    state.lastReturnCode = DosChDir(state.panels[side].path, 0);
    return state.lastReturnCode == NO_ERROR;
}

// In the active panel: a clicked panel has been made active first.
void openDirectory(const char* name) {
    state.lastReturnCode = DosChDir(name, 0);
    if (state.lastReturnCode != NO_ERROR) {
        reportError("invalid subdirectory = SYS%.4hu", state.lastReturnCode);
        return;
    }
    rereadActivePanel();
}

void openFile(const DirEntry& entry, const char* name) {
    if (const char* interpreter = interpreterFor(entry)) {
        startShellCommand(interpreter, name);
        return;
    }
    if (state.settings.openCommand[0] != '\0') startProgram(state.settings.openCommand, name);
}

}  // namespace

void openEntry(uint16_t row, uint16_t column) {
    PanelSide side = sideOfColumn(column);
    if (!activateClickedPanel(side, row, column)) return;
    const DirEntry* entry = entryOnRow(side, row);
    if (!entry) return;
    char name[ENTRY_NAME_BUFFER];
    entryFileName(entry, name);
    if (entryIsDirectory(entry))
        openDirectory(name);
    else
        openFile(*entry, name);
}
