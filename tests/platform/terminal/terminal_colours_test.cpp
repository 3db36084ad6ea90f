// The design's colours on terminals of each depth, and full redraws that
// start from the terminal's own colours.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/terminal_renderer.h"

namespace {

// The low four bits are the foreground and the bits above them the background, both indexes into
// the adapter's colours: 7 is 0xAAAAAA and 6 is 0xAA5500.
constexpr BYTE BAR = 0x67;  // light grey on brown

CellScreen screenOf(BYTE attribute) {
    CellScreen s{};
    for (auto& row : s.cells)
        for (auto& cell : row) cell = {' ', attribute};
    return s;
}

// Each row hands chooseColourDepth a plain set of clues, so the result does not depend on the
// environment the tests run in. A recognised setting beats every other clue, as the row with
// "palette" against truecolor and a direct terminfo shows, while an unknown word such as "bright"
// falls through to the terminal's own clues.
TEST(TerminalColours, TheDepthFollowsTheSettingThenTheTerminal) {
    struct Case {
        const char* what;
        ColourClues clues;
        ColourDepth depth;
    };
    // A null pointer stands for a variable that is not set. The tmux value comes last with a
    // default so that only the rows about it name it; an empty string there must count the same as
    // unset.
    auto clues = [](const char* setting, const char* colorterm, const char* term,
                    const char* xtermVersion, int colours, bool direct,
                    const char* tmux = nullptr) {
        ColourClues c;
        c.tmux = tmux;
        c.setting = setting;
        c.colorterm = colorterm;
        c.term = term;
        c.xtermVersion = xtermVersion;
        c.terminfoColours = colours;
        c.terminfoDirect = direct;
        return c;
    };
    // Neighbouring rows differ in few clues to pin where one stops counting. XTerm(379) gives
    // Direct under TERM=xterm but not under TERM=screen, since programs started inside another
    // terminal can inherit the variable. A count of -1 must end in Palette, like 8 or 16.
    const Case cases[] = {
        {"COLORTERM truecolor", clues(nullptr, "truecolor", "xterm-kitty", nullptr, 256, false),
         ColourDepth::Direct},
        {"COLORTERM 24bit", clues(nullptr, "24bit", "foot", nullptr, 256, false),
         ColourDepth::Direct},
        {"terminfo RGB or Tc", clues(nullptr, nullptr, "xterm-direct", nullptr, 8, true),
         ColourDepth::Direct},
        {"xterm itself, TERM=xterm", clues(nullptr, nullptr, "xterm", "XTerm(379)", 8, false),
         ColourDepth::Direct},
        {"xterm's variable under another TERM", clues(nullptr, nullptr, "screen", "XTerm(379)", 8,
                                                       false),
         ColourDepth::Palette},
        {"256 colours", clues(nullptr, nullptr, "xterm-256color", nullptr, 256, false),
         ColourDepth::Cube256},
        {"inside tmux, TERM=screen", clues(nullptr, nullptr, "screen", nullptr, 8, false,
                                           "/tmp/tmux-0/default,1,0"),
         ColourDepth::Direct},
        {"TMUX empty", clues(nullptr, nullptr, "tmux-256color", nullptr, 256, false, ""),
         ColourDepth::Cube256},
        {"palette setting inside tmux", clues("palette", nullptr, "screen", nullptr, 8, false,
                                              "/tmp/tmux-0/default,1,0"),
         ColourDepth::Palette},
        {"COLORTERM of another kind", clues(nullptr, "yes", "xterm-256color", nullptr, 256, false),
         ColourDepth::Cube256},
        {"16 colours", clues(nullptr, nullptr, "rxvt", nullptr, 16, false), ColourDepth::Palette},
        {"the Linux console", clues(nullptr, nullptr, "linux", nullptr, 8, false),
         ColourDepth::Palette},
        {"no description", clues(nullptr, nullptr, "unknown", nullptr, -1, false),
         ColourDepth::Palette},
        {"palette setting wins", clues("palette", "truecolor", "xterm-kitty", nullptr, 256, true),
         ColourDepth::Palette},
        {"256 setting", clues("256", nullptr, "xterm", nullptr, 8, false), ColourDepth::Cube256},
        {"truecolor setting", clues("truecolor", nullptr, "xterm", nullptr, 8, false),
         ColourDepth::Direct},
        {"unknown setting is no setting", clues("bright", nullptr, "xterm", nullptr, 256, false),
         ColourDepth::Cube256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chooseColourDepth(c.clues), c.depth);
    }
}

TEST(TerminalColours, TheAdapterColoursAndTheirNearestInTheCube) {
    // Packed as 0xRRGGBB in adapter order, where bit 0 is blue, bit 1 green and bit 2 red. The
    // search below measures from this copy, so it does not depend on ADAPTER_COLOURS being right.
    const uint32_t adapter[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ADAPTER_COLOURS[i], adapter[i]) << i;
    EXPECT_EQ(CUBE_COLOURS[1], 19);   // blue
    EXPECT_EQ(CUBE_COLOURS[6], 130);  // brown

    // Each is the nearest (in RGB distance) of palette colours 16 to 255.
    auto rgbOf = [](int index, int& r, int& g, int& b) {
        // The last 24 entries are a grey ramp from 8 to 238 in steps of 10; index 248 gives 168,
        // the nearest to light grey's 170.
        if (index >= 232) {
            r = g = b = 8 + 10 * (index - 232);
            return;
        }
        // The cube's steps are uneven, so the index is split into base-6 digits, red first. For
        // 130, n is 114, the digits are 3, 1, 0 and the colour is 175, 95, 0, at squared distance
        // 125 from brown.
        const int levels[6] = {0, 95, 135, 175, 215, 255};
        int n = index - 16;
        r = levels[n / 36];
        g = levels[n / 6 % 6];
        b = levels[n % 6];
    };
    for (int cga = 0; cga < 16; ++cga) {
        int wr = int(adapter[cga] >> 16), wg = int(adapter[cga] >> 8 & 0xFF),
            wb = int(adapter[cga] & 0xFF);
        int best = -1, bestDistance = 1 << 30;
        // Starts at 16 because terminals let users change the first sixteen colours, so their RGB
        // values cannot be relied on.
        for (int index = 16; index < 256; ++index) {
            int r, g, b;
            rgbOf(index, r, g, b);
            int d = (r - wr) * (r - wr) + (g - wg) * (g - wg) + (b - wb) * (b - wb);
            // The strict comparison keeps the lowest index when two are equally near, so the table
            // must do so too.
            if (d < bestDistance) {
                bestDistance = d;
                best = index;
            }
        }
        EXPECT_EQ(int(CUBE_COLOURS[cga]), best) << "colour " << cga;
    }
}

TEST(TerminalColours, TheBarInEachDepth) {
    struct Case {
        const char* what;
        ColourDepth depth;
        int colours;
        std::string bar;
    };
    // In the palette, ANSI numbers colours with red and blue swapped against the adapter: brown, 6
    // or binary 110, becomes 3 and so 43, while 7 stays 37.
    const Case cases[] = {
        {"24-bit", ColourDepth::Direct, 8, "\x1b[38;2;170;170;170m\x1b[48;2;170;85;0m"},
        {"cube", ColourDepth::Cube256, 256, "\x1b[38;5;248m\x1b[48;5;130m"},
        {"palette", ColourDepth::Palette, 16, "\x1b[37m\x1b[43m"},
        {"palette of 8", ColourDepth::Palette, 8, "\x1b[37m\x1b[43m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalCapabilities caps = paletteAnsiCapabilities();
        caps.depth = c.depth;
        caps.colours = c.colours;
        TerminalRenderer r(caps);
        // The rest of the screen is black on black, so the one bar cell has to change both colours
        // right before its "x".
        CellScreen s = screenOf(0x00);
        s.cells[3][1] = {'x', BAR};
        std::string out;
        r.render(s, out);
        EXPECT_NE(out.find(c.bar + "x"), std::string::npos);
    }
    // The bright colours stay colours, not bold, in 24 bits and in the cube.
    TerminalCapabilities caps = paletteAnsiCapabilities();
    caps.depth = ColourDepth::Direct;
    caps.colours = 8;
    TerminalRenderer r(caps);
    // 0x1E is yellow, 14, on blue, 1: 0xFFFF55 gives 255;255;85 and 0x0000AA gives 0;0;170.
    CellScreen s = screenOf(0x1E);
    std::string out;
    r.render(s, out);
    EXPECT_NE(out.find("\x1b[38;2;255;255;85m\x1b[48;2;0;0;170m"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[1m"), std::string::npos);
}

TEST(TerminalColours, EveryFullRedrawClearsInTheDefaultColours) {
    for (ColourDepth depth : {ColourDepth::Palette, ColourDepth::Cube256, ColourDepth::Direct}) {
        SCOPED_TRACE(int(depth));
        TerminalCapabilities caps = paletteAnsiCapabilities();
        caps.depth = depth;
        TerminalRenderer r(caps);
        CellScreen s = screenOf(BAR);
        // The reset has to come first: many terminals fill a cleared screen with the current
        // background, which would leave the bar's brown behind.
        const std::string resetAndClear = caps.resetAttributes + caps.clearScreen;
        std::string out;
        r.render(s, out);
        EXPECT_EQ(out.substr(0, resetAndClear.size()), resetAndClear);
        // A resize or a return from a session: the last pen was the bar's.
        r.invalidate();
        // Emptied so that the prefix check reads the start of this redraw and not bytes left from
        // the first one.
        out.clear();
        r.render(s, out);
        EXPECT_EQ(out.substr(0, resetAndClear.size()), resetAndClear);
        // The too-small notice.
        out.clear();
        // No invalidate() comes before this call, so the notice has to start with the reset and
        // clear by itself, even right after a normal frame.
        r.renderNotice("Larger, please", 40, out);
        EXPECT_EQ(out.substr(0, resetAndClear.size()), resetAndClear);
    }
}

}  // namespace
