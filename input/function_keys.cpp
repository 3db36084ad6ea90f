// F1 to F12 run the menu bar's commands; Alt+F1 to Alt+F12 the user commands.
#include "input/function_keys.h"

#include "core/state.h"
#include "input/menu_table.h"

namespace {

// The scan codes of F1 to F12, in menu order.
const UCHAR FUNCTION_KEY_SCANS[MENU_COMMAND_COUNT] = {
    SCAN_F1, SCAN_F2, SCAN_F3, SCAN_F4,  SCAN_F5,  SCAN_F6,
    SCAN_F7, SCAN_F8, SCAN_F9, SCAN_F10, SCAN_F11, SCAN_F12};
// Alt+F1 to Alt+F12 select the templates af01 to af12.
const UCHAR ALT_FUNCTION_KEY_SCANS[USER_COMMAND_COUNT] = {
    SCAN_ALT_F1, SCAN_ALT_F2, SCAN_ALT_F3, SCAN_ALT_F4,  SCAN_ALT_F5,  SCAN_ALT_F6,
    SCAN_ALT_F7, SCAN_ALT_F8, SCAN_ALT_F9, SCAN_ALT_F10, SCAN_ALT_F11, SCAN_ALT_F12};

// The position of scan in table, or count when it is not there.
unsigned indexOfScan(const UCHAR* table, unsigned count, UCHAR scan) {
    unsigned i = 0;
    while (i < count && table[i] != scan) ++i;
    return i;
}

}  // namespace

void runFunctionKey() {
    unsigned index = indexOfScan(FUNCTION_KEY_SCANS, MENU_COMMAND_COUNT, state.keyInfo.chScan);
    if (index < MENU_COMMAND_COUNT) runMenuCommand(index);
}

void runUserCommandKey() {
    unsigned index = indexOfScan(ALT_FUNCTION_KEY_SCANS, USER_COMMAND_COUNT, state.keyInfo.chScan);
    if (index < USER_COMMAND_COUNT) runUserCommand(index);
}
