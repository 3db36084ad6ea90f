// Failures reported through the message box, and the end of the program.
#include "dialogs/report.h"

#include <cstdio>

#include "core/state.h"
#include "dialogs/boxes.h"
#include "platform/standard_streams.h"

void reportError(const char* format, USHORT code) {
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer, format, code);
    showMessage(state.messageBuffer, state.colours.errorColour);
}

void reportNameError(const char* format, const char* name, USHORT code) {
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer, format, name, code);
    showMessage(state.messageBuffer, state.colours.errorColour);
}

void reportUnusableConfiguration(const char* path) {
    // "error with " and the path can be longer than the buffer's 79
    // characters; the path is cut so that the text ends at the buffer's end.
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer, "error with %.68s", path);
    showMessage(state.messageBuffer, state.colours.errorColour);
}

void reportUnreadableConfiguration() { reportUnusableConfiguration(state.settings.configPath); }

void reportFatal(const char* format, USHORT code) {
    reportError(format, code);
    endAfterFatalError();
}

void endAfterFatalError() {
    StdKeepExitNote(state.messageBuffer);
    endProgram(1);
}

void endProgram(USHORT exitCode) { DosExit(EXIT_PROCESS, exitCode); }
