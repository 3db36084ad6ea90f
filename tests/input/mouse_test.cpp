// The mouse: set-up, hover, the buttons, the frame-line scroll and the menu bar.
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "input/menu_table.h"
#include "input/mouse.h"
#include "panels/cursor.h"
#include "panels/display.h"
#include "platform/common/devices.h"
#include "platform/host/hostfs.h"
#include "tests/input/menu_recorder.h"
#include "tests/support/fixture.h"
#include "tests/support/two_panel_fixture.h"

namespace {

// Feeds queued mouse events to pollMouse and checks the outcome in the shared state record, the
// screen cells and the recorded sessions. A list test creates files, shows the panels, calls
// initMouse, pushes events and then drains them with pollAll or steps through single calls of
// pollMouse. Menu clicks are seen through MenuRecorder, which swaps the actions in menuCommands
// while it lives, or through the sessions that user commands start. The rows used throughout are 0
// for the menu bar, 1 and 22 for the frame lines and 3 to 21 for the entries, with the right
// panel's entries starting at column 41.
constexpr USHORT HOVER = 1, BUTTON1 = 4, DRAG2 = 8, BUTTON2 = 16, RELEASE = 0;

// Handles every queued event; the number of events read.
unsigned pollAll() {
    // Counts the calls that returned non-zero. A scroll takes the event that ends it within the
    // same call, so a press and its release can count as one.
    unsigned count = 0;
    while (pollMouse() != 0) ++count;
    return count;
}

// The helpers rest on the entry area being 38 cells wide: columns 1 to 38 on the left and 41 to 78
// on the right.
class MouseTest : public TwoPanelTest {
protected:

    // The left panel shows an empty root (drive C:, only the empty-directory
    // record, no parent entry); the right one drive D: with three files.
    void showEmptyLeftPanel() {
        makeDir("c/empty");
        makeFiles("right", 3);
        // Drive C: is mapped onto the empty folder itself, so the left panel stands at a root and
        // gets no parent entry. D: is likewise a root, which puts its three files on rows 3 to 5.
        configureDrives("C=" + driveC() + "/empty;D=" + driveC() + "/right", driveC() + "/right");
        drawScreenFrame();
        queryCurrentPath();
        // Each panel is loaded while its own drive is current, so the right one comes first,
        // before DosSelectDisk changes the drive.
        activatePanel(RIGHT_PANEL);
        loadPanel(RIGHT_PANEL);
        activatePanel(LEFT_PANEL);
        // Drive numbers count from 1 for A:, so 3 makes C: current. The path must be queried again
        // after this, before the left panel is loaded from it.
        state.lastReturnCode = DosSelectDisk(3);
        ASSERT_EQ(state.lastReturnCode, 0);
        queryCurrentPath();
        activatePanel(LEFT_PANEL);
        loadPanel(LEFT_PANEL);
        // The record shown for an empty directory is not counted: entryCount is 0, while
        // bottomIndex 0 still names the record on row 3.
        ASSERT_EQ(state.panels[LEFT_PANEL].entryCount, 0);
        ASSERT_EQ(state.panels[LEFT_PANEL].bottomIndex, 0);
        initMouse();
    }

    // count files f00.txt, f01.txt, ... in driveC()/<folder>.
    void makeFiles(const std::string& folder, unsigned count) {
        makeDir("c/" + folder);
        for (unsigned i = 0; i < count; ++i) {
            char name[16];
            // Two digits make name order equal number order. Below a parent entry at index 0, fNN
            // has index NN + 1, which the scroll tests use to work out the name on a row.
            std::snprintf(name, sizeof name, "f%02u.txt", i);
            makeFile("c/" + folder + "/" + name);
        }
    }

