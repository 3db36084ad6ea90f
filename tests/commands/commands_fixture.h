// The base of the file-command tests: two panels on real temporary folders,
// tags set by name, and a runner that answers every box the command opens and
// records what each box said.
#pragma once

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "panels/cursor.h"
#include "panels/display.h"
#include "panels/entry.h"
#include "platform/host/hostfs.h"
#include "tests/support/panels_records.h"
#include "tests/support/fixture.h"

namespace commands_test {

// What a box showed on its two text lines, without the blanks around them,
// and the colour of its first text line.
struct SeenBox {
    std::string first;
    std::string second;
    BYTE colour;
};

inline std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

// One answer to a box: a key, or a button-1 click on a cell.
struct Answer {
    enum Kind { Key, Click, ClickOnCharacter, Line } kind;
    UCHAR key;
    USHORT row;
    USHORT col;
    char character;    // ClickOnCharacter: the first cell of the screen that shows it
    std::string text;  // Line: typed and ended with Enter

    static Answer press(UCHAR key) { return {Key, key, 0, 0, 0, ""}; }
    static Answer click(USHORT row, USHORT col) { return {Click, 0, row, col, 0, ""}; }
    static Answer clickOn(char character) { return {ClickOnCharacter, 0, 0, 0, character, ""}; }
    static Answer line(const std::string& text) { return {Line, 0, 0, 0, 0, text}; }
};

class CommandsTest : public KorvanelTest {
protected:
    // Both panels on folders below root(): the right one first, the left one
    // active with its bar on its first entry, as after the start-up refresh.
    // The paths are the panels' own, in the old form (C:\DST).
    void showPanels(const std::string& leftPath, const std::string& rightPath) {
        drawScreenFrame();
        refreshPanels();
        std::snprintf(state.panels[RIGHT_PANEL].path, sizeof state.panels[RIGHT_PANEL].path, "%s",
                      rightPath.c_str());
        std::snprintf(state.panels[LEFT_PANEL].path, sizeof state.panels[LEFT_PANEL].path, "%s",
                      leftPath.c_str());
        activatePanel(RIGHT_PANEL);
        loadPanel(RIGHT_PANEL);
        activatePanel(LEFT_PANEL);
        loadPanel(LEFT_PANEL);
        ASSERT_EQ(state.lastReturnCode, NO_ERROR);
    }

    static int indexOf(PanelSide side, const std::string& name) { return entryIndexNamed(side, name); }

    // The folders the Copy and Move tests work on: three files and a tree in
    // C:\SRC (the start folder), and an empty C:\DST.
    void makeTransferFolders() {
        makeFile("c/SRC/A.TXT", "alpha");
        makeFile("c/SRC/B.TXT", "bravo");
        makeFile("c/SRC/C.TXT", "charlie");
        makeFile("c/SRC/TREE/INNER/D.TXT", "delta");
        makeDir("c/DST");
        configureDrives("C=" + driveC(), driveC() + "/SRC");
    }

    // Tags the entry of that name, whatever it is (the parent entry included).
    static void tag(PanelSide side, const std::string& name) {
        int index = indexOf(side, name);
        ASSERT_GE(index, 0) << name << " is not listed";
        state.panels[side].entries[index].text[ENTRY_TAG] = TAG_MARK;
        ++state.panels[side].taggedCount;
    }

    // Puts the bar of the active panel on the entry of that name (one of the first 19).
    static void putBarOn(const std::string& name) {
        int index = indexOf(state.activeSide, name);
        ASSERT_GE(index, 0) << name << " is not listed";
        ASSERT_LT(index, 19);
        drawCursorNormal();
        state.cursorRow = USHORT(FIRST_LIST_ROW + index);
        drawCursorHighlighted(state.cursorRow, state.cursorColumn);
    }

    static std::vector<std::string> names(PanelSide side) {
        std::vector<std::string> out;
        const Panel& panel = state.panels[side];
        for (unsigned i = 0; i < panel.entryCount; ++i) {
            char entryName[FILE_NAME_SIZE];
            entryFileName(&panel.entries[i], entryName);
            out.push_back(entryName);
        }
        return out;
    }

