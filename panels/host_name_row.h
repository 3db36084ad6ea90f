// Row 23 with the configuration line "long: on": the host name of the entry
// under the cursor bar, where it is not the name the panel shows.
#pragma once

#include "core/state.h"

constexpr uint16_t HOST_NAME_ROW = 23;

// Shows the host name of entry, the one the bar has just been drawn on in the
// panel of side, in the command line's colour; with nothing to show (the same
// name, the parent entry, an empty panel, an entry gone from the host) the row
// is blank. With the setting off the row is left empty, as the design has it.
void showHostNameRow(PanelSide side, const DirEntry* entry);
