// The screen frame, the panel titles and lists, the command-line prompt, and
// the binding of the active panel to the current drive and directory: every
// reading of a panel from its directory.
#pragma once

#include <cstdint>

#include "core/state.h"

void drawScreenFrame();
// Reads the text typed after the prompt on row 24 back into commandText,
// without its trailing characters that are not graphic.
void readCommandText();
// Stores the current drive and directory as the active panel's path (and the
// other panel's while that is still empty).
void queryCurrentPath();
// Makes side the active panel: titles, prompt, current drive and directory.
void activatePanel(PanelSide side);
// Lists the current directory into the panel and draws it, bar on row 3.
void loadPanel(PanelSide side);
// Reads both panels again, the other one first, so that active ends active
// with its bar on its first entry.
void rereadBothPanels(PanelSide active);
// Stores the current directory as the active panel's path and reads that
// panel again; the other panel and its tags are not touched.
void rereadActivePanel();
// Re-reads both panels from the current drive and directory; the active panel stays active.
void refreshPanels();
// Selects drive (1 for A) and checks that its current directory can be read.
void changeDrive(uint16_t drive);