    // Pass column 1 for the left panel or 41 for the right. The 38 cells include the one for the
    // tag mark, column 38 or 78, but not the frame.
    static std::string entryAttributes(unsigned r, unsigned column) {
        return tb::cellsAttributes(r, column, 38);
    }
    // The expected value to compare with entryAttributes when one attribute covers the whole entry
    // row.
    static std::string run(BYTE attribute) { return tb::attributeRun(attribute, 38); }
};

// ---------------------------------------------------------------------------
// Set-up

TEST_F(MouseTest, InitMouseOpensAndSetsUpThePointer) {
    initMouse();
    const MouseState& mouse = mouseState();
    EXPECT_TRUE(mouse.open);
    EXPECT_TRUE(mouse.pointerDrawn);
    // 0x1D is 1 + 4 + 8 + 16, the four event flags defined at the top. The bit with value 2 is
    // left out of the mask.
    EXPECT_EQ(mouse.eventMask, 0x1D);
    ASSERT_TRUE(mouse.hasHiddenArea);
    // cRow and cCol hold the last row and column, not a size: the area covers rows 23 and 24 over
    // the full width. The pointer's first position, 24/79, lies inside it.
    EXPECT_EQ(mouse.hiddenArea.row, 23);
    EXPECT_EQ(mouse.hiddenArea.col, 0);
    EXPECT_EQ(mouse.hiddenArea.cRow, 24);
    EXPECT_EQ(mouse.hiddenArea.cCol, 79);
    EXPECT_EQ(mouse.pointer.row, 24);
    EXPECT_EQ(mouse.pointer.col, 79);
    EXPECT_EQ(state.lastReturnCode, 0);
}

// One failing set-up call: the name given to injectFault, the error it returns and the full text
// expected in the message buffer, where the error is padded to four digits (31 gives SYS0031).
struct InitFailure {
    const char* operation;
    USHORT error;
    const char* message;
};

TEST_F(MouseTest, EveryFailureOfTheSetUpEndsTheProgram) {
    const InitFailure cases[] = {
        {"MouOpen", 385, "error opening mouse = SYS0385"},
        {"MouDrawPtr", 31, "error opening pointer = SYS0031"},
        {"MouRemovePtr", 87, "error restricting mouse area = SYS0087"},
        {"MouSetEventMask", 112, "error setting mouse event mask = SYS0112"},
        {"MouSetPtrPos", 6, "error positioning mouse = SYS0006"},
    };
    for (const InitFailure& c : cases) {
        SCOPED_TRACE(c.operation);
        // Each case starts from a newly installed platform, and the message buffer is emptied so
        // that the text of the case before cannot satisfy the comparison.
        tb::install();
        state.messageBuffer[0] = '\0';
        // The 1 selects the first call of that name; the scroll test below uses 2 to let one read
        // succeed before the failing one.
        tb::injectFault(c.operation, 1, c.error);
        tb::pushKey('\r', SCAN_ENTER);  // dismisses the box
        EXPECT_EQ(exitCodeOf([] { initMouse(); }), 1);
        EXPECT_STREQ(state.messageBuffer, c.message);
    }
}

// Here MouOpen fails because the platform has no mouse, not through an injected fault, and the
// outcome is the same error 385 as in the first case above.
TEST_F(MouseTest, NoMouseAtAllShowsItsErrorAndEndsWithCodeOne) {
    tb::setMouseAvailable(false);
    tb::pushKey('\r', SCAN_ENTER);
    EXPECT_EQ(exitCodeOf([] { initMouse(); }), 1);
    EXPECT_STREQ(state.messageBuffer, "error opening mouse = SYS0385");
    EXPECT_EQ(tb::exitCode(), std::optional<USHORT>(1));
}

TEST_F(MouseTest, StartingWithoutAMouseEndsAfterTheBannerWithItsError) {
    tb::setMouseAvailable(false);
    runKorvanel();
    // The text and colours of the box are copied while the program still waits for a key, because
    // the checks below run only after it has been resumed and has ended.
    std::string box = row(11);
    std::string colours = tb::cellsAttributes(11, 20, 40);
    tb::pushKey('\r', SCAN_ENTER);
    tb::resume();

    EXPECT_NE(box.find("error opening mouse = SYS0385"), std::string::npos) << box;
    EXPECT_EQ(colours, tb::attributeRun(0x4F, 40));
    EXPECT_EQ(tb::exitCode(), std::optional<USHORT>(1));
    // front() on an empty vector is undefined, so the test has to stop here if no sleep was
    // recorded.
    ASSERT_FALSE(tb::sleeps().empty());
    EXPECT_EQ(tb::sleeps().front(), 2500u);  // the banner came first
}

// A failed read at the top of pollMouse is fatal. Inside the held-button scroll the same failure
// just ends the scroll, as a later test shows.
TEST_F(MouseTest, AFailingReadOfTheQueueEndsTheProgram) {
    initMouse();
    tb::injectFault("MouReadEventQue", 1, 31);
    tb::pushKey('\r', SCAN_ENTER);
    EXPECT_EQ(exitCodeOf([] { pollMouse(); }), 1);
    EXPECT_STREQ(state.messageBuffer, "error getting mouse events = SYS0031");
}

TEST_F(MouseTest, PollReportsWhetherAnEventWasRead) {
    initMouse();
    EXPECT_EQ(pollMouse(), 0);
    tb::pushMouse(RELEASE, 10, 10);
    // An event that leads to no action still makes pollMouse return 1. The result 0 is kept for an
    // empty queue, which is what lets pollAll know when to stop.
    tb::pushMouse(BUTTON1 | BUTTON2, 5, 5);  // both buttons in one event: ignored
    EXPECT_EQ(pollMouse(), 1);
    EXPECT_EQ(pollMouse(), 1);
    EXPECT_EQ(pollMouse(), 0);
}

// ---------------------------------------------------------------------------
// Hover

TEST_F(MouseTest, HoverMovesTheBarAndSwitchesPanels) {
    makeFiles("left", 4);   // .., f00 .. f03 on rows 3 to 7
    makeFiles("right", 2);  // .., f00, f01 on rows 3 to 5
    showPanels("left", "right");
    initMouse();

    // Row 6 is f02, index 3. The cursor column takes the pointer's column, 20, and not the first
    // column of the panel.
    tb::pushMouse(HOVER, 6, 20);
    pollAll();
    EXPECT_EQ(state.cursorRow, 6);
    EXPECT_EQ(state.cursorColumn, 20);
    EXPECT_EQ(entryAttributes(6, 1), run(state.colours.cursorColour));
    EXPECT_EQ(entryAttributes(3, 1), run(state.colours.panelColour));
    EXPECT_EQ(state.activeSide, LEFT_PANEL);

    tb::pushMouse(HOVER, 5, 60);  // onto an entry of the right panel
    pollAll();
    EXPECT_EQ(state.activeSide, RIGHT_PANEL);
    EXPECT_EQ(state.cursorRow, 5);
    EXPECT_EQ(state.cursorColumn, 60);
    EXPECT_EQ(entryAttributes(5, 41), run(state.colours.cursorColour));
    EXPECT_EQ(entryAttributes(6, 1), run(state.colours.panelColour));
    // The switch also changes the directory: the prompt on row 24 and the host's current folder
    // both follow the panel that became active.
    EXPECT_EQ(row(24).substr(0, 10), "[C:\\RIGHT]");
    EXPECT_EQ(hostfsCurrentFolder(), driveC() + "/right");

    // Column 39 lies past the 38 entry cells but still counts as the left panel, so this checks
    // the border between the two halves.
    tb::pushMouse(HOVER, 4, 39);  // and back
    pollAll();
    EXPECT_EQ(state.activeSide, LEFT_PANEL);
    EXPECT_EQ(state.cursorColumn, 39);
    EXPECT_EQ(entryAttributes(4, 1), run(state.colours.cursorColour));
    EXPECT_EQ(entryAttributes(5, 41), run(state.colours.panelColour));
    EXPECT_EQ(row(24).substr(0, 9), "[C:\\LEFT]");
    EXPECT_EQ(hostfsCurrentFolder(), driveC() + "/left");
}

// Stops a hover in the middle to show the order of its steps: the bars are repainted and
// activeSide changes first, and the cursor fields follow once activatePanel has returned.
TEST_F(MouseTest, HoverMovesTheBarBeforeThePanelSwitchAndTheCursorFieldsAfterIt) {
    makeFiles("left", 4);
    makeFiles("right", 4);
    showPanels("left", "right");
    initMouse();
    // The right panel's directory cannot be entered: its message shows while
    // the hover is half done.
    tb::injectFault("DosChDir", 1, ERROR_PATH_NOT_FOUND);
    tb::pushMouse(HOVER, 5, 60);
    // Runs on the program's thread, so the call can wait in the message box while the test looks
    // at the half-finished state.
    tb::startProgram([] { pollMouse(); });
    ASSERT_TRUE(tb::programRunning()) << "the message of activatePanel waits for a key";
    EXPECT_NE(row(11).find("invalid subdirectory = SYS0003"), std::string::npos) << row(11);
    EXPECT_EQ(entryAttributes(3, 1), run(state.colours.panelColour)) << "the old bar is gone";
    EXPECT_EQ(entryAttributes(5, 41), run(state.colours.cursorColour)) << "the new one drawn";
    // The side has already changed although its directory could not be entered, and it is not
    // changed back.
    EXPECT_EQ(state.activeSide, RIGHT_PANEL);
    EXPECT_EQ(state.cursorRow, 3) << "the cursor fields change last";
    EXPECT_EQ(state.cursorColumn, 1);
    tb::pushKey('x');
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    // Dismissing the message lets the hover finish as if the directory change had worked.
    EXPECT_EQ(state.cursorRow, 5);
    EXPECT_EQ(state.cursorColumn, 60);
}

TEST_F(MouseTest, HoverOffTheEntriesDoesNothing) {
    makeFiles("left", 4);   // rows 3 to 7
    makeFiles("right", 1);  // rows 3 and 4
    showPanels("left", "right");
    initMouse();
    std::vector<std::string> screen = screenRows();

    // Below the short lists, the frame lines, the headings, the menu bar and the rows below.
    for (auto [r, c] : std::vector<std::pair<USHORT, USHORT>>{
             {8, 10}, {21, 10}, {5, 50}, {1, 10}, {2, 10}, {0, 10}, {22, 10}, {23, 10}, {24, 70}})
        tb::pushMouse(HOVER, r, c);
    // The nine events are read but have no effect. Two of them lie just below a list: 8/10 under
    // the left one, which ends on row 7, and 5/50 under the right one, which ends on row 4.
    EXPECT_EQ(pollAll(), 9u);

    EXPECT_EQ(state.cursorRow, 3);
    EXPECT_EQ(state.cursorColumn, 1);
    EXPECT_EQ(state.activeSide, LEFT_PANEL);
    EXPECT_EQ(screenRows(), screen);
}

// ---------------------------------------------------------------------------
// Button 1

TEST_F(MouseTest, ButtonOneOnAnEntryOpensIt) {
    makeFiles("left", 1);
    makeDir("c/left/sub");
    makeFile("c/left/sub/inner.txt");
    makeFiles("right", 1);
    showPanels("left", "right");
    initMouse();

    tb::pushMouse(BUTTON1, 4, 10);  // SUB: directories come before files
    pollAll();

    EXPECT_STREQ(state.panels[LEFT_PANEL].path, "C:\\LEFT\\SUB");
    // Row 3 now holds the parent entry, so the file comes on row 4. The name field is 8 cells wide
    // and padded with blanks.
    EXPECT_EQ(tb::cellsText(4, 1, 8), "inner   ");
    EXPECT_EQ(state.activeSide, LEFT_PANEL);
}

TEST_F(MouseTest, ButtonOneOnTheInactivePanelOpensTheEntryThere) {
    makeFiles("left", 1);
    makeDir("c/right/deep");
    showPanels("left", "right");
    initMouse();

    // Row 3 is the parent entry and row 4 is DEEP. The click has to make the right panel active as
    // well as open the entry, and the left panel's path must stay as it was.
    tb::pushMouse(BUTTON1, 4, 50);  // DEEP in the right panel, while the left one is active
    pollAll();

    EXPECT_EQ(state.activeSide, RIGHT_PANEL);
    EXPECT_STREQ(state.panels[RIGHT_PANEL].path, "C:\\RIGHT\\DEEP");
    EXPECT_STREQ(state.panels[LEFT_PANEL].path, "C:\\LEFT");
    EXPECT_EQ(hostfsCurrentFolder(), driveC() + "/right/deep");
}

TEST_F(MouseTest, ButtonOneOnTheHeadingsAndBelowThePanelsDoesNothing) {
    makeFiles("left", 2);
    makeFiles("right", 2);
    showPanels("left", "right");
    initMouse();
    // The recorder would show a menu command run by mistake, and the session list a program
    // started by mistake. Rows 1 and 22 are not among the clicks, since button 1 scrolls there.
    MenuRecorder recorder;
    std::vector<std::string> screen = screenRows();

    for (auto [r, c] :
         std::vector<std::pair<USHORT, USHORT>>{{2, 10}, {23, 10}, {24, 10}, {10, 10}, {10, 50}})
        tb::pushMouse(BUTTON1, r, c);
    pollAll();

    EXPECT_TRUE(MenuRecorder::ran().empty());
    EXPECT_TRUE(tb::sessions().empty());
    EXPECT_EQ(screenRows(), screen);
}

TEST_F(MouseTest, HoldingButtonOneOnTheBottomFrameScrollsUntilTheNextEvent) {
    makeFiles("left", 30);  // .., f00 .. f29: 31 records
    makeFiles("right", 1);
    showPanels("left", "right");
    initMouse();

    // Over the right panel: the active left list scrolls all the same. The
    // release comes after three empty reads, so the list scrolls four times.
    tb::pushMouse(BUTTON1, 22, 60);
    // The last argument is the number of empty reads before the event arrives. The press scrolls
    // one line and each empty read one more, so 3 gives 1 + 3 = 4 lines.
    tb::pushMouse(RELEASE, 22, 60, 3);
    tb::pushMouse(BUTTON2, 10, 10);  // handled on its own afterwards
    EXPECT_EQ(pollMouse(), 1);

    Panel& left = state.panels[LEFT_PANEL];
    // Four lines down, the 19 rows show indexes 4 to 22. Row 21 therefore holds index 22, which is
    // f21, and the bar has moved there.
    EXPECT_EQ(left.topIndex, 4);
    EXPECT_EQ(left.bottomIndex, 22);
    EXPECT_EQ(state.cursorRow, 21);
    EXPECT_EQ(tb::cellsText(21, 1, 8), "f21     ");
    EXPECT_EQ(entryAttributes(21, 1), run(state.colours.cursorColour));
    EXPECT_EQ(entryAttributes(3, 1), run(state.colours.panelColour));
    EXPECT_EQ(state.panels[RIGHT_PANEL].topIndex, 0);
    EXPECT_EQ(tb::pendingMouseEvents(), 1u);  // the release was consumed, nothing else
    EXPECT_EQ(left.taggedCount, 0);
}

TEST_F(MouseTest, AFailedReadInsideTheScrollIsNotReportedAndEndsTheScroll) {
    makeFiles("left", 30);
    makeFiles("right", 1);
    showPanels("left", "right");
    initMouse();
    tb::pushMouse(BUTTON1, 22, 10);
    tb::pushMouse(RELEASE, 22, 10, 5);
    // Read 1 fetches the press and read 2 is the first one made while the button is held. The
    // release is set to arrive after five empty reads, so it is still queued when the fault
    // strikes.
    tb::injectFault("MouReadEventQue", 2, ERROR_GEN_FAILURE);  // the first read in the loop

    // Called on the test's thread: a message box would wait for a key that
    // was never queued, and throw.
    EXPECT_EQ(pollMouse(), 1);

    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 1) << "one line, then the failed read ends it";
    EXPECT_EQ(state.cursorRow, 21);
    // The bar must be drawn on the last row even when the scroll is cut short by an error.
    EXPECT_EQ(entryAttributes(21, 1), run(state.colours.cursorColour));
    EXPECT_EQ(tb::pendingMouseEvents(), 1u) << "the release is still to come";
    EXPECT_EQ(tb::exitCode(), std::nullopt);
}

