// Reading one key and dispatching it: the cursor bar, the panels, tags, the
// function keys and the command line.
#include "input/keyboard.h"

#include "core/state.h"
#include "dialogs/report.h"
#include "input/command_line.h"
#include "input/function_keys.h"
#include "panels/cursor.h"
#include "panels/display.h"
#include "panels/entry.h"
#include "panels/entry_line.h"

namespace {

constexpr int ANY = -1;
constexpr UCHAR EXTENDED = 0x00;
constexpr UCHAR GREY = 0xE0;

// A rule of the dispatch table: a key matches when its chChar equals
// character (or character is ANY) and its scan code lies in firstScan to
// lastScan (or firstScan is ANY). The first matching rule decides.
struct KeyRule {
    int character;
    int firstScan;
    int lastScan;
    void (*action)();
    uint16_t result;  // 0 after the keys that start a larger action
};

void moveBarDown() {
    drawCursorNormal();
    moveCursorDown();
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
}

void moveBarUp() {
    drawCursorNormal();
    if (state.cursorRow <= FIRST_LIST_ROW)
        scrollListDown();
    else
        --state.cursorRow;
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
}

// The other panel becomes active without being listed again; the bar keeps its
// row unless the panel's entries end above it.
void switchPanel() {
    drawCursorNormal();
    PanelSide side = otherSide(state.activeSide);
    activatePanel(side);
    state.cursorColumn = uint16_t(entryColumn(side));
    uint16_t bottom = state.panels[side].bottomIndex;
    if (state.cursorRow - FIRST_LIST_ROW >= bottom)
        state.cursorRow = uint16_t(bottom + FIRST_LIST_ROW);
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
}

void toggleTagAndMoveDown() {
    toggleTag(state.cursorRow, state.cursorColumn);
    moveCursorDown();
    drawCursorHighlighted(state.cursorRow, state.cursorColumn);
}

bool qualifiesForTagAll(const DirEntry& entry) {
    if (entry.text[ENTRY_KIND] == FILE_MARKER) return true;
    return state.settings.plusTagsDirectories != 0 && !entryIsParent(&entry);
}

// The records that carry tag marks: the entries, or an empty panel's one
// record, the empty-directory line, which Insert and the mouse can tag like an
// entry and which must be counted and untagged like one.
uint16_t taggableRecords(const Panel& panel) {
    return panel.entryCount > 0 ? panel.entryCount : 1;
}

// Files, and directories when plusTagsDirectories is set, are tagged; the
// others keep their marks, and the count is of every mark that is set.
void tagAll() {
    Panel& panel = activePanel();
    for (uint16_t i = 0; i < panel.entryCount; ++i)
        if (qualifiesForTagAll(panel.entries[i])) panel.entries[i].text[ENTRY_TAG] = TAG_MARK;
    int16_t tagged = 0;
    for (uint16_t i = 0; i < taggableRecords(panel); ++i)
        if (entryIsTagged(&panel.entries[i])) ++tagged;
    panel.taggedCount = tagged;
    redrawPanel(state.activeSide);
}

void untagAll() {
    Panel& panel = activePanel();
    panel.taggedCount = 0;
    for (uint16_t i = 0; i < taggableRecords(panel); ++i) panel.entries[i].text[ENTRY_TAG] = ' ';
    redrawPanel(state.activeSide);
}

void typeKeyCharacter() { typeCharacter(state.keyInfo.chChar); }

void ignoreKey() {}

// Rules 1 and 2 come before the text cursor is read, the rest after it.
const KeyRule BAR_KEYS[] = {
    {GREY, 0x50, 0x50, moveBarDown, 1},
    {GREY, 0x48, 0x48, moveBarUp, 1},
};

const KeyRule OTHER_KEYS[] = {
    {0x09, ANY, ANY, switchPanel, 1},
    {ANY, 0x52, 0x52, toggleTagAndMoveDown, 1},
    {ANY, 0x3B, 0x44, runFunctionKey, 0},     // F1 to F10
    {ANY, 0x85, 0x86, runFunctionKey, 0},     // F11, F12
    {ANY, 0x68, 0x71, runUserCommandKey, 0},  // Alt+F1 to Alt+F10
    {ANY, 0x8B, 0x8C, runUserCommandKey, 0},  // Alt+F11, Alt+F12
    {0x1B, ANY, ANY, clearTextArea, 1},
    {ANY, 0x4B, 0x4B, moveTextCursorLeft, 1},
    {ANY, 0x4D, 0x4D, moveTextCursorRight, 1},
    {ANY, 0x53, 0x53, deleteUnderTextCursor, 1},
    {EXTENDED, 0x50, 0x50, recallNextHistorySlot, 0},
    {EXTENDED, 0x48, 0x48, recallCurrentHistorySlot, 0},
    {ANY, 0x4E, 0x4E, tagAll, 0},
    {ANY, 0x4A, 0x4A, untagAll, 0},
    {EXTENDED, ANY, ANY, ignoreKey, 1},
    {0x08, ANY, ANY, blankLeftOfTextCursor, 1},
    {0x0D, ANY, ANY, runEnterKey, 0},
    // The grey Home, End, Page Up and Page Down keys do nothing, like their
    // keypad twins, rather than typing their 0xE0.
    {GREY, 0x47, 0x47, ignoreKey, 1},
    {GREY, 0x4F, 0x4F, ignoreKey, 1},
    {GREY, 0x49, 0x49, ignoreKey, 1},
    {GREY, 0x51, 0x51, ignoreKey, 1},
    {ANY, ANY, ANY, typeKeyCharacter, 1},
};

bool matches(const KeyRule& rule, const KBDKEYINFO& key) {
    if (rule.character != ANY && rule.character != key.chChar) return false;
    return rule.firstScan == ANY || (key.chScan >= rule.firstScan && key.chScan <= rule.lastScan);
}

template <size_t N>
const KeyRule* findRule(const KeyRule (&rules)[N], const KBDKEYINFO& key) {
    for (const KeyRule& rule : rules)
        if (matches(rule, key)) return &rule;
    return nullptr;
}

uint16_t dispatchKey() {
    const KeyRule* rule = findRule(BAR_KEYS, state.keyInfo);
    if (!rule) {
        readTextCursor();
        rule = findRule(OTHER_KEYS, state.keyInfo);
    }
    rule->action();
    return rule->result;
}

}  // namespace

uint16_t pollKeyboard() {
    state.lastReturnCode = KbdCharIn(&state.keyInfo, state.keyboardWait, 0);
    if (state.lastReturnCode != NO_ERROR)
        reportFatal("error on character input = SYS%.4hu", state.lastReturnCode);
    if (state.keyInfo.fbStatus == 0) return 0;
    uint16_t result = dispatchKey();
    state.keyInfo.fbStatus = 0;
    return result;
}
