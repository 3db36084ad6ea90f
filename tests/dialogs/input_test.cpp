// The input box: the field, the line read, the cursor afterwards, and a
// failing line read.
#include <cstring>
#include <string>

#include "dialogs/boxes.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/fixture.h"

namespace {

using namespace boxtest;

// Drives inputLine with scripted keys and checks the field, the returned line, the restored screen
// and the final cursor. SetUp fills in a command line first, because the box leaves the cursor
// behind that text and not where it was before. Some tests queue a whole line and call inputLine
// directly; others go through startProgram, which comes back while the box waits for input, so
// that the open box can be examined before more keys are pushed and resume lets it finish.
class InputBoxTest : public KorvanelTest {
protected:
    void SetUp() override {
        KorvanelTest::SetUp();
        // The prompt is nine characters long, the escaped backslash counting as one, and the
        // command text six; COMMAND_END must follow if either changes.
        std::snprintf(state.commandLine.commandPrompt, 80, "[C:\\WORK]");
        std::snprintf(state.commandLine.commandText, 80, "dir /w");
    }
    // Where the cursor goes afterwards: after the prompt and the command text.
    static constexpr USHORT COMMAND_END = 9 + 6;
};

TEST_F(InputBoxTest, TheFieldStandsWhereTheLengthPutsIt) {
    struct Case {
        uint16_t length;
        USHORT cb;
        USHORT column;
    };
    // The length is capped at 41 and the column is 40 less half of the capped length, rounded
    // down: 13 gives 40 - 6 = 34, 1 gives 40 - 0 = 40, and 42 is cut to 41 and gives 40 - 20 = 20.
    // The value 0xFFFF shows that the length is treated as unsigned.
    const Case cases[] = {{13, 13, 34}, {12, 12, 34}, {1, 1, 40}, {40, 40, 20},
                          {41, 41, 20}, {42, 41, 20}, {50, 41, 20}, {0xFFFF, 41, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        char prompt[] = "name of the new directory:";
        char buffer[64];
        tb::startProgram([&] { inputLine(prompt, buffer, c.length); });
        ASSERT_TRUE(tb::programRunning());
        EXPECT_EQ(state.stringInBuf.cb, c.cb);
        EXPECT_EQ(cursorRow(), 12);
        EXPECT_EQ(cursorColumn(), c.column);
        // Enter ends the line read, so this box is closed before the next case opens its own.
        tb::pushText("\r");
        tb::resume();
    }
}

TEST_F(InputBoxTest, ShowsThePromptAndEchoesTheLineInItsField) {
    paintBusyScreen();
    Snapshot under = takeSnapshot();
    char prompt[] = "search for:";
    char buffer[14];
    tb::pushText("ab");
    tb::startProgram([&] { inputLine(prompt, buffer, 13); });

    std::string field(40, ' ');
    // The inside of the box starts at column 20 and a field of 13 at column 34, so the echo begins
    // 14 characters into the row.
    field.replace(34 - 20, 2, "ab");
    expectBox(under, boxRows(centred("search for:"), field), 0x3F);
    EXPECT_EQ(cursorColumn(), 36);

    tb::pushText("c.txt\r");
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    EXPECT_STREQ(buffer, "abc.txt");
    expectSameScreen(takeSnapshot(), under);
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), COMMAND_END);
}

TEST_F(InputBoxTest, ReturnsTheLineTyped) {
    struct Case {
        const char* typed;
        uint16_t length;
        std::string line;
    };
    const Case cases[] = {
        {"\r", 13, ""},
        {"abx\bc\r", 13, "abc"},
        {"\b\ba\r", 13, "a"},
        {"ab\b\b\r", 13, ""},
        {"1234567890abcdef\r", 13, "1234567890abc"},  // no more than the field takes
        {"0123456789012345678901234567890123456789abcdefghij\r", 50,
         "0123456789012345678901234567890123456789a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        char prompt[] = "line:";
        char buffer[51];
        // The filler leaves no terminator in the buffer, so the comparison below holds only if
        // inputLine writes one itself, even for an empty line.
        std::memset(buffer, 'Z', sizeof buffer);
        // Starting far from the command row proves that the box moves the cursor there.
        VioSetCurPos(2, 2, 0);
        tb::pushText(c.typed);
        inputLine(prompt, buffer, c.length);
        EXPECT_EQ(std::string(buffer), c.line);
        EXPECT_EQ(state.stringInBuf.cchIn, c.line.size());
        EXPECT_EQ(cursorRow(), 24);
        EXPECT_EQ(cursorColumn(), COMMAND_END);
    }
}

TEST_F(InputBoxTest, AfterwardsTheCursorStaysOnTheCommandRowEvenWhenTheTextFillsIt) {
    struct Case {
        size_t textLength;  // after the prompt "[C:\WORK]" of 9 characters
        USHORT column;
    };
    // After 70 characters the cursor stands on column 79, the last one; from
    // 71 on the end lies off the row, and the cursor takes the last column.
    const Case cases[] = {{0, 9}, {69, 78}, {70, 79}, {71, 79}, {79, 79}};
    for (const Case& c : cases) {
        SCOPED_TRACE("text of " + std::to_string(c.textLength));
        std::snprintf(state.commandLine.commandText, 80, "%s",
                      std::string(c.textLength, 't').c_str());
        char prompt[] = "name:";
        char buffer[14];
        tb::pushText("a\r");
        inputLine(prompt, buffer, 13);
        EXPECT_EQ(cursorRow(), 24);
        EXPECT_EQ(cursorColumn(), c.column);
    }
}

TEST_F(InputBoxTest, AFailingLineReadIsReportedAndTheBoxStillFinishes) {
    state.colours.errorColour = 0x4C;
    paintBusyScreen();
    Snapshot under = takeSnapshot();
    char prompt[] = "search for:";
    char buffer[14];
    std::memset(buffer, 'Z', sizeof buffer);
    // A count left behind by an earlier, longer line must not index this buffer.
    state.stringInBuf.cchIn = 40;
    tb::injectFault("KbdStringIn", 1, 87);
    tb::startProgram([&] { inputLine(prompt, buffer, 13); });

    ASSERT_TRUE(tb::programRunning());
    // The report is compared against the screen from before the input box, since it covers that
    // box completely.
    expectBox(under, boxRows(centred("error inputting string = 87"), promptLine()), 0x4C);
    tb::pushKey('x');
    tb::resume();

    EXPECT_FALSE(tb::programRunning());
    // A failed line read is not fatal: the program goes on without an exit code once the report is
    // dismissed.
    EXPECT_FALSE(tb::exitCode().has_value());
    EXPECT_STREQ(buffer, "");
    expectSameScreen(takeSnapshot(), under);
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), COMMAND_END);
}

}  // namespace
