// The real program in tmux: the design's colours at each colour depth, full
// redraws in the default colours, the wheel, F1 to F4 where TERM says linux,
// the terminal modes for keys, and a window session that cannot start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

// A captured cell's colours as text: "pal:N" for a palette number, "256:N"
// for a colour of the 256-colour palette, "rgb:rrggbb" for 24 bits, "" for
// the terminal's default.
struct ColouredCell {
    std::string glyph;
    std::string foreground;
    std::string background;
};

std::string rgbText(int r, int g, int b) {
    char text[16];
    std::snprintf(text, sizeof text, "rgb:%02x%02x%02x", r & 0xFF, g & 0xFF, b & 0xFF);
    return text;
}

void applyRendition(const std::string& parameters, std::string& fg, std::string& bg) {
    std::vector<int> v = renditionValues(parameters);
    for (size_t i = 0; i < v.size(); ++i) {
        int p = v[i];
        if (p == 0) fg = bg = "";
        if (p >= 30 && p <= 37) fg = "pal:" + std::to_string(p - 30);
        if (p >= 90 && p <= 97) fg = "pal:" + std::to_string(p - 90 + 8);
        if (p >= 40 && p <= 47) bg = "pal:" + std::to_string(p - 40);
        if (p >= 100 && p <= 107) bg = "pal:" + std::to_string(p - 100 + 8);
        if (p == 39) fg = "";
        if (p == 49) bg = "";
        if (p == 38 || p == 48) {
            std::string& target = p == 38 ? fg : bg;
            if (i + 2 < v.size() && v[i + 1] == 5) {
                target = "256:" + std::to_string(v[i + 2]);
                i += 2;
            } else if (i + 4 < v.size() && v[i + 1] == 2) {
                target = rgbText(v[i + 2], v[i + 3], v[i + 4]);
                i += 4;
            }
        }
    }
}

