// Placeholder until the boxes land.
#include "dialogs/boxes.h"
#include "dialogs/report.h"

void showMessage(char*, uint8_t) {}
signed char askQuestion(char*, char*) { return 0; }
// Leaves an empty string, so a caller reading buffer afterwards finds a terminated line.
void inputLine(char*, char* buffer, uint16_t) { buffer[0] = '\0'; }
void showWaitBox(char*, char*) {}
void hideWaitBox() {}
void reportError(const char*, USHORT) {}
void reportNameError(const char*, const char*, USHORT) {}
// Declared noreturn, so it has to end the process even with nothing shown.
void reportFatal(const char*, USHORT) { DosExit(EXIT_PROCESS, 1); }
void endProgram(USHORT exitCode) { DosExit(EXIT_PROCESS, exitCode); }