TEST_F(MouseTest, TheEventThatEndsTheScrollHasNoOtherEffect) {
    makeFiles("left", 30);
    makeFiles("right", 1);
    showPanels("left", "right");
    initMouse();

    tb::pushMouse(BUTTON1, 22, 10);
    tb::pushMouse(BUTTON2, 10, 10, 1);  // would tag f06 if it were handled
    pollAll();

    // One line for the press and one for the single empty read. The button 2 event ended the
    // scroll and was used up by it, so nothing is tagged and nothing stays queued.
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 2);
    EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 0);
    EXPECT_EQ(tb::pendingMouseEvents(), 0u);
}

TEST_F(MouseTest, HoldingButtonOneOnTheTopFrameScrollsBackAndStopsAtTheTop) {
    makeFiles("left", 30);
    makeFiles("right", 1);
    showPanels("left", "right");
    initMouse();
    tb::pushMouse(BUTTON1, 22, 10);
    // One line for the press and five for the empty reads make six.
    tb::pushMouse(RELEASE, 22, 10, 5);  // six lines down: topIndex 6
    pollAll();
    ASSERT_EQ(state.panels[LEFT_PANEL].topIndex, 6);

    tb::pushMouse(BUTTON1, 1, 10);
    tb::pushMouse(RELEASE, 1, 10, 1);  // two lines back
    pollAll();
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 4);
    EXPECT_EQ(state.cursorRow, 3);
    // With topIndex 4, row 3 shows index 4, which is f03. Scrolling back puts the bar on the first
    // list row, as scrolling down puts it on the last.
    EXPECT_EQ(tb::cellsText(3, 1, 8), "f03     ");
    EXPECT_EQ(entryAttributes(3, 1), run(state.colours.cursorColour));

    tb::pushMouse(BUTTON1, 1, 10);
    // The press and 40 empty reads ask for 41 steps with four lines left above; topIndex must stop
    // at 0 and not wrap below it.
    tb::pushMouse(RELEASE, 1, 10, 40);  // far more steps than lines: stops at the top
    pollAll();
    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 0);
    EXPECT_EQ(state.panels[LEFT_PANEL].bottomIndex, 18);
    EXPECT_EQ(tb::cellsText(3, 1, 8), "..      ");
}