// The whole pane, trailing blanks included, so that cleared cells show their colours.
std::vector<std::vector<ColouredCell>> colouredCells(TmuxSession& t) {
    std::vector<std::vector<ColouredCell>> screen;
    std::istringstream in(t.tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"}));
    std::string fg, bg;
    for (std::string line; std::getline(in, line);) {
        std::vector<ColouredCell> row;
        walkCapturedLine(
            line, [&](const std::string& parameters) { applyRendition(parameters, fg, bg); },
            [&](const std::string& glyph) { row.push_back(ColouredCell{glyph, fg, bg}); });
        screen.push_back(row);
    }
    return screen;
}

// The cell, or one with "?" colours when the capture has no such cell.
ColouredCell cellAt(const std::vector<std::vector<ColouredCell>>& screen, size_t row, size_t col) {
    if (row < screen.size() && col < screen[row].size()) return screen[row][col];
    return ColouredCell{"", "?", "?"};
}

class LookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Thirty files: the left list can scroll by eleven lines.
        for (int i = 10; i < 40; ++i)
            std::ofstream(t.driveFolder() + "/file" + std::to_string(i) + ".txt") << i;
    }

    bool waitForPanels() {
        return t.waitUntil([&] {
            std::vector<std::string> rows = t.rows();
            return rows.size() >= 25 && rows[24].rfind("[C:\\]", 0) == 0 &&
                   rows[3].find("file10") != std::string::npos;
        });
    }

    // The name on a list row of a panel (0 left, 1 right).
    std::string nameOnRow(int row, int side) {
        std::vector<std::string> rows = t.rows();
        if (row >= int(rows.size())) return "";
        std::vector<ScreenCell> cells;
        int foreground = -1, background = -1;
        cells = parseCapturedLine(rows[size_t(row)], foreground, background);
        std::string name;
        int first = side == 0 ? 1 : 41;
        for (int col = first; col < first + 8 && col < int(cells.size()); ++col)
            name += cells[size_t(col)].glyph;
        return trimmedRight(name);
    }

    std::string recorded(const std::string& file) {
        std::ifstream in(t.folder() + "/" + file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string makeScript(const std::string& name, const std::string& body) {
        std::string path = t.folder() + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
        return path;
    }

    TmuxSession t;
};

TEST_F(LookTest, TheDesignsColoursAtEachDepth) {
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::string barForeground, barBackground, panelBackground;
    };
    const Case cases[] = {
        {"COLORTERM says truecolor", {"KORVANEL_COLOURS=", "COLORTERM=truecolor", "TMUX="},
         "rgb:aaaaaa", "rgb:aa5500", "rgb:0000aa"},
        {"inside tmux with TERM=screen", {"KORVANEL_COLOURS=", "COLORTERM=", "TERM=screen"},
         "rgb:aaaaaa", "rgb:aa5500", "rgb:0000aa"},
        // TMUX empty: as a terminal of 256 colours seen from outside tmux.
        {"a terminal of 256 colours", {"KORVANEL_COLOURS=", "COLORTERM=", "TMUX="}, "256:248",
         "256:130", "256:19"},
        {"the palette asked for", {"KORVANEL_COLOURS=palette", "COLORTERM=truecolor"}, "pal:7",
         "pal:3", "pal:4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TmuxSession session;
        for (int i = 10; i < 14; ++i)
            std::ofstream(session.driveFolder() + "/file" + std::to_string(i) + ".txt") << i;
        for (const std::string& s : c.settings) session.setEnvironment(s);
        ASSERT_TRUE(session.startProgram());
        ASSERT_TRUE(session.waitForText("file13")) << session.screen();
        auto screen = colouredCells(session);
        ASSERT_TRUE(session.waitUntil([&] {
            screen = colouredCells(session);
            return cellAt(screen, 3, 2).background == c.barBackground;
        })) << cellAt(screen, 3, 2).background;
        EXPECT_EQ(cellAt(screen, 3, 2).foreground, c.barForeground);
        EXPECT_EQ(cellAt(screen, 4, 2).background, c.panelBackground);
        EXPECT_EQ(cellAt(screen, 4, 42).background, c.panelBackground);
    }
}

TEST_F(LookTest, FullRedrawsClearInTheDefaultColours) {
    // tmux keeps no colour for cells cleared in one, so the test reads the
    // program's bytes: every clear of the screen comes right after the
    // attributes are reset (tmux-256color's sgr0, then its clear).
    const std::string resetThenClear = "\x1b[m\x0f\x1b[H\x1b[J";
    const std::string clear = "\x1b[H\x1b[J";
    auto everyClearAfterAReset = [&](const std::string& out) {
        size_t clears = 0;
        for (size_t at = out.find(clear); at != std::string::npos; at = out.find(clear, at + 1)) {
            ++clears;
            size_t before = resetThenClear.size() - clear.size();
            if (at < before || out.compare(at - before, resetThenClear.size(), resetThenClear) != 0)
                return size_t(0);
        }
        return clears;
    };
    t.setEnvironment("KORVANEL_COLOURS=");
    t.setEnvironment("COLORTERM=truecolor");
    ASSERT_TRUE(t.startShell(100, 30));
    t.recordOutput("output");
    t.typeText("exec " + shellWord(KORVANEL_BINARY));
    t.sendKeys({"Enter"});
    ASSERT_TRUE(waitForPanels()) << t.screen();
    // The bar's brown is the last colour drawn; then a resize redraws everything.
    t.sendKeys({"Down"});
    ASSERT_TRUE(t.waitUntil(
        [&] { return cellAt(colouredCells(t), 4, 2).background == "rgb:aa5500"; }));
    t.resize(101, 31);
    EXPECT_TRUE(t.waitUntil([&] { return everyClearAfterAReset(recorded("output")) >= 2; }))
        << everyClearAfterAReset(recorded("output"));
    // The too-small notice, and back.
    t.resize(60, 20);
    ASSERT_TRUE(t.waitForText("Please make the terminal")) << t.screen();
    t.resize(80, 25);
    ASSERT_TRUE(waitForPanels()) << t.screen();
    EXPECT_GE(everyClearAfterAReset(recorded("output")), 4u);
}

TEST_F(LookTest, TheWheelScrollsTheListUnderThePointerOneLineANotch) {
    ASSERT_TRUE(t.startProgram());
    ASSERT_TRUE(waitForPanels()) << t.screen();
    EXPECT_EQ(nameOnRow(3, 0), "file10");
    t.sendMouse(65, 10, 10);  // one notch down over the left list
    EXPECT_TRUE(t.waitUntil([&] { return nameOnRow(3, 0) == "file11"; })) << t.screen();
    t.sendMouse(65, 10, 10);
    t.sendMouse(65, 10, 10);
    EXPECT_TRUE(t.waitUntil([&] { return nameOnRow(3, 0) == "file13"; })) << t.screen();
    t.sendMouse(64, 10, 10);  // and one up
    EXPECT_TRUE(t.waitUntil([&] { return nameOnRow(3, 0) == "file12"; })) << t.screen();
    // Over the right list it is that list that scrolls.
    t.sendMouse(65, 12, 50);
    EXPECT_TRUE(t.waitUntil([&] { return nameOnRow(3, 1) == "file11"; })) << t.screen();
    EXPECT_EQ(nameOnRow(3, 0), "file12");
    // Tilting the wheel does nothing.
    t.sendMouse(66, 12, 50);
    t.sendMouse(67, 12, 50);
    t.sendKeys({"Tab"});
    EXPECT_TRUE(t.waitUntil([&] { return t.paneFormat("#{cursor_x}") == "5"; }));
    EXPECT_EQ(nameOnRow(3, 1), "file11");
}

TEST_F(LookTest, FunctionKeysOneToFourWhereTermSaysLinuxInsideTmux) {
    std::string editor = makeScript("editor", "echo \"$@\" > '" + t.folder() + "/edited'\n");
    t.setEnvironment("TERM=linux");
    t.setEnvironment("VISUAL=" + editor);
    ASSERT_TRUE(t.startProgram());
    ASSERT_TRUE(waitForPanels()) << t.screen();
    // F1 opens the configuration in the editor.
    t.sendKeys({"F1"});
    EXPECT_TRUE(t.waitUntil([&] { return fs::exists(t.folder() + "/edited"); }))
        << t.screen() << t.tmux({"list-windows"});
    // F2 re-reads the panel: a file made meanwhile shows.
    std::ofstream(t.driveFolder() + "/aaa.txt") << "new";
    t.sendKeys({"F2"});
    EXPECT_TRUE(t.waitUntil([&] { return nameOnRow(3, 0) == "aaa"; })) << t.screen();
    EXPECT_EQ(trimmedRight(t.rows()[24]), "[C:\\]");  // nothing was typed
    // F3 shows the size of the entry under the bar.
    t.sendKeys({"F3"});
    EXPECT_TRUE(t.waitForText("total file space allocated")) << t.screen();
    t.sendKeys({"Enter"});
    EXPECT_TRUE(t.waitForNoText("total file space allocated")) << t.screen();
    // F4 asks for a name to find.
    t.sendKeys({"F4"});
    EXPECT_TRUE(t.waitForText("enter file name")) << t.screen();
    t.sendKeys({"Enter"});  // no name: nothing is found
    EXPECT_TRUE(t.waitForText("total number of file(s) found = 0")) << t.screen();
}

TEST_F(LookTest, KeysModesAreSetForTheRunAndPutBack) {
    ASSERT_TRUE(t.startShell());
    t.recordOutput("output");
    t.typeText("exec " + shellWord(KORVANEL_BINARY));
    t.sendKeys({"Enter"});
    ASSERT_TRUE(waitForPanels()) << t.screen();
    // xterm's meta-sends-escape: saved, then set.
    EXPECT_NE(recorded("output").find("\x1b[?1036s\x1b[?1036h"), std::string::npos);
    // The kitty query; tmux does not answer it, so nothing is pushed.
    EXPECT_NE(recorded("output").find("\x1b[?u"), std::string::npos);
    EXPECT_EQ(recorded("output").find("\x1b[>29u"), std::string::npos);
    t.typeText("exit");
    t.sendKeys({"Enter"});
    ASSERT_TRUE(t.waitUntil(
        [&] { return recorded("output").find("\x1b[?1036r") != std::string::npos; }))
        << t.screen();
    std::string out = recorded("output");
    EXPECT_GT(out.find("\x1b[?1036r"), out.find("\x1b[?1036h"));
}

TEST_F(LookTest, AWindowThatCannotStartIsReported) {
    std::string failing = makeScript("failing-terminal", "echo 'no display' >&2; exit 1\n");
    // The search path holds only the shell that starts the program, so that no
    // emulator of the machine is found.
    fs::create_directories(t.folder() + "/bin");
    fs::create_symlink("/bin/sh", t.folder() + "/bin/sh");
    struct Case {
        const char* what;
        std::string terminal;
        const char* message;
    };
    const Case cases[] = {
        {"the emulator fails at once", failing, "error starting session = SYS0031"},
        {"no emulator anywhere", t.folder() + "/none", "error starting session = SYS0002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TmuxSession session;
        session.setEnvironment("KORVANEL_SESSION=window");
        session.setEnvironment("DISPLAY=:99");
        session.setEnvironment("TERMINAL=" + c.terminal);
        session.setEnvironment("SHELL=/bin/sh");
        session.setEnvironment("PATH=" + t.folder() + "/bin");
        ASSERT_TRUE(session.startProgram());
        ASSERT_TRUE(session.waitForText("[C:\\]")) << session.screen();
        session.typeText("echo hello");
        session.sendKeys({"Enter"});
        EXPECT_TRUE(session.waitForText(c.message)) << session.screen();
    }
}

}  // namespace
