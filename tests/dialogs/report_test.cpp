// Reporting failures in the message box, the end of the program, and the
// fatal failure of a box's own polling.
#include <cstring>
#include <string>

#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "platform/standard_streams.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/fixture.h"

namespace {

using namespace boxtest;

class ReportTest : public KorvanelTest {
protected:
    void SetUp() override {
        KorvanelTest::SetUp();
        state.colours.errorColour = 0x4C;  // not the fixed 0x4F, so that the colour's source shows
        StdKeepExitNote("");
        paintBusyScreen();
        under = takeSnapshot();
    }
    Snapshot under;
};

TEST_F(ReportTest, AnErrorIsFormattedIntoTheMessageBufferAndShownInErrorColour) {
    tb::startProgram([] { reportError("error removing directory = SYS%.4hu", 5); });
    EXPECT_STREQ(state.messageBuffer, "error removing directory = SYS0005");
    expectBox(under, boxRows(centred("error removing directory = SYS0005"), promptLine()), 0x4C);
    tb::pushKey('x');
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    EXPECT_FALSE(tb::exitCode().has_value());
    expectSameScreen(takeSnapshot(), under);
}

TEST_F(ReportTest, ErrorNumbersHaveAtLeastFourDigitsOrArePlain) {
    struct Case {
        const char* format;
        USHORT code;
        const char* text;
    };
    const Case cases[] = {
        {"error copying = SYS%.4hu", 0, "error copying = SYS0000"},
        {"error copying = SYS%.4hu", 32, "error copying = SYS0032"},
        {"error copying = SYS%.4hu", 65535, "error copying = SYS65535"},
        {"error inputting string = %hu", 87, "error inputting string = 87"},
    };
    for (const Case& c : cases) {
        tb::pushKey('x');
        reportError(c.format, c.code);
        EXPECT_STREQ(state.messageBuffer, c.text);
    }
}

TEST_F(ReportTest, ANamedErrorNeverOverrunsTheMessageBufferAndIsCutForTheBox) {
    tb::pushKey('x');
    reportNameError("error with %s = SYS%.4hu", "C:\\DIR", 3);
    EXPECT_STREQ(state.messageBuffer, "error with C:\\DIR = SYS0003");

    // 79 characters of name: the message is cut to the buffer, then to the box's 40.
    std::string name = "C:\\" + std::string(76, 'N');
    tb::startProgram([&] { reportNameError("error with %s = SYS%.4hu", name.c_str(), 2); });
    std::string shown = ("error with " + name).substr(0, 40);
    expectBox(under, boxRows(shown, promptLine()), 0x4C);
    tb::pushKey('x');
    tb::resume();
    EXPECT_EQ(std::string(state.messageBuffer), shown);
}

TEST_F(ReportTest, AFatalReportEndsTheProgramOnlyAfterItsBoxIsDismissed) {
    tb::startProgram([] { reportFatal("error on character input = SYS%.4hu", 6); });
    ASSERT_TRUE(tb::programRunning());
    EXPECT_FALSE(tb::exitCode().has_value());
    expectBox(under, boxRows(centred("error on character input = SYS0006"), promptLine()), 0x4C);

    EXPECT_STREQ(StdExitNote(), "");

    tb::pushMouse(MOUSE_BN1_DOWN, 0, 0);
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    EXPECT_EQ(tb::exitCode(), 1);
    expectSameScreen(takeSnapshot(), under);
    // What the box said is kept for standard error, once the terminal is back.
    EXPECT_STREQ(StdExitNote(), "error on character input = SYS0006");
}

TEST_F(ReportTest, EndingTheProgramGivesItsExitCodeAndRestoresNothing) {
    char first[] = "working";
    char second[] = "";
    showWaitBox(first, second);
    Snapshot shown = takeSnapshot();
    EXPECT_EQ(exitCodeOf([] { endProgram(0); }), 0);
    EXPECT_EQ(exitCodeOf([] { endProgram(1); }), 1);
    expectSameScreen(takeSnapshot(), shown);
    // No fatal error, nothing for standard error.
    EXPECT_STREQ(StdExitNote(), "");
}

enum class Box { Message, Question };

struct PollingFailure {
    const char* operation;
    Box box;
    USHORT code;
    const char* report;
};

const PollingFailure POLLING_FAILURES[] = {
    {"DosSleep", Box::Message, 5, "error putting to sleep = SYS0005"},
    {"KbdCharIn", Box::Message, 445, "error on character input = SYS0445"},
    {"MouReadEventQue", Box::Message, 12345, "error getting mouse events = SYS12345"},
    {"DosSleep", Box::Question, 95, "error putting to sleep = SYS0095"},
    {"KbdCharIn", Box::Question, 31, "error on character input = SYS0031"},
    {"MouReadEventQue", Box::Question, 385, "error getting mouse events = SYS0385"},
};

// The box that was up when its polling failed, as it stands over under.
std::vector<std::string> failedBoxRows(Box box) {
    if (box == Box::Message) return boxRows(centred("hello"), promptLine());
    return boxRows(centred("sure?"), centred("y/n"));
}

void openBox(Box box) {
    static char first[] = "hello";
    static char question[] = "sure?";
    static char second[] = "y/n";
    if (box == Box::Message)
        showMessage(first, 0x3F);
    else
        askQuestion(question, second);
}

TEST_F(ReportTest, AFailingPollIsReportedOverTheBoxAndEndsTheProgramWithCodeOne) {
    for (const PollingFailure& f : POLLING_FAILURES) {
        SCOPED_TRACE(std::string(f.operation) + (f.box == Box::Message ? " message" : " question"));
        paintBusyScreen();
        tb::injectFault(f.operation, 1, f.code);
        tb::startProgram([&] { openBox(f.box); });

        ASSERT_TRUE(tb::programRunning()) << "the report waits to be dismissed";
        EXPECT_FALSE(tb::exitCode().has_value());
        EXPECT_STREQ(state.messageBuffer, f.report);
        expectBox(under, boxRows(centred(f.report), promptLine()), 0x4C);

        tb::pushKey('x');
        tb::resume();
        EXPECT_FALSE(tb::programRunning());
        EXPECT_EQ(tb::exitCode(), 1);
        EXPECT_STREQ(StdExitNote(), f.report);
        // The report wrote back the box it covered; that box itself stays.
        expectBox(under, failedBoxRows(f.box), 0x3F);
        tb::install();
    }
}

TEST_F(ReportTest, AFailureWhileReportingAPollingFailureEndsAtOnce) {
    struct Case {
        const char* first;
        const char* second;
        unsigned secondNth;  // the call of the second operation that the report's box makes
    };
    const Case cases[] = {
        {"DosSleep", "DosSleep", 2},
        {"KbdCharIn", "KbdCharIn", 2},
        {"KbdCharIn", "MouReadEventQue", 1},
        {"MouReadEventQue", "KbdCharIn", 2},
        {"MouReadEventQue", "MouReadEventQue", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        tb::install();
        paintBusyScreen();
        tb::injectFault(c.first, 1, 7);
        tb::injectFault(c.second, c.secondNth, 8);
        // Input that is queued but not yet readable, so that the backend does
        // not take the report's first sleep for a wait on an empty queue.
        tb::pushMouse(MOUSE_MOTION, 0, 0, 1000);
        EXPECT_EQ(exitCodeOf([] { openBox(Box::Message); }), 1);
        // The report of the first failure is what stays on the screen.
        EXPECT_EQ(tb::rowText(11), rowWithBox(under, 11, frameLine(centred(state.messageBuffer))));
        EXPECT_NE(std::string(state.messageBuffer).find("SYS0007"), std::string::npos);
        EXPECT_STREQ(StdExitNote(), state.messageBuffer);
    }
}

}  // namespace