// Four records fit the 19 rows, so there is nothing to scroll. The bar must stay on row 5 and not
// jump to row 21, as it does in a long list.
TEST_F(MouseTest, AShortListDoesNotScrollAndKeepsItsBar) {
    makeFiles("left", 3);
    makeFiles("right", 1);
    showPanels("left", "right");
    initMouse();
    tb::pushMouse(HOVER, 5, 10);
    tb::pushMouse(BUTTON1, 22, 10);
    tb::pushMouse(RELEASE, 22, 10, 10);
    pollAll();

    EXPECT_EQ(state.panels[LEFT_PANEL].topIndex, 0);
    EXPECT_EQ(state.cursorRow, 5);
    EXPECT_EQ(entryAttributes(5, 1), run(state.colours.cursorColour));
}

// ---------------------------------------------------------------------------
// The menu bar

struct MenuRange {
    // Both columns are inclusive, and the label must equal the one in menuCommands at the same
    // index.
    USHORT first;
    USHORT last;
    const char* label;
};

// The ranges follow each other without a gap from column 0 to 79, in the order of menuCommands, so
// the array index is also the number that MenuRecorder notes.
const MenuRange MENU_RANGES[12] = {
    {0, 5, "Help"},   {6, 13, "Update"},   {14, 19, "Size"},  {20, 25, "Find"},
    {26, 31, "Copy"}, {32, 37, "Move"},    {38, 44, "MkDir"}, {45, 51, "Erase"},
    {52, 57, "Comp"}, {58, 66, "Options"}, {67, 72, "Type"},  {73, 79, "Drive"},
};

