// Update: the active panel is listed again from its directory.
#include "commands/commands.h"
#include "panels/display.h"

void updateActivePanel() { rereadActivePanel(); }
