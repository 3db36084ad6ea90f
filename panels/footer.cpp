// The footer of a panel: its count and allocated total over the bottom frame.
#include "panels/footer.h"

#include <cstdio>

#include "panels/entry.h"
#include "panels/entry_line.h"

namespace {

// Builds the text of a panel's file count and total and draws it over the bottom frame.
// writeFooter draws the whole frame before the centred text, so a short footer leaves nothing of a
// longer one behind.
constexpr char PANEL_BOTTOM[] =
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC";
static_assert(sizeof PANEL_BOTTOM - 1 == PANEL_WIDTH);

}  // namespace

void formatPanelFooter(const Panel& panel, char* footer, size_t capacity) {
    static const char* const UNITS[] = {"bytes", "Kbytes", "Mbytes", "Gbytes", "Tbytes",
                                        "Pbytes", "Ebytes"};
    unsigned long long total = panel.totalBytes;
    for (unsigned unit = 0;; ++unit) {
        // snprintf returns the length of the full text even when capacity cuts it, so the test
        // below judges the real width.
        int length = std::snprintf(footer, capacity, " \x1F %u file%s %llu %s \x1F ",
                                   unsigned(panel.entryCount),
                                   panel.entryCount == 1 ? " uses" : "s use", total, UNITS[unit]);
        // With 1000 files, 123456789012 bytes makes 39 characters, one too many; the next pass
        // gives 120563270 Kbytes in 37. The last unit is accepted at any length, which keeps unit
        // inside UNITS.
        if ((length >= 0 && unsigned(length) <= ENTRY_SHOWN_LENGTH) || unit + 1 == 7) return;
        // Each step rounds down.
        total /= 1024;
    }
}

void writeBottomFrame(PanelSide side) {
    writePanelText(PANEL_BOTTOM, PANEL_WIDTH, FOOTER_ROW, panelOffset(side),
                   state.colours.panelColour);
}

void writeFooter(PanelSide side) {
    writeBottomFrame(side);
    char footer[64];
    formatPanelFooter(state.panels[side], footer, sizeof footer);
    writeCentredInPanel(footer, FOOTER_ROW, side, state.colours.titleColour);
}
