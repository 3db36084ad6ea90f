// MkDir: a directory of the typed name in the active panel's directory.
#include "commands/commands.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "panels/display.h"

namespace {

char namePrompt[] = "enter subdirectory name ...";
constexpr uint16_t NAME_LENGTH = 13;
// The typed name goes straight into scratchPath, which needs room for 13 characters and the
// terminator.
static_assert(sizeof state.scratchPath > NAME_LENGTH);

}  // namespace

void makeDirectory() {
    inputLine(namePrompt, state.scratchPath, NAME_LENGTH);
    // An empty name creates nothing, but the panel is still activated and loaded below, as it is
    // after a failed DosMkDir.
    if (state.scratchPath[0] != '\0') {
        state.lastReturnCode = DosMkDir(state.scratchPath, 0);
        if (state.lastReturnCode != NO_ERROR)
            reportError("error creating subdirectory = %hu", state.lastReturnCode);
    }
    activatePanel(state.activeSide);
    loadPanel(state.activeSide);
}
