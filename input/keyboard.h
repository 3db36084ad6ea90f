// The keyboard dispatch and the command line on row 24.
#pragma once

#include <cstdint>

// Reads at most one key and acts on it: 0 when none was pending or the key
// started a larger action, 1 otherwise.
uint16_t pollKeyboard();
// The Type command: the selected name goes into the command line.
void typeFileName();
