// Reading one key and dispatching it: the cursor bar, the panels, tags, the
// function keys and the command line.
#include "input/keyboard.h"

#include "core/state.h"
#include "dialogs/report.h"
#include "input/command_line.h"
#include "input/function_keys.h"
#include "panels/cursor.h"
#include "panels/tags.h"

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

void typeKeyCharacter() { typeCharacter(state.keyInfo.chChar); }

void ignoreKey() {}

// Rules 1 and 2 come before the text cursor is read, the rest after it.
const KeyRule BAR_KEYS[] = {
    {GREY, SCAN_DOWN, SCAN_DOWN, moveBarDown, 1},
    {GREY, SCAN_UP, SCAN_UP, moveBarUp, 1},
};

const KeyRule OTHER_KEYS[] = {
    {0x09, ANY, ANY, switchPanel, 1},
    {ANY, SCAN_INSERT, SCAN_INSERT, toggleTagAndMoveDown, 1},
    {ANY, SCAN_F1, SCAN_F10, runFunctionKey, 0},
    {ANY, SCAN_F11, SCAN_F12, runFunctionKey, 0},
    {ANY, SCAN_ALT_F1, SCAN_ALT_F10, runUserCommandKey, 0},
    {ANY, SCAN_ALT_F11, SCAN_ALT_F12, runUserCommandKey, 0},
    {0x1B, ANY, ANY, clearTextArea, 1},
    {ANY, SCAN_LEFT, SCAN_LEFT, moveTextCursorLeft, 1},
    {ANY, SCAN_RIGHT, SCAN_RIGHT, moveTextCursorRight, 1},
    {ANY, SCAN_DELETE, SCAN_DELETE, deleteUnderTextCursor, 1},
    {EXTENDED, SCAN_DOWN, SCAN_DOWN, recallNextHistorySlot, 0},
    {EXTENDED, SCAN_UP, SCAN_UP, recallCurrentHistorySlot, 0},
    {ANY, SCAN_KEYPAD_PLUS, SCAN_KEYPAD_PLUS, tagAll, 0},
    {ANY, SCAN_KEYPAD_MINUS, SCAN_KEYPAD_MINUS, untagAll, 0},
    {EXTENDED, ANY, ANY, ignoreKey, 1},
    {0x08, ANY, ANY, blankLeftOfTextCursor, 1},
    {0x0D, ANY, ANY, runEnterKey, 0},
    // The grey Home, End, Page Up and Page Down keys move the bar; their
    // keypad twins (chChar 0) were passed by above, as every extended key is.
    {GREY, SCAN_HOME, SCAN_HOME, moveBarToFirstEntry, 1},
    {GREY, SCAN_END, SCAN_END, moveBarToLastEntry, 1},
    {GREY, SCAN_PAGE_UP, SCAN_PAGE_UP, moveBarPageUp, 1},
    {GREY, SCAN_PAGE_DOWN, SCAN_PAGE_DOWN, moveBarPageDown, 1},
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
