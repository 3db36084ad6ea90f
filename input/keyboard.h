// Reading one key and dispatching it.
#pragma once

#include <cstdint>

// Reads at most one key and acts on it: 0 when none was pending or the key
// started a larger action, 1 otherwise.
uint16_t pollKeyboard();