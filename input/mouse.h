// The mouse: set-up, hover, buttons, the menu bar.
#pragma once

#include <cstdint>

void initMouse();
// Reads one mouse event and acts on it: 1 when an event was read, 0 when none was pending.
uint16_t pollMouse();
void runMenuClick();
void runUserCommandClick();
