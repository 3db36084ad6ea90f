// The question box: its two lines, and the answers that keys and clicks give.
#include <functional>
#include <string>

#include "dialogs/boxes.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/fixture.h"

namespace {

using namespace boxtest;

// Checks how askQuestion shows its two lines and turns input into an answer. The box polls the
// keyboard and then the mouse until one of them yields a character, then writes back the screen it
// covered. Most tests queue their events before the call, so it returns without waiting; when the
// queues run dry with no answer given, the test backend throws InputExhausted, which is how
// waiting on is recognised.
class QuestionBoxTest : public KorvanelTest {};

TEST_F(QuestionBoxTest, ShowsBothLinesCentredInInfoColourAndRestoresTheScreen) {
    state.colours.infoColour = 0x2E;
    paintBusyScreen();
    // Unlike the input box, this one must put the cursor back where it found it, so it starts at a
    // place of its own.
    VioSetCurPos(20, 70, 0);
    Snapshot under = takeSnapshot();
    char first[] = "erase 3 entries?";
    char second[] = "0123456789012345678901234567890123456789and more";  // 48 characters
    signed char answer = 0;

    // The answer is captured by reference because startProgram returns while the box is still
    // open; it is set only after resume.
    tb::startProgram([&] { answer = askQuestion(first, second); });
    const std::string cut = "0123456789012345678901234567890123456789";
    expectBox(under, boxRows(centred("erase 3 entries?"), cut), 0x2E);
    tb::pushKey('y');
    tb::resume();

    EXPECT_EQ(answer, 'Y');
    EXPECT_STREQ(second, "0123456789012345678901234567890123456789");
    expectSameScreen(takeSnapshot(), under);
    EXPECT_EQ(cursorRow(), 20);
    EXPECT_EQ(cursorColumn(), 70);
}

TEST_F(QuestionBoxTest, AKeyAnswersWithLowerCaseLettersRaised) {
    struct Case {
        const char* name;
        std::function<void()> push;
        signed char answer;
    };
    // The backquote and the brace are the neighbours of a and z in ASCII, so they catch a range
    // check that is off by one. A function key answers 0, its character byte. Bytes from 0x80 up
    // come out negative in a signed char: 0xE0 is -32 and 0x82 is -126.
    const Case cases[] = {
        {"y", [] { tb::pushKey('y'); }, 'Y'},
        {"a", [] { tb::pushKey('a'); }, 'A'},
        {"z", [] { tb::pushKey('z'); }, 'Z'},
        {"upper-case N", [] { tb::pushKey('N'); }, 'N'},
        {"a digit", [] { tb::pushKey('7'); }, '7'},
        {"the character before a", [] { tb::pushKey('`'); }, '`'},
        {"the character after z", [] { tb::pushKey('{'); }, '{'},
        {"Enter", [] { tb::pushText("\r"); }, '\r'},
        {"a function key", [] { tb::pushFunctionKey(3); }, 0},
        {"a grey arrow", [] { tb::pushExtendedKey(SCAN_DOWN); }, static_cast<signed char>(0xE0)},
        {"a byte of 0x80 or more", [] { tb::pushKey(0x82); }, static_cast<signed char>(0x82)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char first[] = "which?";
        char second[] = "";
        c.push();
        EXPECT_EQ(askQuestion(first, second), c.answer);
        EXPECT_EQ(tb::pendingKeys(), 0u);
    }
    // Widened, the extended key's byte is negative: callers must not take it for a letter.
    tb::pushExtendedKey(SCAN_UP);
    char first[] = "which?";
    char second[] = "";
    EXPECT_LT(int(askQuestion(first, second)), 0);
}

TEST_F(QuestionBoxTest, AButtonOnePressAnswersTheCharacterOnTheClickedCell) {
    VioWrtCharStr("y", 1, 0, 5, 0);
    VioWrtCharStr("\x82", 1, 24, 79, 0);
    struct Case {
        const char* name;
        USHORT row, col;
        signed char answer;
    };
    // The cell is read while the box is up, so a click on the box answers with its frame or text.
    // The one-letter text Q stands at column 39: 19 blanks precede it inside the box, which starts
    // at column 20. Clicked letters keep their case, unlike typed ones.
    const Case cases[] = {
        {"a lower-case y outside the box, not raised", 0, 5, 'y'},
        {"a blank cell", 3, 3, ' '},
        {"the frame of the box itself", 10, 19, static_cast<signed char>(0xC9)},
        {"a letter of the box's own text", 11, 39, 'Q'},
        {"the last cell of the screen", 24, 79, static_cast<signed char>(0x82)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char first[] = "Q";
        char second[] = "";
        tb::pushMouse(MOUSE_BN1_DOWN, c.row, c.col);
        EXPECT_EQ(askQuestion(first, second), c.answer);
    }
}

TEST_F(QuestionBoxTest, OtherMouseEventsAreConsumedWithoutAnAnswer) {
    // The ignored events all point at this y, while the final press points at a blank cell. An
    // event wrongly accepted would therefore answer y instead of a space.
    VioWrtCharStr("y", 1, 0, 5, 0);
    const USHORT ignored[] = {MOUSE_MOTION, 0, MOUSE_MOTION_WITH_BN1_DOWN,
                              MOUSE_MOTION_WITH_BN2_DOWN, MOUSE_BN2_DOWN, 20};
    for (USHORT fs : ignored) tb::pushMouse(fs, 0, 5);
    tb::pushMouse(MOUSE_BN1_DOWN, 3, 3, 10);  // later, after the others are gone
    char first[] = "drive?";
    char second[] = "";
    EXPECT_EQ(askQuestion(first, second), ' ');
    EXPECT_EQ(tb::pendingMouseEvents(), 0u);

    // With nothing that answers, the box waits on.
    for (USHORT fs : ignored) tb::pushMouse(fs, 0, 5);
    EXPECT_THROW(askQuestion(first, second), tb::InputExhausted);
    EXPECT_EQ(tb::pendingMouseEvents(), 0u);
}

TEST_F(QuestionBoxTest, AKeyIsTakenBeforeAMouseEventOfTheSameCycle) {
    VioWrtCharStr("x", 1, 0, 5, 0);
    // The press is queued before the key, yet the key answers first: the order of polling decides,
    // not the order of arrival. The press stays queued and answers the second question.
    tb::pushMouse(MOUSE_BN1_DOWN, 0, 5);
    tb::pushKey('n');
    char first[] = "sure?";
    char second[] = "";
    EXPECT_EQ(askQuestion(first, second), 'N');
    EXPECT_EQ(tb::pendingMouseEvents(), 1u);
    EXPECT_EQ(askQuestion(first, second), 'x');
}

}  // namespace
