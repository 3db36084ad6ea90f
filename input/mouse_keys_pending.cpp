// Placeholder until mouse and function keys land.
#include "input/function_keys.h"
#include "input/mouse.h"

void initMouse() {}
uint16_t pollMouse() { return 0; }
void runMenuClick() {}
void runUserCommandClick() {}
void runFunctionKey() {}
void runUserCommandKey() {}
void expandUserCommand(const char*, const char*, char* out, size_t) { out[0] = '\0'; }
