// The message box: placement of its text, what dismisses it, and the screen
// under it written back.
#include <cstring>
#include <functional>
#include <string>

#include "dialogs/boxes.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/fixture.h"

namespace {

using namespace boxtest;

// A text whose characters all differ in their neighbourhood, so that a shift shows.
std::string sampleText(size_t length) {
    static const std::string GLYPHS =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text;
    for (size_t i = 0; i < length; ++i) text += GLYPHS[i % GLYPHS.size()];
    return text;
}

class MessageBoxTest : public KorvanelTest {};

TEST_F(MessageBoxTest, TextIsCentredOrCutToFortyCharactersInTheCallersString) {
    struct Case {
        size_t length;
        unsigned column;  // where the text starts; unused for the empty text
    };
    const Case cases[] = {{0, 0},   {1, 39},  {2, 39},  {37, 21}, {38, 21},
                          {39, 20}, {40, 20}, {41, 20}, {60, 20}, {79, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        char text[80];
        std::snprintf(text, sizeof text, "%s", sampleText(c.length).c_str());
        std::string shown = sampleText(c.length < 40 ? c.length : 40);
        VioSetCurPos(3, 7, 0);
        Snapshot under = takeSnapshot();

        tb::startProgram([&] { showMessage(text, 0x4E); });
        ASSERT_TRUE(tb::programRunning());
        std::string line(40, ' ');
        if (!shown.empty()) line.replace(c.column - 20, shown.size(), shown);
        expectBox(under, boxRows(line, promptLine()), 0x4E);

        tb::pushKey('x');
        tb::resume();
        EXPECT_FALSE(tb::programRunning());
        EXPECT_EQ(std::string(text), shown) << "the caller's string is cut at 40";
        expectSameScreen(takeSnapshot(), under);
        EXPECT_EQ(cursorRow(), 3);
        EXPECT_EQ(cursorColumn(), 7);
    }
}

TEST_F(MessageBoxTest, AnEmptyTextWritesNothingOnItsLine) {
    char text[] = "";
    tb::startProgram([&] { showMessage(text, 0x4F); });
    EXPECT_EQ(tb::cellsText(11, 19, 42), frameLine(std::string(40, ' ')));
    // The write itself is left out, not merely blank.
    EXPECT_EQ(tb::callCount("VioWrtCharStrAtt"), 5u);
    tb::pushKey('x');
    tb::resume();
}

TEST_F(MessageBoxTest, KeysAndPressesOrDragsOfEitherButtonDismissIt) {
    struct Case {
        const char* name;
        std::function<void()> push;
        bool dismisses;
    };
    const Case cases[] = {
        {"a letter", [] { tb::pushKey('q'); }, true},
        {"Enter", [] { tb::pushText("\r"); }, true},
        {"Esc", [] { tb::pushText("\x1b"); }, true},
        {"F1", [] { tb::pushFunctionKey(1); }, true},
        {"a grey arrow", [] { tb::pushExtendedKey(SCAN_UP); }, true},
        {"motion with button 1 down", [] { tb::pushMouse(2, 5, 5); }, true},
        {"button 1 pressed", [] { tb::pushMouse(4, 5, 5); }, true},
        {"motion with button 2 down", [] { tb::pushMouse(8, 5, 5); }, true},
        {"button 2 pressed", [] { tb::pushMouse(16, 5, 5); }, true},
        {"plain motion", [] { tb::pushMouse(1, 5, 5); }, false},
        {"a release", [] { tb::pushMouse(0, 5, 5); }, false},
        {"both buttons pressed", [] { tb::pushMouse(20, 5, 5); }, false},
        {"motion with both buttons down", [] { tb::pushMouse(10, 5, 5); }, false},
    };
    paintBusyScreen();
    Snapshot under = takeSnapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char text[] = "done";
        c.push();
        if (c.dismisses) {
            EXPECT_NO_THROW(showMessage(text, 0x3F));
            expectSameScreen(takeSnapshot(), under);
        } else {
            // The box takes the event, ignores it and waits on for more.
            EXPECT_THROW(showMessage(text, 0x3F), tb::InputExhausted);
            paintBusyScreen();
        }
        EXPECT_EQ(tb::pendingKeys(), 0u);
        EXPECT_EQ(tb::pendingMouseEvents(), 0u);
    }
}

TEST_F(MessageBoxTest, AnEmptyMouseQueueIsNotTakenForTheLastEventAgain) {
    // The press that dismissed one box stays in mouseEvent; the next box must
    // wait for an event of its own.
    for (USHORT fs : {MOUSE_BN1_DOWN, MOUSE_BN2_DOWN, MOUSE_MOTION_WITH_BN1_DOWN}) {
        SCOPED_TRACE(fs);
        char text[] = "again";
        tb::pushMouse(fs, 5, 5);
        showMessage(text, 0x3F);
        EXPECT_EQ(state.mouseEvent.fs, fs);
        EXPECT_THROW(showMessage(text, 0x3F), tb::InputExhausted);
        char question[] = "sure?";
        char none[] = "";
        EXPECT_THROW(askQuestion(question, none), tb::InputExhausted);
    }
}

TEST_F(MessageBoxTest, AMessageBoxOverAnotherWritesBackTheOneUnderIt) {
    paintBusyScreen();
    Snapshot under = takeSnapshot();
    Snapshot withOuter, withInner, afterInner;
    char outer[] = "outer box";
    char inner[] = "inner box";
    bool opened = false, innerSeen = false;
    // The first sleep of the outer box's polling opens the inner one; the
    // first sleep of the inner one shows it.
    tb::onSleep([&](ULONG) {
        if (opened) {
            if (!innerSeen) withInner = takeSnapshot();
            innerSeen = true;
            return;
        }
        opened = true;
        withOuter = takeSnapshot();
        showMessage(inner, 0x4F);
        afterInner = takeSnapshot();
    });
    tb::startProgram([&] { showMessage(outer, 0x3F); });
    ASSERT_TRUE(tb::programRunning());
    expectBoxIn(withOuter, under, boxRows(centred(outer), promptLine()), 0x3F);
    expectBoxIn(withInner, withOuter, boxRows(centred(inner), promptLine()), 0x4F);

    tb::pushKey('x');  // ends the inner box; the outer one waits on
    tb::resume();
    ASSERT_TRUE(tb::programRunning());
    expectSameScreen(afterInner, withOuter);

    tb::pushKey('x');
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    expectSameScreen(takeSnapshot(), under);
}

TEST_F(MessageBoxTest, PollsEveryTenMillisecondsUntilDismissed) {
    char text[] = "wait for me";
    tb::pushMouse(1, 3, 3, 4);  // readable only after four empty reads
    tb::pushMouse(4, 3, 3);
    showMessage(text, 0x3F);
    // Cycles 1 to 4 find nothing, cycle 5 takes the motion, cycle 6 the press.
    ASSERT_EQ(tb::sleeps().size(), 6u);
    for (ULONG ms : tb::sleeps()) EXPECT_EQ(ms, 10u);
}

TEST_F(MessageBoxTest, TheKeyThatDismissesItIsConsumedAndTheNextStaysQueued) {
    char text[] = "first";
    tb::pushText("ab");
    showMessage(text, 0x3F);
    EXPECT_EQ(tb::pendingKeys(), 1u);
    EXPECT_EQ(state.keyInfo.chChar, 'a');
}

}  // namespace
