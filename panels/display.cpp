// The main screen: the frame, the panel titles, lists and footers, the
// command-line prompt, and the binding of the active panel to the current
// drive and directory.
#include "panels/display.h"

#include <cstdio>
#include <cstring>

#include "core/text.h"
#include "dialogs/report.h"
#include "panels/entry.h"
#include "panels/entry_line.h"
#include "panels/footer.h"
#include "panels/listing.h"
#include "panels/panel_rows.h"
#include "panels/tags.h"

namespace {

constexpr char MENU_BAR[] =
    " Help  Update  Size  Find  Copy  Move  MkDir  Erase  Comp  Options  Type  Drive ";
constexpr char PANEL_TOP[] =
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB";
constexpr char PANEL_DIVIDERS[] = "\xBA            \xB3         \xB3        \xB3      \xBA";
// The line of a list row that holds no entry: blanks and the three dividers.
constexpr char BLANK_LIST_LINE[] = "            \xB3         \xB3        \xB3      ";
static_assert(sizeof MENU_BAR - 1 == SCREEN_COLUMNS);
static_assert(sizeof PANEL_TOP - 1 == PANEL_WIDTH);
static_assert(sizeof PANEL_DIVIDERS - 1 == PANEL_WIDTH);
static_assert(sizeof BLANK_LIST_LINE - 1 == ENTRY_SHOWN_LENGTH);

constexpr unsigned TITLE_PATH_LENGTH = 33;

// The longest directory below the root that a panel keeps: "X:\" and it fit
// path, and "[" path "]" fits commandPrompt.
constexpr USHORT DIRECTORY_BUFFER = sizeof state.commandLine.commandPrompt - 2 - 3;
static_assert(DIRECTORY_BUFFER == 75);
static_assert(3 + DIRECTORY_BUFFER <= sizeof state.panels[0].path);

// " ▲ " and the first 33 characters of the path and " ▲ ".
void writeTitle(PanelSide side, BYTE colour) {
    char title[PANEL_WIDTH];
    std::snprintf(title, sizeof title, " \x1E %.*s \x1E ", int(TITLE_PATH_LENGTH),
                  state.panels[side].path);
    writeCentredInPanel(title, TITLE_ROW, side, colour);
}

void writeTopFrame() {
    writePanelText(PANEL_TOP, PANEL_WIDTH, TITLE_ROW, 0, state.colours.panelColour);
    writePanelText(PANEL_TOP, PANEL_WIDTH, TITLE_ROW, PANEL_WIDTH, state.colours.panelColour);
}

void writeHeadings() {
    static const char* const HEADINGS[] = {"Name", "Size", "Date", "Time"};
    static const unsigned COLUMNS[] = {5, 16, 26, 34};
    for (unsigned side = 0; side < 2; ++side)
        for (unsigned i = 0; i < 4; ++i)
            writePanelText(HEADINGS[i], 4, HEADING_ROW, COLUMNS[i] + side * PANEL_WIDTH,
                           state.colours.titleColour);
}

// Rewrites the command row: the prompt of panel side and the typed text after
// it, with the text cursor right after the text.
void rewriteCommandLine(PanelSide side) {
    CommandLine& line = state.commandLine;
    readCommandText();
    VioWrtNChar(" ", SCREEN_COLUMNS, COMMAND_ROW, 0, 0);
    // A path longer than the prompt can hold is cut, the closing bracket kept.
    std::snprintf(line.commandPrompt, sizeof line.commandPrompt, "[%.*s]",
                  int(sizeof line.commandPrompt - 3), state.panels[side].path);
    unsigned promptLength = unsigned(std::strlen(line.commandPrompt));
    VioWrtCharStr(line.commandPrompt, USHORT(promptLength), COMMAND_ROW, 0, 0);
    unsigned textLength = unsigned(std::strlen(line.commandText));
    if (promptLength < SCREEN_COLUMNS) {
        unsigned shown = SCREEN_COLUMNS - promptLength;
        VioWrtCharStr(line.commandText, USHORT(textLength < shown ? textLength : shown),
                      COMMAND_ROW, USHORT(promptLength), 0);
    }
    // Off the row when prompt and text reach column 80: the cursor then stays.
    VioSetCurPos(COMMAND_ROW, USHORT(promptLength + textLength), 0);
}

void movePointer(USHORT row, USHORT column) {
    state.pointerPos.row = row;
    state.pointerPos.col = column;
    state.lastReturnCode = MouSetPtrPos(&state.pointerPos, state.mouseHandle);
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("error positioning mouse = SYS%.4hu", state.lastReturnCode);
}

void writeList(PanelSide side) {
    const Panel& panel = state.panels[side];
    unsigned shown = panel.entryCount < LIST_ROWS ? panel.entryCount : LIST_ROWS;
    for (unsigned i = 0; i < shown; ++i)
        writeEntryLine(&panel.entries[i], FIRST_LIST_ROW + i, side, state.colours.panelColour);
    for (unsigned row = FIRST_LIST_ROW + shown; row <= LAST_LIST_ROW; ++row)
        writePanelText(BLANK_LIST_LINE, ENTRY_SHOWN_LENGTH, row, entryColumn(side),
                       state.colours.panelColour);
}

}  // namespace

