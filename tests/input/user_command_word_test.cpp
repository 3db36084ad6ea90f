// Where the name of a user command template gets "./" before it: only where
// it begins a word, so that a name inside a word reaches the command as typed.
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "input/function_keys.h"
#include "input/menu_table.h"
#include "panels/cursor.h"
#include "panels/entry.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/panels_records.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/two_panel_fixture.h"

namespace {

struct WordCase {
    const char* templateText;
    const char* expected;
};

TEST(UserCommandWord, ADashNameGetsAPathOnlyWhereItBeginsAWord) {
    const WordCase cases[] = {
        {"%s", "./-dash"},
        {"rm %s", "rm ./-dash"},
        {"rm\t%s", "rm\t./-dash"},
        {"cat \"%s\"", "cat \"./-dash\""},  // the shell's word still begins with the name
        {"cat '%s'", "cat './-dash'"},
        {"cat \"\"%s", "cat \"\"./-dash"},
        {"echo x%sy", "echo x-dashy"},  // inside a word: no option there
        {"cp a --target=%s", "cp a --target=-dash"},
        {"echo x\"%s\"", "echo x\"-dash\""},
        {"echo \\\"%s", "echo \\\"-dash"},  // the escaped quote is part of the word
        {"echo %s%s", "echo ./-dash-dash"},   // the second name follows the first
        {"echo %s %s", "echo ./-dash ./-dash"},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.templateText);
        char out[64];
        EXPECT_TRUE(expandUserCommand(c.templateText, "-dash", out, sizeof out));
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(UserCommandWord, TheNameInsideAWordFitsWithoutRoomForAPath) {
    char out[12];  // "echo x-dashy" is twelve characters: no room for its terminator
    EXPECT_FALSE(expandUserCommand("echo x%sy", "-dash", out, sizeof out));
    char enough[13];
    EXPECT_TRUE(expandUserCommand("echo x%sy", "-dash", enough, sizeof enough));
    EXPECT_STREQ(enough, "echo x-dashy");
}

class UserCommandWordKeyTest : public TwoPanelTest {};

// Alt+F3 on the entry -dash: the shell gets the command with the name as
// written inside a word, and with "./" where it begins one.
TEST_F(UserCommandWordKeyTest, TheShellGetsTheNameInsideTheWordAsItIs) {
    makeFile("c/left/-dash");
    makeDir("c/right");
    showPanels("left", "right");
    drawCursorNormal();
    state.cursorRow = 4;  // -dash, after the parent entry
    drawCursorHighlighted(4, 1);
    const WordCase cases[] = {
        {"echo x%sy", "echo x'-dash'y"},
        {"echo %s", "echo './-dash'"},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.templateText);
        std::strcpy(state.settings.userCommands[2], c.templateText);
        size_t before = tb::sessions().size();
        state.keyInfo.chChar = 0;
        state.keyInfo.chScan = SCAN_ALT_F3;
        runUserCommandKey();
        ASSERT_EQ(tb::sessions().size(), before + 1);
        const tb::RecordedSession& session = tb::sessions().back();
        EXPECT_EQ(session.buildResult, 0);
        ASSERT_EQ(session.command.argv.size(), 3u);
        EXPECT_EQ(session.command.argv[1], "-c");
        EXPECT_EQ(session.command.argv[2], c.expected);
    }
}

// The user commands of the report: the host file is copied, never one named
// after its short name, and a hidden file's name comes whole.
TEST_F(UserCommandWordKeyTest, TheStartedShellActsOnTheHostFiles) {
    ScopedVariable shell("SHELL", "/bin/sh");
    makeFile("c/left/Mixed Case Long Name.jpeg", "picture");
    makeFile("c/left/.hidden", "secret");
    makeDir("c/right");
    showPanels("left", "right");
    struct HostCase {
        const char* entry;  // as the panel shows it
        const char* templateText;
        const char* made;   // the file the command makes
        const char* content;
    };
    const HostCase cases[] = {
        {"mixedc~1.jpe", "cp %s %s.bak", "Mixed Case Long Name.jpeg.bak", "picture"},
        {"hidden~1", "echo file=%s > out.txt", "out.txt", "file=.hidden\n"},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.templateText);
        drawCursorNormal();
        int index = entryIndexNamed(LEFT_PANEL, c.entry);
        ASSERT_GE(index, 0);
        state.cursorRow = uint16_t(FIRST_LIST_ROW + index);
        drawCursorHighlighted(state.cursorRow, 1);
        std::strcpy(state.settings.userCommands[0], c.templateText);
        state.keyInfo.chChar = 0;
        state.keyInfo.chScan = SCAN_ALT_F1;
        runUserCommandKey();
        ASSERT_FALSE(tb::sessions().empty());
        const HostCommand& command = tb::sessions().back().command;
        ASSERT_EQ(tb::sessions().back().buildResult, 0);
        EXPECT_EQ(runHostCommand(command), 0);
        ASSERT_TRUE(exists(std::string("c/left/") + c.made));
        EXPECT_EQ(readFile(std::string("c/left/") + c.made), c.content);
    }
    EXPECT_FALSE(exists("c/left/mixedc~1.jpe.bak"));
}

}  // namespace