TEST_F(MouseTest, EveryColumnOfTheMenuBarRunsItsItem) {
    // No listing is loaded here. A count above zero is enough for the items that do nothing in an
    // empty panel, such as Copy, to run.
    state.panels[LEFT_PANEL].entryCount = 5;
    initMouse();
    MenuRecorder recorder;
    for (unsigned i = 0; i < 12; ++i) {
        for (USHORT col = MENU_RANGES[i].first; col <= MENU_RANGES[i].last; ++col) {
            SCOPED_TRACE(std::string(MENU_RANGES[i].label) + " at column " + std::to_string(col));
            MenuRecorder::ran().clear();
            tb::pushMouse(BUTTON1, 0, col);
            pollAll();
            // Comparing with a list of exactly one index catches a click that runs nothing, the
            // wrong item or the same item twice.
            EXPECT_EQ(MenuRecorder::ran(), std::vector<unsigned>{i});
        }
        EXPECT_STREQ(menuCommands[i].label, MENU_RANGES[i].label);
    }
}

TEST_F(MouseTest, TheMenuItemsThatNeedEntriesDoNothingInAnEmptyPanel) {
    state.panels[LEFT_PANEL].entryCount = 0;
    // The other panel has entries, which shows that the count of the active panel is the one that
    // decides.
    state.panels[RIGHT_PANEL].entryCount = 7;
    initMouse();
    MenuRecorder recorder;
    for (const MenuRange& range : MENU_RANGES) tb::pushMouse(BUTTON1, 0, range.first);
    pollAll();
    // Indexes 2, 3, 4, 5 and 7 are absent: Size, Find, Copy, Move and Erase. The rest run without
    // entries.
    EXPECT_EQ(MenuRecorder::ran(), (std::vector<unsigned>{0, 1, 6, 8, 9, 10, 11}));
}

