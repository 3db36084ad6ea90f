// Row 23: which host entry the short name under the bar stands for.
#include "panels/host_name_row.h"

#include <cstring>

#include "panels/entry.h"
#include "platform/host_names.h"

namespace {

// Shown in the last column when the name goes on beyond the row: CP437's "»".
constexpr char CUT_MARK = char(0xAF);
// A path of the panel, a backslash and a name of up to twelve characters.
constexpr size_t ENTRY_PATH_SIZE = sizeof state.panels[0].path + FILE_NAME_SIZE;

// The colour of the command line, whose row this one stands above.
BYTE commandLineColour() {
    CHAR cell[2] = {' ', 0x07};
    USHORT length = sizeof cell;
    VioReadCellStr(cell, &length, COMMAND_ROW, 0, 0);
    return BYTE(cell[1]);
}

void writeRow(const char* text) {
    BYTE colour = commandLineColour();
    char row[SCREEN_COLUMNS];
    std::memset(row, ' ', sizeof row);
    std::memcpy(row, text, strnlen(text, sizeof row));
    VioWrtCharStrAtt(row, SCREEN_COLUMNS, HOST_NAME_ROW, 0, &colour, 0);
    state.hostNameShown = text[0] != '\0';
}

// The host name of the entry into hostName (room for a row and one more
// character, so that a longer name can be told); false when there is none to
// show: the parent entry, the empty-directory record, a name gone from the host.
bool entryHostName(const Panel& panel, const DirEntry* entry, char* name, char* hostName,
                   USHORT capacity) {
    entryFileName(entry, name);
    if (name[0] == '\0' || entryIsParent(entry)) return false;
    char path[ENTRY_PATH_SIZE];
    if (!joinPath(panel.path, name, path, sizeof path)) return false;
    state.lastReturnCode = HostQueryName(path, hostName, capacity);
    return state.lastReturnCode == NO_ERROR || state.lastReturnCode == ERROR_BUFFER_OVERFLOW;
}

}  // namespace

void showHostNameRow(PanelSide side, const DirEntry* entry) {
    if (!state.settings.showHostNames) {
        // Turned off by F10 while a name stood here: the row is empty again.
        if (state.hostNameShown) writeRow("");
        return;
    }
    char name[FILE_NAME_SIZE];
    char hostName[SCREEN_COLUMNS + 2];
    if (!entryHostName(state.panels[side], entry, name, hostName, sizeof hostName) ||
        std::strcmp(hostName, name) == 0) {
        writeRow("");
        return;
    }
    if (std::strlen(hostName) > SCREEN_COLUMNS) {
        hostName[SCREEN_COLUMNS - 1] = CUT_MARK;
        hostName[SCREEN_COLUMNS] = '\0';
    }
    writeRow(hostName);
}
