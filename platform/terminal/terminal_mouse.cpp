#include "platform/terminal/terminal_mouse.h"

namespace {

constexpr unsigned BUTTON_BITS = 0x03;
constexpr unsigned MOTION_BIT = 0x20;
constexpr unsigned WHEEL_BIT = 0x40;
constexpr unsigned EXTRA_BUTTON_BIT = 0x80;  // buttons 8 to 11

enum : unsigned { LEFT = 0, MIDDLE = 1, RIGHT = 2, NO_BUTTON = 3 };

// The event bits for a report, or -1 when it is dropped.
int eventBits(const MouseReport& report) {
    if (report.button & EXTRA_BUTTON_BIT) return -1;
    unsigned button = report.button & BUTTON_BITS;
    if (report.button & WHEEL_BIT) {
        // Buttons 4 and 5 are the wheel's notches; 6 and 7 tilt it sideways.
        if (report.release || (report.button & MOTION_BIT)) return -1;
        if (button == 0) return MOUSE_WHEEL_UP;
        if (button == 1) return MOUSE_WHEEL_DOWN;
        return -1;
    }
    if (report.button & MOTION_BIT) {
        if (button == LEFT) return MOUSE_MOTION_WITH_BN1_DOWN;
        if (button == RIGHT) return MOUSE_MOTION_WITH_BN2_DOWN;
        // Motion with no button, or with only the middle one, which this
        // program does not use.
        return MOUSE_MOTION;
    }
    if (report.release) return button == MIDDLE ? -1 : 0;
    if (button == LEFT) return MOUSE_BN1_DOWN;
    if (button == RIGHT) return MOUSE_BN2_DOWN;
    // The legacy form reports every release as "button 3".
    if (button == NO_BUTTON) return 0;
    return -1;
}

}  // namespace

bool mouseEventFromReport(const MouseReport& report, MOUEVENTINFO& event) {
    if (report.column < 1 || report.column > SCREEN_COLUMNS) return false;
    if (report.row < 1 || report.row > SCREEN_ROWS) return false;
    int bits = eventBits(report);
    if (bits < 0) return false;
    event = MOUEVENTINFO{};
    event.fs = USHORT(bits);
    event.row = USHORT(report.row - 1);
    event.col = USHORT(report.column - 1);
    return true;
}

MouseReport legacyMouseReport(unsigned char button, unsigned char column, unsigned char row) {
    auto field = [](unsigned char byte) { return byte >= 32 ? unsigned(byte - 32) : 0u; };
    return MouseReport{field(button), field(column), field(row), false};
}