TEST_F(MouseTest, ButtonTwoOnTheMenuBarRunsTheUserCommandOfTheItem) {
    makeFile("c/left/notes.txt");
    makeFiles("right", 1);
    showPanels("left", "right");
    initMouse();
    // The doubled percent sign leaves a plain %s in the template, which is later replaced by the
    // name under the bar. Item i gets the number i + 1, so index 0 holds "af01 %s".
    for (unsigned i = 0; i < 12; ++i)
        std::snprintf(state.settings.userCommands[i], 75, "af%02u %%s", i + 1);
    tb::pushMouse(HOVER, 4, 10);  // the bar on notes.txt

    // Comp's columns run af09; a drag with button 2 on row 0 runs nothing.
    tb::pushMouse(BUTTON2, 0, 52);
    tb::pushMouse(BUTTON2, 0, 57);
    tb::pushMouse(DRAG2, 0, 55);
    tb::pushMouse(BUTTON2, 0, 5);
    tb::pushMouse(BUTTON2, 0, 6);
    tb::pushMouse(BUTTON2, 0, 79);
    pollAll();

    std::vector<std::string> inputs;
    for (const auto& s : tb::sessions()) {
        EXPECT_EQ(s.pgmName, "cmd.exe");
        inputs.push_back(s.pgmInputs);
    }
    // Five sessions from six events. Columns 52 and 57 are the two ends of Comp, 5 and 6 lie on
    // either side of the border between Help and Update, and 79 is the last column.
    EXPECT_EQ(inputs, (std::vector<std::string>{"/C af09 notes.txt", "/C af09 notes.txt",
                                                "/C af01 notes.txt", "/C af02 notes.txt",
                                                "/C af12 notes.txt"}));
}

