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

TEST_F(TypeCommandTest, TypeFileNameWithNothingSelectedWritesNothing) {
    showPanels();  // the empty root: the bar on the empty-directory record
    type("ab");
    typeFileName();
    EXPECT_EQ(textArea(), areaWith("ab"));
    EXPECT_EQ(cursorColumn(), 7);
}

}  // namespace
