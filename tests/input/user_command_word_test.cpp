// Where the name of a user command template gets "./" before it: only where
// it begins a word, so that a name inside a word reaches the command as typed.
#include <cstring>
#include <string>

#include "core/state.h"
#include "input/function_keys.h"
#include "input/menu_table.h"
#include "panels/cursor.h"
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

// Alt+F3 on the entry -dash: the shell gets the command with the name as written.
TEST_F(UserCommandWordKeyTest, TheShellGetsTheNameInsideTheWordAsItIs) {
    makeFile("c/left/-dash");
    makeDir("c/right");
    showPanels("left", "right");
    drawCursorNormal();
    state.cursorRow = 4;  // -dash, after the parent entry
    drawCursorHighlighted(4, 1);
    const WordCase cases[] = {
        {"echo x%sy", "echo x-dashy"},
        {"echo %s", "echo ./-dash"},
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

}  // namespace
