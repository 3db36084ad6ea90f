// State of the emulated mouse, kept for backends and tests.
#pragma once

#include "platform/os2.h"

struct MouseState {
    bool open = false;
    bool pointerDrawn = false;
    bool hasHiddenArea = false;
    NOPTRRECT hiddenArea{};
    USHORT eventMask = 0xFFFF;
    PTRLOC pointer{};
};

const MouseState& mouseState();
void resetMouseState();
