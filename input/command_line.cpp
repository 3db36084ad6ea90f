// The command line: editing the text area on the screen, the history ring,
// and running a typed line.
#include "input/command_line.h"

#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "core/text.h"
#include "dialogs/report.h"
#include "launch/sessions.h"
#include "panels/display.h"

namespace {

constexpr char PAUSE_SUFFIX[] = " & pause";

CommandLine& line() { return state.commandLine; }

// The text area's width: the columns from the end of the prompt to 79.
uint16_t textAreaWidth() {
    uint16_t p = promptLength();
    return p < SCREEN_COLUMNS ? uint16_t(SCREEN_COLUMNS - p) : 0;
}

void setTextCursor(uint16_t column) { VioSetCurPos(COMMAND_ROW, column, 0); }

// Writes commandText after the prompt and puts the text cursor after it. A
// text that fills the area is cut at the row's end, the cursor on its last column.
void showCommandText() {
    uint16_t p = promptLength();
    uint16_t width = textAreaWidth();
    size_t length = std::strlen(line().commandText);
    uint16_t shown = uint16_t(length < width ? length : width);
    VioWrtCharStr(line().commandText, shown, COMMAND_ROW, p, 0);
    uint16_t column = uint16_t(p + shown);
    setTextCursor(column <= LAST_COLUMN ? column : LAST_COLUMN);
}

int16_t nextHistoryIndex(int16_t index) {
    return int16_t(index == HISTORY_SLOTS - 1 ? 0 : index + 1);
}
int16_t previousHistoryIndex(int16_t index) {
    return int16_t(index == 0 ? HISTORY_SLOTS - 1 : index - 1);
}

void storeInHistory(const char* text) {
    CommandHistory& history = state.history;
    history.historyIndex = nextHistoryIndex(history.historyIndex);
    copyBounded(history.historySlots[history.historyIndex], sizeof history.historySlots[0], text);
}


bool endsWord(char c) { return c == '\0' || c == ' '; }

void changeDirectory(const char* path) {
    state.lastReturnCode = DosChDir(path, 0);
    if (state.lastReturnCode != NO_ERROR)
        reportError("invalid subdirectory = SYS%.4hu", state.lastReturnCode);
}

// The typed line as the user wrote it, with the pause after it, run by the
// command interpreter in a session of its own.
void runInShell(const char* text) {
    char command[sizeof line().commandText + sizeof PAUSE_SUFFIX - 1];
    std::snprintf(command, sizeof command, "%s%s", text, PAUSE_SUFFIX);
    startShellCommand("cmd.exe", command);
}

// The built-in commands are recognised in upper case; what they pass on, and
// what goes to the command interpreter, keeps the letter case as typed.
void interpretCommandLine(const char* text) {
    char upper[sizeof line().commandText];
    copyBounded(upper, sizeof upper, text);
    raiseLetters(upper);

    if (upper[0] != '\0' && upper[1] == ':' && endsWord(upper[2])) {
        changeDrive(uint16_t(UCHAR(upper[0]) - 64));
    } else if (std::strncmp(upper, "EXIT", 4) == 0 && endsWord(upper[4])) {
        state.keyInfo.fbStatus = 0;
        endProgram(0);
    } else if (std::strncmp(upper, "CD", 2) == 0 && (upper[2] == '.' || upper[2] == '\\')) {
        changeDirectory(text + 2);
    } else if (std::strncmp(upper, "CD", 2) == 0 && upper[2] == ' ') {
        changeDirectory(text + 3);
    } else {
        runInShell(text);
    }
}

void runCommandLine() {
    readCommandText();
    storeInHistory(line().commandText);
    interpretCommandLine(line().commandText);
    drawScreenFrame();
    refreshPanels();
}

}  // namespace

uint16_t promptLength() {
    return uint16_t(strnlen(line().commandPrompt, sizeof line().commandPrompt));
}

void readTextCursor() { VioGetCurPos(&line().textCursorRow, &line().textCursorColumn, 0); }

void clearTextArea() {
    uint16_t p = promptLength();
    VioWrtNChar(" ", textAreaWidth(), COMMAND_ROW, p, 0);
    setTextCursor(p);
}

void moveTextCursorLeft() {
    if (line().textCursorColumn > promptLength())
        setTextCursor(uint16_t(line().textCursorColumn - 1));
}

void moveTextCursorRight() {
    if (line().textCursorColumn < LAST_COLUMN) setTextCursor(uint16_t(line().textCursorColumn + 1));
}

void deleteUnderTextCursor() {
    state.currentCell.fillCharacter = ' ';
    state.currentCell.currentAttribute = 0x07;
    VioScrollLf(COMMAND_ROW, line().textCursorColumn, COMMAND_ROW, LAST_COLUMN, 1,
                reinterpret_cast<const BYTE*>(&state.currentCell), 0);
}

void blankLeftOfTextCursor() {
    if (line().textCursorColumn <= promptLength()) return;
    uint16_t column = uint16_t(line().textCursorColumn - 1);
    setTextCursor(column);
    VioWrtTTY(" ", 1, 0);
    setTextCursor(column);
}

void typeCharacter(unsigned char character) {
    // A line feed would make the teletype write move to a new line and scroll
    // the whole screen; it has no place in a command line.
    if (character == '\n') return;
    if (line().textCursorColumn >= TYPING_LIMIT_COLUMN) {
        state.lastReturnCode = DosBeep(2000, 100);
        return;
    }
    char c = char(character);
    VioWrtTTY(&c, 1, 0);
}

void recallCurrentHistorySlot() {
    CommandHistory& history = state.history;
    clearTextArea();
    copyBounded(line().commandText, sizeof line().commandText,
                history.historySlots[history.historyIndex]);
    history.historyIndex = previousHistoryIndex(history.historyIndex);
    showCommandText();
}

void recallNextHistorySlot() {
    CommandHistory& history = state.history;
    clearTextArea();
    history.historyIndex = nextHistoryIndex(history.historyIndex);
    copyBounded(line().commandText, sizeof line().commandText,
                history.historySlots[history.historyIndex]);
    showCommandText();
}

void runEnterKey() {
    if (line().textCursorColumn == promptLength())
        openEntry(state.cursorRow, state.cursorColumn);
    else
        runCommandLine();
}
