// Starting a program in a session of its own; the file manager does not wait.
#include <cstdio>

#include "core/state.h"
#include "dialogs/report.h"
#include "launch/sessions.h"

namespace {

constexpr char SESSION_ERROR[] = "error starting session = SYS%.4hu";

}  // namespace

void refuseOverlongCommand() {
    state.lastReturnCode = ERROR_BUFFER_OVERFLOW;
    reportError(SESSION_ERROR, state.lastReturnCode);
}

void startProgram(const char* program, const char* arguments) {
    // The session only reads the strings, and only until the call returns.
    state.startData.PgmName = const_cast<char*>(program);
    state.startData.PgmInputs = const_cast<char*>(arguments);
    state.lastReturnCode = DosStartSession(&state.startData, &state.sessionId, &state.processId);
    if (state.lastReturnCode != NO_ERROR) reportError(SESSION_ERROR, state.lastReturnCode);
}

void startShellCommand(const char* program, const char* command) {
    int length = std::snprintf(state.scratchPath, sizeof state.scratchPath, "/C %s", command);
    if (length < 0 || size_t(length) >= sizeof state.scratchPath) {
        refuseOverlongCommand();
        return;
    }
    startProgram(program, state.scratchPath);
}

void startUserCommand(const char* templateText, const char* name, const char* command) {
    // Read only until the start returns, like the other two strings.
    state.startData.PgmTemplate = const_cast<char*>(templateText);
    state.startData.PgmEntryName = const_cast<char*>(name);
    startShellCommand("cmd.exe", command);
    state.startData.PgmTemplate = nullptr;
    state.startData.PgmEntryName = nullptr;
}
