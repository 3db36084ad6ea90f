// ProgramState: the one record of all of the file manager's state.
//
// It is zero when the process starts; initDefaults sets the fields whose
// default is not zero. Nothing is allocated while the program runs: every
// buffer below is fixed, and a field of N characters holds at most N - 1 and
// the terminator.
#pragma once

#include <cstdint>

#include "platform/os2.h"

// A panel line, sort key and tag holder of 40 bytes of CP437 text; its layout
// is described in panels/entry.h.
struct DirEntry {
    char text[40];
};

enum PanelSide : uint8_t { LEFT_PANEL = 0, RIGHT_PANEL = 1 };

// A panel holds up to 65,535 records, the most its 16-bit count can say.
constexpr uint16_t PANEL_CAPACITY = 65535;

// The rows of the main screen, top to bottom, and the columns of its parts.
constexpr uint16_t MENU_ROW = 0;
constexpr uint16_t TITLE_ROW = 1;  // the panels' top frames, with the titles
constexpr uint16_t HEADING_ROW = 2;
constexpr uint16_t FIRST_LIST_ROW = 3;
constexpr uint16_t LAST_LIST_ROW = 21;
constexpr uint16_t LIST_ROWS = 19;
constexpr uint16_t FOOTER_ROW = 22;  // the panels' bottom frames, with the footers
constexpr uint16_t COMMAND_ROW = 24;
constexpr unsigned PANEL_WIDTH = 40;  // the left panel is columns 0-39, the right one 40-79
// Typing stops before this column; the last two columns are never typed into.
constexpr uint16_t TYPING_LIMIT_COLUMN = 78;
constexpr uint16_t LAST_COLUMN = 79;
static_assert(LAST_LIST_ROW - FIRST_LIST_ROW + 1 == LIST_ROWS);

struct Panel {
    char path[80];  // drive letter, ":", "\" and the directory below the root
    DirEntry entries[PANEL_CAPACITY];
    uint16_t entryCount;
    int16_t taggedCount;
    uint16_t topIndex;     // entry shown on row 3
    uint16_t bottomIndex;  // entry shown on the last occupied list row
    uint64_t totalBytes;   // allocated space of the listed entries; 64-bit so it never wraps
    char listedPath[80];   // the path whose listing the entries hold; empty before the first
};

struct ColourScheme {
    uint8_t cursorColour;
    uint8_t panelColour;
    uint8_t taggedColour;
    uint8_t taggedCursorColour;
    uint8_t titleColour;
    uint8_t menuColour;
    uint8_t errorColour;
    uint8_t infoColour;
};

constexpr unsigned USER_COMMAND_COUNT = 12;
constexpr unsigned SETTING_TEXT_SIZE = 75;  // holds 74 characters

struct Settings {
    int16_t confirmErase;
    int16_t plusTagsDirectories;
    // 1 (configuration "long: on"): row 23 shows the host name of the entry
    // under the bar where it is not the name the panel shows.
    int16_t showHostNames;
    char openCommand[SETTING_TEXT_SIZE];
    char userCommands[USER_COMMAND_COUNT][SETTING_TEXT_SIZE];
    char configPath[80];
    // 1 when configPath was named as the argument: then Help opens it rather
    // than the user's own file.
    int16_t configFromArgument;
    uint16_t listAttributes;
    uint16_t treeAttributes;
};

struct CommandLine {
    char commandPrompt[80];
    char commandText[80];
    uint16_t commandReadLength;
    uint16_t textCursorRow;
    uint16_t textCursorColumn;
};

constexpr unsigned HISTORY_SLOTS = 20;

struct CommandHistory {
    char historySlots[HISTORY_SLOTS][81];
    int16_t historyIndex;
};

// The fill cell of scrolls and clears: a character and currentAttribute, which
// every attributed write passes.
struct ScreenCell {
    char fillCharacter;
    BYTE currentAttribute;
};

struct ProgramState {
    Panel panels[2];
    PanelSide activeSide;
    uint16_t cursorRow;
    uint16_t cursorColumn;
    // 1 while row 23 shows a host name (settings.showHostNames), so that
    // turning the setting off empties the row once.
    uint8_t hostNameShown;

    ColourScheme colours;
    Settings settings;
    CommandLine commandLine;
    CommandHistory history;

    KBDKEYINFO keyInfo;
    uint16_t keyboardWait;
    MOUEVENTINFO mouseEvent;
    uint16_t mouseReadWait;
    HMOU mouseHandle;
    PTRLOC pointerPos;
    STRINGINBUF stringInBuf;

    ScreenCell currentCell;

    char messageBuffer[80];
    char waitLine1[80];
    char waitLine2[80];
    char userCommandBuffer[256];
    char scratchPath[256];
    char waitSave[4][84];

    STARTDATA startData;
    USHORT sessionId;
    USHORT processId;

    uint16_t lastReturnCode;
};

extern ProgramState state;

// Sets every default that is not zero. Called once at start-up.
void initDefaults();

// The active panel and the other one.
Panel& activePanel();
Panel& otherPanel();
PanelSide otherSide(PanelSide side);
// The panel that a screen column stands for: below 40 the left one.
PanelSide sideOfColumn(unsigned column);