TEST_F(MouseTest, ButtonTwoWithAnEmptyTemplateStartsAnEmptyCommand) {
    makeFiles("left", 1);
    makeFiles("right", 1);
    showPanels("left", "right");
    initMouse();
    // Column 30 lies in 26 to 31, index 4. A template that was never set does not stop the start:
    // the interpreter gets its switch with nothing after it.
    tb::pushMouse(BUTTON2, 0, 30);  // Copy's columns: af05, not set
    pollAll();
    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmName, "cmd.exe");
    EXPECT_EQ(tb::sessions()[0].pgmInputs, "/C ");
}

// ---------------------------------------------------------------------------
// Button 2 on the lists

TEST_F(MouseTest, ButtonTwoTagsAndADragTagsEveryEntryItCrosses) {
    makeFiles("left", 6);  // .., f00 .. f05 on rows 3 to 9
    makeFiles("right", 2);
    showPanels("left", "right");
    initMouse();

    tb::pushMouse(BUTTON2, 4, 10);  // f00
    tb::pushMouse(DRAG2, 5, 10);    // f01
    tb::pushMouse(DRAG2, 5, 12);    // f01 again, within the row: untagged
    tb::pushMouse(DRAG2, 6, 12);    // f02
    tb::pushMouse(DRAG2, 3, 12);    // the parent entry is never tagged
    tb::pushMouse(DRAG2, 12, 12);   // below the list: nothing
    tb::pushMouse(BUTTON2, 4, 45);  // f00 of the right panel, which is not active
    pollAll();

    Panel& left = state.panels[LEFT_PANEL];
    // f00 and f02 remain tagged; f01 was crossed twice, and the second event on its row took the
    // tag off again.
    EXPECT_EQ(left.taggedCount, 2);
    EXPECT_EQ(tb::characterAt(4, 38), UCHAR(0x1B));
    EXPECT_NE(tb::characterAt(5, 38), UCHAR(0x1B));
    EXPECT_EQ(tb::characterAt(6, 38), UCHAR(0x1B));
    EXPECT_NE(tb::characterAt(3, 38), UCHAR(0x1B));
    EXPECT_EQ(entryAttributes(6, 1), run(state.colours.taggedColour));
    EXPECT_EQ(state.panels[RIGHT_PANEL].taggedCount, 1);
    // Column 78 is the last of the 38 entry cells that start at 41, the counterpart of column 38
    // on the left.
    EXPECT_EQ(tb::characterAt(4, 78), UCHAR(0x1B));
    EXPECT_EQ(state.activeSide, LEFT_PANEL);  // tagging does not switch panels
    EXPECT_EQ(state.cursorRow, 3);
}