// Reads the text typed after the prompt on the command row into commandText,
// without its trailing blanks and other characters that are not graphic.
void readCommandText() {
    CommandLine& line = state.commandLine;
    unsigned promptLength = unsigned(std::strlen(line.commandPrompt));
    unsigned readable = SCREEN_COLUMNS > promptLength ? SCREEN_COLUMNS - promptLength : 0;
    // commandText keeps room for its terminator.
    if (readable > sizeof line.commandText - 1) readable = sizeof line.commandText - 1;
    line.commandReadLength = USHORT(readable);
    VioReadCharStr(line.commandText, &line.commandReadLength, COMMAND_ROW, USHORT(promptLength), 0);
    unsigned length = line.commandReadLength <= readable ? line.commandReadLength : readable;
    // Typed names may end in a letter of code page 437 (CD CAFÉ); it stays.
    line.commandText[nameTextLength(line.commandText, length)] = '\0';
}

void drawScreenFrame() {
    state.currentCell.fillCharacter = ' ';
    state.currentCell.currentAttribute = 0x07;
    VioScrollUp(0, 0, SCREEN_ROWS - 1, SCREEN_COLUMNS - 1, SCREEN_ROWS,
                reinterpret_cast<const BYTE*>(&state.currentCell), 0);
    writePanelText(MENU_BAR, SCREEN_COLUMNS, MENU_ROW, 0, state.colours.menuColour);
    writeTopFrame();
    for (unsigned row = HEADING_ROW; row <= LAST_LIST_ROW; ++row) {
        writePanelText(PANEL_DIVIDERS, PANEL_WIDTH, row, 0, state.colours.panelColour);
        writePanelText(PANEL_DIVIDERS, PANEL_WIDTH, row, PANEL_WIDTH, state.colours.panelColour);
    }
    writeBottomFrame(LEFT_PANEL);
    writeBottomFrame(RIGHT_PANEL);
    writeHeadings();
}

void queryCurrentPath() {
    USHORT drive = 0;
    ULONG drives = 0;
    state.lastReturnCode = DosQCurDisk(&drive, &drives);
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("drive error = SYS%.4hu", state.lastReturnCode);

    // A directory too long for path and prompt fails here with 111.
    char directory[DIRECTORY_BUFFER];
    USHORT length = DIRECTORY_BUFFER;
    state.lastReturnCode = DosQCurDir(0, directory, &length);
    if (state.lastReturnCode != NO_ERROR) {
        reportError("directory error = SYS%.4hu", state.lastReturnCode);
        // A panel keeps its directory; only a panel that has none yet (at
        // start-up) goes to the drive's root, so that it can be shown at all.
        if (activePanel().path[0] != '\0') return;
        directory[0] = '\0';
    }
    directory[DIRECTORY_BUFFER - 1] = '\0';
    Panel& active = activePanel();
    std::snprintf(active.path, sizeof active.path, "%c:\\%s", char('A' + drive - 1), directory);
    Panel& other = otherPanel();
    if (other.path[0] == '\0') std::memcpy(other.path, active.path, sizeof other.path);
}

void activatePanel(PanelSide side) {
    writeTopFrame();
    writeTitle(side, state.colours.titleColour);
    writeTitle(otherSide(side), state.colours.panelColour);
    rewriteCommandLine(side);
    state.activeSide = side;

    Panel& panel = state.panels[side];
    state.lastReturnCode = DosSelectDisk(USHORT(panel.path[0] - 64));
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("invalid drive = SYS%.4hu", state.lastReturnCode);
    state.lastReturnCode = DosChDir(panel.path, 0);
    if (state.lastReturnCode != NO_ERROR)
        reportError("invalid subdirectory = SYS%.4hu", state.lastReturnCode);
}

