// The footer of a panel, written over its bottom frame.
#pragma once

#include <cstddef>

#include "core/state.h"

// " ▼ 5 files use 20480 bytes ▼ ": the count of all records and the allocated
// total. A total too long for the 38 columns inside the frame is given in
// units of 1024 bytes instead (Kbytes, Mbytes, ...), so the footer always fits.
// capacity of at least 64 holds every footer.
void formatPanelFooter(const Panel& panel, char* footer, size_t capacity);
// The bottom frame of a panel on the footer row, without a footer.
void writeBottomFrame(PanelSide side);
// The bottom frame with the panel's footer centred in it.
void writeFooter(PanelSide side);
