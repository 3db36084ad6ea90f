// Failures reported through the message box, and the end of the program.
#include "dialogs/report.h"

#include <cstdio>

#include "core/state.h"
#include "dialogs/boxes.h"

void reportError(const char* format, USHORT code) {
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer, format, code);
    showMessage(state.messageBuffer, state.colours.errorColour);
}

void reportNameError(const char* format, const char* name, USHORT code) {
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer, format, name, code);
    showMessage(state.messageBuffer, state.colours.errorColour);
}

void reportUnreadableConfiguration() {
    // "error with " and the path can be longer than the buffer's 79
    // characters; the path is cut so that the text ends at the buffer's end.
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer, "error with %.68s",
                  state.settings.configPath);
    showMessage(state.messageBuffer, state.colours.errorColour);
}

void reportFatal(const char* format, USHORT code) {
    reportError(format, code);
    endProgram(1);
}

void endProgram(USHORT exitCode) { DosExit(EXIT_PROCESS, exitCode); }
