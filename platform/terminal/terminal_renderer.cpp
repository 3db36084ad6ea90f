/*
 * Turns a screen of character and attribute cells into the bytes that bring a terminal up to date.
 * What the terminal can do comes from fixed ANSI strings or its terminfo description, and clues
 * from the environment settle how colours are sent. The renderer remembers the cells it last sent,
 * the cursor's place and the pen, and leaves out bytes that would only repeat them. That memory
 * holds only if the appended bytes reach the terminal in order; after a loss or foreign output,
 * invalidate must come before the next render.
 */
#include "platform/terminal/terminal_renderer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/cp437.h"
#include "platform/terminal/terminal_terminfo.h"

const uint32_t ADAPTER_COLOURS[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The cube's levels are 0, 95, 135, 175, 215, 255: 0xAA (170) is nearest 175
// and 0x55 (85) nearest 95; the greys 0xAAAAAA and 0x555555 are nearer the
// ramp's 168 and 88 than any grey of the cube.
const uint8_t CUBE_COLOURS[16] = {
    16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231,
};

namespace {

// Rewriting a few unchanged cells is cheaper than a cursor move over them.
constexpr int LONGEST_GAP = 3;

// Colours 0 to 7 count from base and 8 to 15 from brightBase: with 30 and 90, colour 3 gives 33
// and colour 11 gives 93.
std::string ansiColour(int base, int brightBase, int colour) {
    char text[16];
    std::snprintf(text, sizeof text, "\x1b[%dm",
                  colour < 8 ? base + colour : brightBase + colour - 8);
    return text;
}

// A foreground (38) or background (48) colour of the cube or in 24 bits.
std::string extendedColour(int selector, ColourDepth depth, int cga) {
    char text[32];
    if (depth == ColourDepth::Cube256) {
        std::snprintf(text, sizeof text, "\x1b[%d;5;%dm", selector, CUBE_COLOURS[cga]);
    } else {
        // Red sits in the top byte of the three: colour 6, 0xAA5500, is sent as 170;85;0.
        uint32_t rgb = ADAPTER_COLOURS[cga];
        std::snprintf(text, sizeof text, "\x1b[%d;2;%u;%u;%um", selector, (rgb >> 16) & 0xFF,
                      (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    return text;
}

bool equals(const char* text, const char* expected) {
    return text && std::strcmp(text, expected) == 0;
}

}  // namespace

// The first clue that matches wins, so the order is the priority: the user's setting, then what
// the terminal claims, then guesses from its name, then the colour count. A setting that is none
// of the three words is ignored and detection goes on.
ColourDepth chooseColourDepth(const ColourClues& clues) {
    if (equals(clues.setting, "palette")) return ColourDepth::Palette;
    if (equals(clues.setting, "256")) return ColourDepth::Cube256;
    if (equals(clues.setting, "truecolor")) return ColourDepth::Direct;
    if (equals(clues.colorterm, "truecolor") || equals(clues.colorterm, "24bit"))
        return ColourDepth::Direct;
    if (clues.terminfoDirect) return ColourDepth::Direct;
    bool xtermItself = clues.xtermVersion && *clues.xtermVersion && clues.term &&
                       std::strncmp(clues.term, "xterm", 5) == 0;
    if (xtermItself) return ColourDepth::Direct;
    if (clues.tmux && *clues.tmux) return ColourDepth::Direct;
    if (clues.terminfoColours >= 256) return ColourDepth::Cube256;
    return ColourDepth::Palette;
}

// The clues hold getenv's own pointers, null for unset variables, so they are to be used before
// the environment changes.
ColourClues colourCluesFromEnvironment(int terminfoColours, bool terminfoDirect) {
    ColourClues clues;
    clues.setting = std::getenv("KORVANEL_COLOURS");
    clues.colorterm = std::getenv("COLORTERM");
    clues.term = std::getenv("TERM");
    clues.xtermVersion = std::getenv("XTERM_VERSION");
    clues.tmux = std::getenv("TMUX");
    clues.terminfoColours = terminfoColours;
    clues.terminfoDirect = terminfoDirect;
    return clues;
}

// The adapter has blue in bit 0 and red in bit 2, ANSI the other way round; the table swaps them
// and bit 3, brightness, passes through. Blue 1 becomes 4, and bright red 12 becomes 1 + 8 = 9.
int ansiColourForCga(int cga) {
    static const int ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ANSI[cga & 7] + (cga & 8);
}

TerminalCapabilities ansiCapabilities() {
    TerminalCapabilities caps = paletteAnsiCapabilities();
    // With no description to ask, -1 stands for an unknown colour count; it fails the 256 test, so
    // without other clues the palette is used.
    caps.depth = chooseColourDepth(colourCluesFromEnvironment(-1, false));
    return caps;
}

TerminalCapabilities paletteAnsiCapabilities() {
    TerminalCapabilities caps;
    caps.clearScreen = "\x1b[H\x1b[2J";
    caps.resetAttributes = "\x1b[0m";
    caps.bold = "\x1b[1m";
    caps.blink = "\x1b[5m";
    caps.colours = 16;
    return caps;
}

TerminalCapabilities capabilitiesFromTerminfo(bool linuxConsole) {
    TerminalCapabilities caps = paletteAnsiCapabilities();
    auto take = [](std::string& field, const char* name) {
        std::string value = terminfoString(name);
        if (!value.empty()) field = value;
    };
    // These four keep their ANSI defaults where the description has no string; the cursor and
    // colour templates below are left empty instead, which makes the renderer build the ANSI forms
    // itself.
    take(caps.clearScreen, "clear");
    take(caps.resetAttributes, "sgr0");
    take(caps.bold, "bold");
    take(caps.blink, "blink");
    caps.cursorAddress = terminfoString("cup");
    caps.foreground = terminfoString("setaf");
    caps.background = terminfoString("setab");
    int colours = terminfoNumber("colors");
    caps.colours = colours > 0 ? colours : 8;
    // One missing template drops both, so foreground and background are sent in the same form.
    if (caps.foreground.empty() || caps.background.empty()) {
        // A description without colour templates: the ANSI forms, in 8 colours.
        caps.foreground.clear();
        caps.background.clear();
        if (colours < 0) caps.colours = 8;
    }
    caps.brightBackgroundByBlink = linuxConsole && caps.colours < 16;
    bool direct = terminfoFlag("RGB") || terminfoFlag("Tc");
    caps.depth = chooseColourDepth(colourCluesFromEnvironment(colours, direct));
    return caps;
}

TerminalRenderer::TerminalRenderer(TerminalCapabilities capabilities)
    : caps_(std::move(capabilities)) {}

void TerminalRenderer::invalidate() { valid_ = false; }

void TerminalRenderer::moveTo(int row, int col, std::string& out) {
    // An unknown place is -1, which matches no real cell, so the move is then sent.
    if (row == row_ && col == col_) return;
    if (!caps_.cursorAddress.empty()) {
        out += terminfoFormat(caps_.cursorAddress, row, col);
    } else {
        char text[40];
        std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, col + 1);  // ANSI counts from 1
        out += text;
    }
    row_ = row;
    col_ = col;
}

void TerminalRenderer::applyAttribute(BYTE attribute, std::string& out) {
    int fg = attribute & 0x0F, bg = attribute >> 4;
    bool wantBold = false, wantBlink = false;
    bool palette = caps_.depth == ColourDepth::Palette;
    if (palette && caps_.colours < 16) {
        wantBold = fg & 8;
        wantBlink = caps_.brightBackgroundByBlink && (bg & 8);
        fg &= 7;
        bg &= 7;
    }
    // Bold and blink are only switched off here by a full reset, which also loses the colours;
    // marking those -1 makes both go out again below.
    if (!penKnown_ || (bold_ && !wantBold) || (blink_ && !wantBlink)) {
        out += caps_.resetAttributes;
        penKnown_ = true;
        bold_ = blink_ = false;
        foreground_ = background_ = -1;
    }
    if (wantBold && !bold_) out += caps_.bold;
    if (wantBlink && !blink_) out += caps_.blink;
    bold_ = wantBold;
    blink_ = wantBlink;
    if (palette && caps_.colours < 8) return;  // monochrome
    if (!palette) {
        if (fg != foreground_) out += extendedColour(38, caps_.depth, fg);
        if (bg != background_) out += extendedColour(48, caps_.depth, bg);
        foreground_ = fg;
        background_ = bg;
        return;
    }
    // Attribute 0x1E is foreground 14 on background 1. With 16 colours and no templates it gives
    // 93 and 44; with 8 colours, bold, then 33 and 44.
    if (fg != foreground_) {
        out += caps_.foreground.empty() ? ansiColour(30, 90, ansiColourForCga(fg))
                                        : terminfoFormat(caps_.foreground, ansiColourForCga(fg));
        foreground_ = fg;
    }
    if (bg != background_) {
        out += caps_.background.empty() ? ansiColour(40, 100, ansiColourForCga(bg))
                                        : terminfoFormat(caps_.background, ansiColourForCga(bg));
        background_ = bg;
    }
}

void TerminalRenderer::paintRow(const CellScreen& screen, int row, std::string& out) {
    const ScreenCellBytes* cells = screen.cells[row];
    ScreenCellBytes* shown = shown_[row];
    auto differs = [&](int col) {
        return !valid_ || cells[col].character != shown[col].character ||
               cells[col].attribute != shown[col].attribute;
    };
    int col = 0;
    while (col < SCREEN_COLUMNS) {
        if (!differs(col)) {
            ++col;
            continue;
        }
        // The run ends at the last changed cell that has at most LONGEST_GAP unchanged ones before
        // it. Changes in columns 10 and 14 make one run of five cells; with 10 and 15 the fourth
        // unchanged cell ends the search, and 15 starts a run of its own.
        int end = col, gap = 0;
        for (int next = col + 1; next < SCREEN_COLUMNS; ++next) {
            if (differs(next)) {
                end = next;
                gap = 0;
            } else if (++gap > LONGEST_GAP) {
                break;
            }
        }
        moveTo(row, col, out);
        for (int c = col; c <= end; ++c) {
            applyAttribute(cells[c].attribute, out);
            uint32_t glyph = cp437ToUnicode(cells[c].character);
            // The glyph table holds no control characters; this keeps it so.
            if (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) glyph = ' ';
            appendUtf8(out, glyph);
            // Recorded as sent, so the next render compares against this cell.
            shown[c] = cells[c];
        }
        // After the last column the cursor may wait to wrap: its place is unknown.
        col_ = end + 1 < SCREEN_COLUMNS ? end + 1 : -1;
        col = end + 1;
    }
}

void TerminalRenderer::render(const CellScreen& screen, std::string& out) {
    if (!valid_) {
        // The clear takes the pen's colours: it is reset first, so that what
        // lies outside the grid has the terminal's own.
        out += caps_.resetAttributes;
        out += caps_.clearScreen;
        // Forces an explicit move before the first cell, wherever the clear left the cursor.
        row_ = col_ = -1;
        penKnown_ = true;
        bold_ = blink_ = false;
        foreground_ = background_ = -1;
    }
    for (int row = 0; row < SCREEN_ROWS; ++row) paintRow(screen, row, out);
    // Set only after the last row: until then every cell must count as changed, because shown_
    // does not match the cleared screen.
    valid_ = true;
    // Painting leaves the cursor behind the last run, so its real place is set last.
    moveTo(screen.cursorRow, screen.cursorColumn, out);
}

void TerminalRenderer::renderNotice(const std::string& text, unsigned width, std::string& out) {
    out += caps_.resetAttributes;
    out += caps_.clearScreen;
    penKnown_ = true;
    bold_ = blink_ = false;
    foreground_ = background_ = -1;
    // One column stays free, so a notice of single-width characters does not reach the right edge:
    // width 80 leaves room for 79. The test keeps a width of 0 from wrapping round to a huge
    // number.
    size_t room = width > 1 ? width - 1 : 0;
    out += text.substr(0, room);
    // The notice has replaced the grid, so the next render clears the screen and paints all cells
    // again.
    valid_ = false;
    row_ = col_ = -1;
}
