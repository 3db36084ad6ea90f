// Placeholder until opening entries lands.
#include "launch/sessions.h"

void openEntry(uint16_t, uint16_t) {}
void startProgram(const char*, const char*) {}
void startShellCommand(const char*, const char*) {}
