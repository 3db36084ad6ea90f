// The wait box, and the boxes that open over it.
#include <string>

#include "dialogs/box_frame.h"
#include "dialogs/boxes.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/fixture.h"

namespace {

using namespace boxtest;

class WaitBoxTest : public KorvanelTest {};

TEST_F(WaitBoxTest, StaysUpWithoutReadingInputUntilHidden) {
    paintBusyScreen();
    VioSetCurPos(6, 66, 0);
    Snapshot under = takeSnapshot();
    tb::pushKey('k');
    tb::pushMouse(MOUSE_BN1_DOWN, 1, 1);
    char first[] = "copying";
    char second[] = "C:\\SRC -> D:\\TARGET\\WITH\\A\\VERY\\LONG\\PATH";  // 41 characters

    showWaitBox(first, second);
    expectBox(under, boxRows(centred("copying"), "C:\\SRC -> D:\\TARGET\\WITH\\A\\VERY\\LONG\\PAT"),
              0x3F);
    EXPECT_STREQ(second, "C:\\SRC -> D:\\TARGET\\WITH\\A\\VERY\\LONG\\PAT");
    EXPECT_TRUE(tb::sleeps().empty());
    EXPECT_EQ(tb::pendingKeys(), 1u);
    EXPECT_EQ(tb::pendingMouseEvents(), 1u);

    hideWaitBox();
    expectSameScreen(takeSnapshot(), under);
    EXPECT_EQ(cursorRow(), 6);
    EXPECT_EQ(cursorColumn(), 66);
}

TEST_F(WaitBoxTest, SavesWholeRowsBeforeAnyDefaultIsSet) {
    // Its byte count is not part of the state that the defaults set up: a
    // banner shown first of all still saves and writes back all 42 cells.
    EXPECT_EQ(waitSaveCount, 84);
    clearProgramState();
    paintBusyScreen();
    Snapshot under = takeSnapshot();
    char first[] = "Korvanel";
    char second[] = "";
    showWaitBox(first, second);
    EXPECT_NE(takeSnapshot(), under);
    hideWaitBox();
    expectSameScreen(takeSnapshot(), under);
    EXPECT_EQ(waitSaveCount, 84);
}

TEST_F(WaitBoxTest, AnErrorBoxOverItRestoresItAndHidingItRestoresTheScreen) {
    paintBusyScreen();
    Snapshot under = takeSnapshot();
    Snapshot withWaitBox;
    Snapshot afterMessage;
    char first[] = "erasing";
    char second[] = "C:\\TMP";
    char error[] = "error deleting FILE.TXT = SYS0005";
    tb::startProgram([&] {
        showWaitBox(first, second);
        withWaitBox = takeSnapshot();
        showMessage(error, state.colours.errorColour);
        afterMessage = takeSnapshot();
        hideWaitBox();
    });
    ASSERT_TRUE(tb::programRunning());
    expectBox(withWaitBox, boxRows(centred(error), promptLine()), 0x4F);

    tb::pushMouse(MOUSE_BN2_DOWN, 0, 0);
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    expectSameScreen(afterMessage, withWaitBox);
    expectSameScreen(takeSnapshot(), under);
}

TEST_F(WaitBoxTest, BoxesNestOverEachOtherAndEachWritesBackWhatItCovered) {
    // A message box opened while a question box waits over a wait box: the
    // first sleep of the question box opens it.
    paintBusyScreen();
    Snapshot under = takeSnapshot();
    Snapshot withWaitBox, withQuestion, afterMessage, afterQuestion;
    char waitFirst[] = "finding";
    char waitSecond[] = "*.TXT";
    char question[] = "stop the search?";
    char questionSecond[] = "y / n";
    char message[] = "one more thing";
    bool opened = false;
    tb::onSleep([&](ULONG) {
        if (opened) return;
        opened = true;
        withQuestion = takeSnapshot();
        showMessage(message, 0x3F);
        afterMessage = takeSnapshot();
    });
    signed char answer = 0;
    tb::startProgram([&] {
        showWaitBox(waitFirst, waitSecond);
        withWaitBox = takeSnapshot();
        answer = askQuestion(question, questionSecond);
        afterQuestion = takeSnapshot();
        hideWaitBox();
    });

    ASSERT_TRUE(tb::programRunning());
    expectBoxIn(withWaitBox, under, boxRows(centred(waitFirst), centred(waitSecond)), 0x3F);
    expectBoxIn(withQuestion, withWaitBox, boxRows(centred(question), centred(questionSecond)),
                0x3F);
    expectBox(withQuestion, boxRows(centred(message), promptLine()), 0x3F);

    tb::pushKey('x');  // dismisses the message box; the question box waits on
    tb::resume();
    ASSERT_TRUE(tb::programRunning());
    expectSameScreen(afterMessage, withQuestion);
    expectSameScreen(takeSnapshot(), withQuestion);

    tb::pushKey('n');
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    EXPECT_EQ(answer, 'N');
    expectSameScreen(afterQuestion, withWaitBox);
    expectSameScreen(takeSnapshot(), under);
}

TEST_F(WaitBoxTest, AnInputBoxAndItsErrorBoxOverItWriteBackInTurn) {
    paintBusyScreen();
    Snapshot under = takeSnapshot();
    Snapshot withWaitBox, afterInput;
    char waitFirst[] = "reading";
    char waitSecond[] = "";
    char prompt[] = "name:";
    char buffer[14];
    tb::injectFault("KbdStringIn", 1, 5);
    tb::startProgram([&] {
        showWaitBox(waitFirst, waitSecond);
        withWaitBox = takeSnapshot();
        inputLine(prompt, buffer, 13);
        afterInput = takeSnapshot();
        hideWaitBox();
    });
    ASSERT_TRUE(tb::programRunning());
    // The error box hides the input box, which hides the wait box.
    expectBox(withWaitBox, boxRows(centred("error inputting string = 5"), promptLine()), 0x4F);

    tb::pushKey('x');
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    // The cursor moved to the command line; the cells are as the wait box left them.
    expectSameScreen(afterInput, withWaitBox);
    expectSameScreen(takeSnapshot(), under);
}

TEST_F(WaitBoxTest, InputQueuedBehindItIsTakenInOrderByTheBoxesOpenedLater) {
    paintBusyScreen();
    Snapshot under = takeSnapshot();
    char first[] = "sizing";
    char second[] = "";
    showWaitBox(first, second);
    Snapshot withWaitBox = takeSnapshot();
    // Queued while the operation runs: two keys, and motion, a release and a press.
    tb::pushKey('y');
    tb::pushKey('k');
    tb::pushMouse(MOUSE_MOTION, 2, 2);
    tb::pushMouse(0, 2, 2);
    tb::pushMouse(MOUSE_BN2_DOWN, 2, 2);

    char question[] = "go on?";
    char none[] = "";
    EXPECT_EQ(askQuestion(question, none), 'Y');
    EXPECT_EQ(tb::sleeps().size(), 1u);

    char result[] = "1,234 bytes";
    showMessage(result, state.colours.infoColour);  // the queued k, at once
    EXPECT_EQ(tb::sleeps().size(), 2u);
    EXPECT_EQ(tb::pendingMouseEvents(), 3u);

    showMessage(result, state.colours.infoColour);  // motion and release pass, the press ends it
    EXPECT_EQ(tb::sleeps().size(), 5u);
    EXPECT_EQ(tb::pendingMouseEvents(), 0u);

    expectSameScreen(takeSnapshot(), withWaitBox);
    hideWaitBox();
    expectSameScreen(takeSnapshot(), under);
}

}  // namespace