    // The names of a panel's tagged entries, in order.
    static std::vector<std::string> taggedNames(PanelSide side) {
        std::vector<std::string> out;
        const Panel& panel = state.panels[side];
        for (unsigned i = 0; i < panel.entryCount; ++i) {
            if (!entryIsTagged(&panel.entries[i])) continue;
            char entryName[FILE_NAME_SIZE];
            entryFileName(&panel.entries[i], entryName);
            out.push_back(entryName);
        }
        return out;
    }

    static unsigned taggedMarks(PanelSide side) {
        unsigned count = 0;
        const Panel& panel = state.panels[side];
        for (unsigned i = 0; i < panel.entryCount; ++i)
            if (panel.entries[i].text[ENTRY_TAG] == TAG_MARK) ++count;
        return count;
    }

    // Runs body on the program thread. Whenever it waits for input, the box on
    // the screen is recorded and given the next answer (a key 'x' once they
    // are used up, which dismisses a message and declines a question), until
    // body returns or the program ends. Returns every box seen, in order.
    std::vector<SeenBox> run(std::function<void()> body, std::vector<Answer> answers = {}) {
        std::vector<SeenBox> seen;
        tb::startProgram(std::move(body));
        size_t next = 0;
        while (tb::programRunning() && seen.size() < 10000) {
            seen.push_back({trimmed(tb::cellsText(11, 20, 40)), trimmed(tb::cellsText(12, 20, 40)),
                            tb::attributeAt(11, 20)});
            Answer answer = next < answers.size() ? answers[next++] : Answer::press('x');
            give(answer);
            tb::resume();
        }
        return seen;
    }

    // Types the pattern into Find's input box and runs Find with these answers.
    std::vector<SeenBox> find(const std::string& pattern, std::vector<Answer> answers = {}) {
        tb::pushText(pattern + "\r");
        auto boxes = run(findFiles, std::move(answers));
        EXPECT_EQ(tb::pendingKeys(), 0u);
        return boxes;
    }

    // The paths that Find asked about, in order.
    static std::vector<std::string> questions(const std::vector<SeenBox>& boxes) {
        std::vector<std::string> out;
        for (const SeenBox& box : boxes)
            if (box.second == "continue the search? Y / N") out.push_back(box.first);
        return out;
    }

    // After a command that re-reads the panels of showPanels("C:\\WORK", ...):
    // the left panel active on WORK, its bar on the first row, nothing tagged.
    void expectActivePanelReRead() {
        EXPECT_EQ(state.activeSide, LEFT_PANEL);
        EXPECT_EQ(state.cursorRow, 3);
        EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 0);
        EXPECT_EQ(taggedMarks(LEFT_PANEL), 0u);
        EXPECT_EQ(hostfsCurrentFolder(), root() + "/c/WORK");
    }

    static std::vector<std::string> firstLines(const std::vector<SeenBox>& boxes) {
        std::vector<std::string> out;
        for (const SeenBox& box : boxes) out.push_back(box.first);
        return out;
    }

    // The allocated size of a host file, as the searches report it.
    uint64_t allocated(const std::string& path) const {
        struct stat status;
        if (lstat((root() + "/" + path).c_str(), &status) != 0) return 0;
        return uint64_t(status.st_blocks) * 512;
    }

    void makeReadOnly(const std::string& path) { ASSERT_EQ(chmod((root() + "/" + path).c_str(), 0444), 0); }

    void makeLink(const std::string& path, const std::string& target) {
        ASSERT_EQ(symlink(target.c_str(), (root() + "/" + path).c_str()), 0);
    }

private:
    static void give(const Answer& answer) {
        switch (answer.kind) {
            case Answer::Key:
                tb::pushKey(answer.key);
                return;
            case Answer::Line:
                tb::pushText(answer.text + "\r");
                return;
            case Answer::Click:
                tb::pushMouse(MOUSE_BN1_DOWN, answer.row, answer.col);
                return;
            case Answer::ClickOnCharacter:
                for (USHORT r = 0; r < SCREEN_ROWS; ++r)
                    for (USHORT c = 0; c < SCREEN_COLUMNS; ++c)
                        if (tb::characterAt(r, c) == UCHAR(answer.character)) {
                            tb::pushMouse(MOUSE_BN1_DOWN, r, c);
                            return;
                        }
                ADD_FAILURE() << "no cell shows " << answer.character;
                tb::pushKey('x');
                return;
        }
    }
};

}  // namespace commands_test
