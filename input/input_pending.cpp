// Placeholder until keyboard, mouse and function keys land.
#include "input/keyboard.h"

uint16_t pollKeyboard() { return 0; }
void typeFileName() {}
