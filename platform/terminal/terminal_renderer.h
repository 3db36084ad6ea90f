// Shows the cell screen on the terminal, sending only what changed.
//
// The renderer keeps a copy of what the terminal shows (the grid at its top
// left) and, on each render, appends to a byte string the cursor moves,
// colour changes and glyphs that bring the terminal up to date with the cells.
#pragma once

#include <cstdint>
#include <string>

#include "platform/common/screen.h"

// How the sixteen attribute colours reach the terminal.
enum class ColourDepth {
    Palette,  // the terminal's own 16 palette numbers (its theme decides the look)
    Cube256,  // the nearest colours of the 256-colour cube and grey ramp
    Direct,   // 24-bit colour, exactly
};

// The sixteen attribute colours as the old adapter showed them (0xRRGGBB),
// in the attribute's order: black, blue, green, cyan, red, magenta, brown,
// light grey, and their bright forms.
extern const uint32_t ADAPTER_COLOURS[16];
// For each of them, the nearest colour of the 256-colour palette's fixed
// part (the 6 x 6 x 6 cube, 16 to 231, and the grey ramp, 232 to 255).
extern const uint8_t CUBE_COLOURS[16];

// What tells how many colours the terminal shows.
struct ColourClues {
    const char* setting = nullptr;       // KORVANEL_COLOURS: "palette", "256" or "truecolor"
    const char* colorterm = nullptr;     // COLORTERM
    const char* term = nullptr;          // TERM
    const char* xtermVersion = nullptr;  // XTERM_VERSION, which xterm sets for its programs
    const char* tmux = nullptr;          // TMUX, which tmux sets for the programs in its panes
    int terminfoColours = -1;            // the description's "colors"
    bool terminfoDirect = false;         // the description's RGB or Tc flag
};

// The setting first; then 24-bit colour where COLORTERM says truecolor or
// 24bit, the description has RGB or Tc, the terminal is xterm itself (whose
// usual TERM, "xterm", names only 8 colours) or tmux (which takes 24-bit
// colour whatever its TERM and shows it as well as the terminal it runs in
// can); the cube where the description has 256 colours; the palette otherwise.
ColourDepth chooseColourDepth(const ColourClues& clues);
// The clues of this process's environment, with the description's numbers.
ColourClues colourCluesFromEnvironment(int terminfoColours, bool terminfoDirect);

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
    ColourDepth depth = ColourDepth::Palette;
};

// From the terminal description (loadTerminfo must have succeeded) and the
// environment; missing capabilities fall back to the ANSI forms.
TerminalCapabilities capabilitiesFromTerminfo(bool linuxConsole);
// Plain ANSI, for a terminal without a description: 16 colours, or more
// where the environment says so.
TerminalCapabilities ansiCapabilities();
// Plain ANSI with the 16 palette colours, whatever the environment says.
TerminalCapabilities paletteAnsiCapabilities();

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
