// Type: the selected name written into the command line at the text cursor.
#include <string>
#include <utility>

#include "commands/commands.h"
#include "tests/support/keyboard_support.h"

namespace {

using namespace keytest;

class TypeCommandTest : public KeyboardTest {};

TEST_F(TypeCommandTest, TypeFileNamePutsTheSelectedNameAtTheTextCursor) {
    makeFile("c/readme.txt");
    makeFile("c/notes.doc");
    showPanels();
    barOnto("readme.txt");
    type("view ");
    typeFileName();
    EXPECT_EQ(textArea(), areaWith("view readme.txt"));
    EXPECT_EQ(cursorColumn(), 5 + 15);

    // A tagged entry comes first, wherever the bar is.
    press(0x1B, SCAN_ESC);
    press(GREY, SCAN_UP);
    press(GREY, SCAN_INSERT);  // notes.doc, sorted first by its extension
    typeFileName();
    EXPECT_EQ(textArea(), areaWith("notes.doc"));
    EXPECT_TRUE(tb::beeps().empty());
}

TEST_F(TypeCommandTest, TypeFileNameBeepsWhenTheNameWouldPassColumn77) {
    makeFile("c/readme.txt");  // ten characters
    showPanels();
    struct Case {
        unsigned typed;  // characters typed before, from column 5
        bool fits;
    };
    for (Case c : {Case{63, true}, Case{64, false}}) {
        SCOPED_TRACE(c.typed);
        press(0x1B, SCAN_ESC);
        std::string before(c.typed, '-');
        type(before);
        size_t beeps = tb::beeps().size();
        typeFileName();
        if (c.fits) {
            EXPECT_EQ(row(24), "[C:\\]" + before + "readme.txt  ");
            EXPECT_EQ(cursorColumn(), 78);
            EXPECT_EQ(tb::beeps().size(), beeps);
        } else {
            EXPECT_EQ(row(24), "[C:\\]" + areaWith(before).substr(0, 75));
            EXPECT_EQ(cursorColumn(), 5 + c.typed);
            ASSERT_EQ(tb::beeps().size(), beeps + 1);
            EXPECT_EQ(tb::beeps().back(), (std::pair<USHORT, USHORT>{2000, 100}));
        }
    }
}

// A name that begins with "-" is typed as a path, so that Enter passes it to
// the command as a name and never as an option.
TEST_F(TypeCommandTest, ANameBeginningWithADashIsTypedAsAPathAndReachesTheCommandSo) {
    makeFile("c/--help");
    makeFile("c/-My File");
    showPanels();
    struct DashCase {
        const char* entry;  // as the panel shows it
        const char* typed;
        const char* command;  // what the shell is given to run
    };
    const DashCase cases[] = {
        {"--help", "./--help", "ls -ld ./--help"},
        {"-myfil~1", "./-myfil~1", "ls -ld ./'-My File'"},
    };
    for (const DashCase& c : cases) {
        SCOPED_TRACE(c.entry);
        press(GREY, SCAN_HOME);
        barOnto(c.entry);
        type("ls -ld ");
        typeFileName();
        EXPECT_EQ(textArea(), areaWith(std::string("ls -ld ") + c.typed));
        size_t started = tb::sessions().size();
        press(0x0D);
        ASSERT_EQ(tb::sessions().size(), started + 1);
        const HostCommand& command = tb::sessions().back().command;
        ASSERT_EQ(command.argv.size(), 3u);
        EXPECT_EQ(command.argv[2], c.command);
    }
}

// The "./" counts for the room left on the line.
TEST_F(TypeCommandTest, TheDashNamesPathMustFitBeforeColumn78) {
    makeFile("c/--help");
    showPanels();
    for (auto [typed, fits] : {std::pair<unsigned, bool>{65, true}, std::pair<unsigned, bool>{66, false}}) {
        SCOPED_TRACE(typed);
        press(0x1B, SCAN_ESC);
        std::string before(typed, 'x');
        type(before);
        size_t beeps = tb::beeps().size();
        typeFileName();
        EXPECT_EQ(textArea(), areaWith(fits ? before + "./--help" : before));
        EXPECT_EQ(tb::beeps().size(), beeps + (fits ? 0 : 1));
    }
}

TEST_F(TypeCommandTest, TypeFileNameWithNothingSelectedWritesNothing) {
    showPanels();  // the empty root: the bar on the empty-directory record
    type("ab");
    typeFileName();
    EXPECT_EQ(textArea(), areaWith("ab"));
    EXPECT_EQ(cursorColumn(), 7);
}

}  // namespace