namespace {

// After a folder that could not be read: the panel goes on showing the folder
// it listed last as it showed it (entries, tags, scroll position), and that
// folder is the current one again. The bar stays where it stood in the panel,
// or comes to its first row.
void returnToListedFolder(PanelSide side) {
    Panel& panel = state.panels[side];
    std::memcpy(panel.path, panel.listedPath, sizeof panel.path);
    activatePanel(side);
    if (sideOfColumn(state.cursorColumn) != side || state.cursorRow < FIRST_LIST_ROW ||
        state.cursorRow > FIRST_LIST_ROW + panel.bottomIndex - panel.topIndex) {
        state.cursorRow = FIRST_LIST_ROW;
        state.cursorColumn = USHORT(entryColumn(side));
    }
    redrawPanel(side);
    writeFooter(side);
}

// Shows a panel whose records have just been read: the list from its first
// entry, the cursor bar on it, and the footer.
void showLoadedPanel(PanelSide side) {
    Panel& panel = state.panels[side];
    clearTags(panel);
    unsigned shown = panel.entryCount < LIST_ROWS ? panel.entryCount : LIST_ROWS;
    panel.topIndex = 0;
    panel.bottomIndex = USHORT(shown > 0 ? shown - 1 : 0);

    movePointer(FIRST_LIST_ROW, side == RIGHT_PANEL ? 78 : 38);
    writeList(side);
    if (side == RIGHT_PANEL) movePointer(FIRST_LIST_ROW, 41);

    drawCursorHighlighted(FIRST_LIST_ROW, USHORT(entryColumn(side)));
    state.cursorRow = FIRST_LIST_ROW;
    state.cursorColumn = USHORT(entryColumn(side));
    writeFooter(side);
}

// Whether the panel `to` may take the records that `from` has just read
// instead of reading them again: both show the same directory (their drive
// and directory were selected by the same path, the one after the other), and
// the read left nothing out and was not refused, so that a second read would
// show no message of its own either.
bool canShareRecords(const Panel& from, const Panel& to) {
    return std::strcmp(from.path, to.path) == 0 && !lastListingLeftEntriesOut() &&
           !lastListingWasRefused();
}

// Loads panel `to` with the records panel `from` has just read.
void loadPanelFrom(PanelSide from, PanelSide to) {
    drawCursorNormal();
    const Panel& source = state.panels[from];
    Panel& target = state.panels[to];
    // An empty directory's record stands at index 0.
    unsigned records = source.entryCount > 0 ? source.entryCount : 1;
    std::memcpy(target.entries, source.entries, records * sizeof(DirEntry));
    target.entryCount = source.entryCount;
    target.totalBytes = source.totalBytes;
    std::memcpy(target.listedPath, target.path, sizeof target.path);
    showLoadedPanel(to);
}

}  // namespace

void loadPanel(PanelSide side) {
    drawCursorNormal();
    Panel& panel = state.panels[side];
    // A panel that has shown a folder keeps it when the new one cannot be
    // read; one that has shown none yet shows the folder as empty.
    bool refused = false;
    uint64_t total = 0;
    uint16_t count = listDirectory(panel.entries, &total, panel.listedPath[0] ? &refused : nullptr);
    if (refused) {
        returnToListedFolder(side);
        return;
    }
    std::memcpy(panel.listedPath, panel.path, sizeof panel.path);
    panel.entryCount = count;
    panel.totalBytes = total;
    showLoadedPanel(side);
}

void rereadBothPanels(PanelSide active) {
    PanelSide other = otherSide(active);
    activatePanel(other);
    loadPanel(other);
    activatePanel(active);
    // A directory shown in both panels is read once.
    if (canShareRecords(state.panels[other], state.panels[active]))
        loadPanelFrom(other, active);
    else
        loadPanel(active);
}

void rereadActivePanel() {
    queryCurrentPath();
    activatePanel(state.activeSide);
    loadPanel(state.activeSide);
}

void refreshPanels() {
    queryCurrentPath();
    rereadBothPanels(state.activeSide);
}

void changeDrive(uint16_t drive) {
    state.lastReturnCode = DosSelectDisk(drive);
    if (state.lastReturnCode != NO_ERROR) reportError("invalid drive = SYS%.4hu", state.lastReturnCode);
    USHORT length = 80;
    state.lastReturnCode = DosQCurDir(0, state.scratchPath, &length);
    if (state.lastReturnCode != NO_ERROR) {
        reportError("drive error = SYS%.4hu", state.lastReturnCode);
        DosSelectDisk(USHORT(activePanel().path[0] - 64));
    }
}

