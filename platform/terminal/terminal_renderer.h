// Shows the cell screen on the terminal, sending only what changed.
//
// The renderer keeps a copy of what the terminal shows (the grid at its top
// left) and, on each render, appends to a byte string the cursor moves,
// colour changes and glyphs that bring the terminal up to date with the cells.
#pragma once

#include <string>

#include "platform/common/screen.h"

// What the terminal offers for drawing. Empty templates mean plain ANSI forms.
struct TerminalCapabilities {
    std::string clearScreen;      // clear and cursor home
    std::string resetAttributes;  // all attributes off
    std::string cursorAddress;    // template: row, column
    std::string foreground;       // template: colour number
    std::string background;       // template: colour number
    std::string bold;
    std::string blink;
    int colours = 16;                      // 8 or fewer: bright foregrounds are shown bold
    bool brightBackgroundByBlink = false;  // the Linux console shows blink as a bright background
};

// From the terminal description (loadTerminfo must have succeeded); missing
// capabilities fall back to the ANSI forms.
TerminalCapabilities capabilitiesFromTerminfo(bool linuxConsole);
// Plain ANSI with 16 colours, for a terminal without a description.
TerminalCapabilities ansiCapabilities();

// The ANSI colour number of a CGA colour (0 to 15; the bright ones 8 to 15).
int ansiColourForCga(int cga);

class TerminalRenderer {
public:
    explicit TerminalRenderer(TerminalCapabilities capabilities);

    // Appends what brings the terminal to the screen's cells and cursor.
    void render(const CellScreen& screen, std::string& out);
    // The terminal's contents are unknown: the next render clears and repaints.
    void invalidate();
    // Clears the terminal and shows one line of text, cut to width - 1
    // characters; the next render repaints everything.
    void renderNotice(const std::string& text, unsigned width, std::string& out);
    // The bytes that clear the terminal and put its cursor at the top left.
    const std::string& clearScreen() const { return caps_.clearScreen; }
    // The bytes that set the terminal's attributes back to its defaults.
    const std::string& resetAttributes() const { return caps_.resetAttributes; }

private:
    void moveTo(int row, int col, std::string& out);
    void applyAttribute(BYTE attribute, std::string& out);
    void paintRow(const CellScreen& screen, int row, std::string& out);

    TerminalCapabilities caps_;
    ScreenCellBytes shown_[SCREEN_ROWS][SCREEN_COLUMNS]{};
    bool valid_ = false;
    // The terminal's cursor and pen as last left; -1 when unknown.
    int row_ = -1, col_ = -1;
    int foreground_ = -1, background_ = -1;
    bool bold_ = false, blink_ = false, penKnown_ = false;
};
