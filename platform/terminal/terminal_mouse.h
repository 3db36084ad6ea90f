// Mouse reports as terminals send them, turned into the old platform's events.
//
// The terminal is put into any-motion tracking with SGR coordinates, so a
// report is "\e[<b;x;yM" (press or motion) or "\e[<b;x;ym" (release), with the
// column and row counted from 1. Terminals without SGR reports fall back to
// the legacy form "\e[M" followed by three bytes, each offset by 32.
#pragma once

#include "platform/os2.h"

// The raw fields of one report.
struct MouseReport {
    unsigned button;  // button code: low bits the button, 32 motion, 64 wheel, 4/8/16 modifiers
    unsigned column;  // from 1
    unsigned row;     // from 1
    bool release;     // the SGR 'm' final
};

// Fills event from a report: fs 1 motion without button, 2 motion with the
// left button down, 4 left button pressed, 8 motion with the right button down,
// 16 right button pressed, 0 a release, MOUSE_WHEEL_UP / MOUSE_WHEEL_DOWN a
// notch of the wheel; row and col from 0. False when the event has no meaning
// here (the wheel tilted, the middle button, a position outside the 80 x 25
// grid) and is dropped.
bool mouseEventFromReport(const MouseReport& report, MOUEVENTINFO& event);

// Decodes the legacy three bytes after "\e[M" into a report.
MouseReport legacyMouseReport(unsigned char button, unsigned char column, unsigned char row);