TEST_F(MouseTest, ButtonTwoOffTheListsAndBothButtonsTogetherDoNothing) {
    makeFiles("left", 2);
    makeFiles("right", 2);
    showPanels("left", "right");
    initMouse();
    MenuRecorder recorder;
    std::vector<std::string> screen = screenRows();

    // Rows 1 and 22 scroll under button 1, but under button 2 they do nothing.
    for (USHORT r : {1, 2, 22, 23, 24}) tb::pushMouse(BUTTON2, r, 10);
    tb::pushMouse(BUTTON1 | BUTTON2, 4, 10);  // fs 20 on an entry
    tb::pushMouse(BUTTON1 | BUTTON2, 0, 52);  // and on the menu bar
    // 8 + 1 gives 9, which equals none of the single flags, so the event is read and ignored even
    // though it lies on an entry.
    tb::pushMouse(DRAG2 | HOVER, 4, 10);
    EXPECT_EQ(pollAll(), 8u);

    EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 0);
    EXPECT_TRUE(tb::sessions().empty());
    EXPECT_TRUE(MenuRecorder::ran().empty());
    EXPECT_EQ(screenRows(), screen);
}

TEST_F(MouseTest, TheEmptyDirectoryRecordCountsAsAnEntryRow) {
    showEmptyLeftPanel();

    // The left panel is active after the set-up, so the pointer has to leave it first; otherwise
    // the return to row 3 would not show a panel switch.
    tb::pushMouse(HOVER, 5, 50);  // to the right panel first
    tb::pushMouse(HOVER, 3, 10);  // back onto the empty-directory record
    tb::pushMouse(HOVER, 4, 10);  // nothing below it
    pollAll();
    EXPECT_EQ(state.activeSide, LEFT_PANEL);
    EXPECT_EQ(state.cursorRow, 3);
    EXPECT_EQ(state.cursorColumn, 10);
    EXPECT_EQ(entryAttributes(3, 1), run(state.colours.cursorColour));

    tb::pushMouse(BUTTON2, 3, 10);
    pollAll();
    // The record can be tagged although entryCount is 0, so taggedCount may exceed entryCount in
    // an empty directory.
    EXPECT_EQ(state.panels[LEFT_PANEL].taggedCount, 1);
    EXPECT_EQ(tb::characterAt(3, 38), UCHAR(0x1B));

    // Size, Find, Copy, Move and Erase still need entries: the count is 0.
    MenuRecorder recorder;
    // Clicks the last column of each item, where the earlier test of an empty panel clicked the
    // first.
    for (const MenuRange& range : MENU_RANGES) tb::pushMouse(BUTTON1, 0, range.last);
    pollAll();
    EXPECT_EQ(MenuRecorder::ran(), (std::vector<unsigned>{0, 1, 6, 8, 9, 10, 11}));
}

TEST_F(MouseTest, ButtonOneOnTheEmptyDirectoryRecordStartsTheViewerWithNoName) {
    showEmptyLeftPanel();
    std::strcpy(state.settings.openCommand, "sh");  // a viewer that every machine has
    tb::pushMouse(BUTTON1, 3, 10);
    pollAll();
    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmName, "sh");
    // The record on row 3 stands for no file, so the viewer is started with an empty argument
    // string and no made-up name.
    EXPECT_EQ(tb::sessions()[0].pgmInputs, "");
}

}  // namespace
