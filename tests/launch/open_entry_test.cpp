// Opening the entry under the bar with Enter, or a clicked entry: directories,
// program files, other files and the viewer, failures, and the clicked panel
// that is not the active one.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "input/mouse.h"
#include "launch/sessions.h"
#include "platform/host/hostfs.h"
#include "tests/support/keyboard_support.h"

namespace {

using namespace keytest;

// Checks what happens to an entry that is opened: a directory is loaded into its panel, a program
// file goes to a command interpreter and another file goes to the viewer named in
// state.settings.openCommand. A test creates files below driveC(), shows the panels, moves the bar
// with barOnto and presses Enter, or calls openEntry with a row and column as a click would. What
// was started is read from tb::sessions(). Where a message box is expected, the call runs on the
// program's thread: the test checks row 11 while the box waits, pushes a key and resumes.
class OpenEntryTest : public KeyboardTest {
protected:
    // Runs on the test's own thread, so it suits the cases without a message box; those with one
    // use enterOnProgramThread.
    static uint16_t enter() { return press('\r', SCAN_ENTER); }

    // An executable viewer inside the test's folder, set as the open command.
    void useViewer() {
        makeFile("bin/view", "#!/bin/sh\n");
        // The viewer has to be executable to be found as a program; mode 0755 sets that bit on the
        // script just written.
        ASSERT_EQ(::chmod((root() + "/bin/view").c_str(), 0755), 0);
        viewer_ = root() + "/bin/view";
        // Strictly less, to leave room for the terminator. A longer path would be cut by snprintf
        // and name a file that does not exist.
        ASSERT_LT(viewer_.size(), sizeof state.settings.openCommand);
        std::snprintf(state.settings.openCommand, sizeof state.settings.openCommand, "%s",
                      viewer_.c_str());
    }
    const std::string& viewer() const { return viewer_; }

    // Presses Enter on the program's thread, so that a message box can wait.
    static void enterOnProgramThread() {
        // The key is queued first, so that pollKeyboard finds it at once and the program next
        // stops in the message box, if there is one.
        tb::pushKey('\r', SCAN_ENTER);
        tb::startProgram([] { pollKeyboard(); });
    }
    static bool messageShows(const std::string& text) {
        return row(11).find(text) != std::string::npos;
    }
    // The right panel opens SUB; then the keyboard makes the left one active,
    // while the pointer may still rest on the right one.
    static void openSubOnTheRightThenActivateTheLeft() {
        // Leaves the right panel in C:\SUB and the left one active, so the current directory
        // differs from the right panel's. Callers wrap this in ASSERT_NO_FATAL_FAILURE, because a
        // failed ASSERT leaves only this function.
        press('\t', SCAN_TAB);
        barOnto("SUB");
        enter();
        press('\t', SCAN_TAB);
        ASSERT_EQ(state.activeSide, LEFT_PANEL);
    }

private:
    // Empty until useViewer has run; afterwards it holds the full path that a session's program
    // name is compared with.
    std::string viewer_;
};

TEST_F(OpenEntryTest, ADirectoryBecomesThePanelsDirectoryAndTheParentLeadsBack) {
    // Names f101.txt to f125.txt. With SUB they make 26 entries, more than the list has rows, and
    // a root has no parent entry to add.
    for (int i = 1; i <= 25; ++i) makeFile("c/f" + std::to_string(100 + i) + ".txt");
    makeFile("c/sub/inner.txt");
    showPanels();
    const Panel& left = state.panels[LEFT_PANEL];
    EXPECT_EQ(enter(), 0);  // the bar starts on SUB, sorted first
    EXPECT_STREQ(left.path, "C:\\SUB");
    EXPECT_EQ(hostfsCurrentFolder(), driveC() + "/sub");
    // The parent entry is counted like any other: ".." and inner.txt make two.
    ASSERT_EQ(left.entryCount, 2);
    EXPECT_EQ(nameOnRow(LEFT_PANEL, 3), "..");
    EXPECT_EQ(nameOnRow(LEFT_PANEL, 4), "inner.txt");
    EXPECT_EQ(state.cursorRow, 3);
    // The prompt takes 8 characters and the other 72 of the 80 cells must be blank, so nothing of
    // an earlier line may remain. The text cursor stands right behind it, at column 8.
    EXPECT_EQ(row(24), "[C:\\SUB]" + std::string(72, ' '));
    EXPECT_EQ(cursorColumn(), 8);
    EXPECT_STREQ(state.panels[RIGHT_PANEL].path, "C:\\");

    // The bar is on row 3, which holds ".." after the directory change, so the same key now leads
    // back up.
    enter();  // the parent entry
    EXPECT_STREQ(left.path, "C:\\");
    EXPECT_EQ(left.entryCount, 26);
    // Going back loads the listing from its start, with the bar on the first row, which is SUB
    // again because directories sort before files.
    EXPECT_EQ(left.topIndex, 0);
    EXPECT_EQ(state.cursorRow, 3);
    EXPECT_EQ(nameOnRow(LEFT_PANEL, 3), "SUB");
    EXPECT_EQ(attributes(3), listAttributes(state.colours.cursorColour, state.colours.panelColour));
    EXPECT_TRUE(tb::sessions().empty());
}

TEST_F(OpenEntryTest, TheRightPanelOpensItsDirectoryAndTheLeftStays) {
    makeFile("c/sub/inner.txt");
    showPanels();
    press('\t', SCAN_TAB);
    enter();
    EXPECT_STREQ(state.panels[RIGHT_PANEL].path, "C:\\SUB");
    EXPECT_STREQ(state.panels[LEFT_PANEL].path, "C:\\");
    EXPECT_EQ(state.activeSide, RIGHT_PANEL);
    // 41 is the first entry column of the right panel; loading a directory puts the cursor back
    // there.
    EXPECT_EQ(state.cursorColumn, 41);
    EXPECT_EQ(nameOnRow(RIGHT_PANEL, 4), "inner.txt");
    EXPECT_EQ(nameOnRow(LEFT_PANEL, 3), "SUB");
}

TEST_F(OpenEntryTest, ProgramAndCommandFilesRunThroughTheirCommandInterpreter) {
    struct Case {
        // The name on disk, the name as the list shows it (upper-case names appear in lower case)
        // and the interpreter expected for its extension.
        std::string hostName;
        std::string shown;
        std::string program;
    };
    // The extension picks the interpreter: exe and cmd go to cmd.exe, com and bat to command.com.
    // PROG.EXE and run.exe show that the case on disk makes no difference.
    const Case cases[] = {
        {"PROG.EXE", "prog.exe", "cmd.exe"},     {"TOOL.CMD", "tool.cmd", "cmd.exe"},
        {"GAME.COM", "game.com", "command.com"}, {"SETUP.BAT", "setup.bat", "command.com"},
        {"run.exe", "run.exe", "cmd.exe"},
    };
    for (const Case& c : cases) makeFile("c/" + c.hostName);
    useViewer();  // program files never go to the viewer
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostName);
        // A new platform for each case empties the session list, so a count of 1 below refers to
        // this start alone.
        tb::install();
        showPanels();
        barOnto(c.shown);
        auto before = screenRows();
        EXPECT_EQ(enter(), 0);
        ASSERT_EQ(tb::sessions().size(), 1u);
        const tb::RecordedSession& session = tb::sessions()[0];
        EXPECT_EQ(session.pgmName, c.program);
        // The interpreter gets the shown name after its switch, for example "/C prog.exe", and
        // runs in the panel's directory, so no path is needed.
        EXPECT_EQ(session.pgmInputs, "/C " + c.shown);
        EXPECT_EQ(session.folder, driveC());
        EXPECT_EQ(session.buildResult, NO_ERROR);
        EXPECT_FALSE(session.command.pauseAfter);
        EXPECT_EQ(screenRows(), before) << "nothing is redrawn after a start";
    }
}

TEST_F(OpenEntryTest, OtherFilesGoToTheViewerWithTheirName) {
    // Near misses of a program extension: too short, absent, or ending in another character. None
    // of them may be taken for a program.
    const std::vector<std::string> names = {"readme.txt", "a.ex", "noext", "tool.ex_"};
    for (const std::string& name : names) makeFile("c/" + name);
    useViewer();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        tb::install();
        showPanels();
        barOnto(name);
        EXPECT_EQ(enter(), 0);
        ASSERT_EQ(tb::sessions().size(), 1u);
        const tb::RecordedSession& session = tb::sessions()[0];
        EXPECT_EQ(session.pgmName, viewer());
        // Unlike a program file, the name comes without "/C ": the viewer is started directly,
        // with no interpreter between.
        EXPECT_EQ(session.pgmInputs, name);
        EXPECT_EQ(session.folder, driveC());
        EXPECT_EQ(session.command.argv, (std::vector<std::string>{viewer(), name}));
    }
}

TEST_F(OpenEntryTest, WithoutAViewerOpeningAFileDoesNothing) {
    makeFile("c/readme.txt");
    showPanels();
    // The test means nothing if a viewer is set, so this condition is checked before the key is
    // pressed.
    ASSERT_EQ(state.settings.openCommand[0], '\0');
    auto before = screenRows();
    EXPECT_EQ(enter(), 0);
    EXPECT_TRUE(tb::sessions().empty());
    EXPECT_EQ(screenRows(), before);
}

TEST_F(OpenEntryTest, TheEmptyDirectoryRecordGivesTheViewerNoArgument) {
    showPanels();  // the empty root
    ASSERT_EQ(state.panels[LEFT_PANEL].entryCount, 0);
    enter();
    EXPECT_TRUE(tb::sessions().empty()) << "no viewer set";

    useViewer();
    enter();
    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmName, viewer());
    EXPECT_EQ(tb::sessions()[0].pgmInputs, "");
    // The argument list holds the program alone. An empty string as a second element would reach
    // the viewer as a file name.
    EXPECT_EQ(tb::sessions()[0].command.argv, std::vector<std::string>{viewer()});
}

TEST_F(OpenEntryTest, AHostNameFullOfShellCharactersReachesTheProgramAsOneName) {
    // The files x and y.exe are there to be missed: if a shell took the semicolon as a separator,
    // the rm in the first two names would delete them.
    makeFile("c/a;rm -rf x");
    makeFile("c/b;rm -rf y.exe");
    makeFile("c/x");
    makeFile("c/y.exe");
    useViewer();
    showPanels();
    // The short names are aliases; the bar goes onto each one in turn.
    int viewerIndex = -1, programIndex = -1;
    const Panel& panel = state.panels[LEFT_PANEL];
    for (unsigned i = 0; i < panel.entryCount; ++i) {
        char name[FILE_NAME_SIZE];
        entryFileName(&panel.entries[i], name);
        std::string shown = name;
        // The tilde marks an alias given to a host name that does not fit the short form. x and
        // y.exe fit, carry no tilde and are passed over.
        if (shown.find('~') == std::string::npos) continue;
        (shown.size() > 4 && shown.substr(shown.size() - 4) == ".exe" ? programIndex
                                                                      : viewerIndex) = int(i);
    }
    ASSERT_GE(viewerIndex, 0);
    ASSERT_GE(programIndex, 0);

    // An index maps straight to a row because the four entries fit on the screen and the list is
    // not scrolled.
    barOnto(nameOnRow(LEFT_PANEL, FIRST_LIST_ROW + unsigned(viewerIndex)));
    enter();
    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmName, viewer());
    // The viewer receives the real host name, not the alias, as one argument. No quotes are added,
    // since no shell reads it.
    EXPECT_EQ(tb::sessions()[0].command.argv, (std::vector<std::string>{viewer(), "a;rm -rf x"}));

    press(0x1B, SCAN_ESC);
    while (state.cursorRow > FIRST_LIST_ROW) press(GREY, SCAN_UP);
    barOnto(nameOnRow(LEFT_PANEL, FIRST_LIST_ROW + unsigned(programIndex)));
    enter();
    ASSERT_EQ(tb::sessions().size(), 2u);
    const HostCommand& command = tb::sessions()[1].command;
    EXPECT_EQ(tb::sessions()[1].pgmName, "cmd.exe");
    ASSERT_EQ(command.argv.size(), 3u);
    EXPECT_EQ(command.argv[1], "-c");
    // Here a shell does read the text, so the name is quoted to stay one word, and "./" makes the
    // shell run it from the current folder.
    EXPECT_EQ(command.argv[2], "./'b;rm -rf y.exe'") << "the one host name, quoted for the shell";
    EXPECT_TRUE(exists("c/x"));
    EXPECT_TRUE(exists("c/y.exe"));
}

TEST_F(OpenEntryTest, ADirectoryRemovedSinceTheListingIsReportedAndThePanelStays) {
    makeDir("c/gone");
    makeFile("c/stay.txt");
    showPanels();
    // Removed behind the program's back: the panel still lists the directory, so the failure comes
    // when Enter tries to change into it.
    std::filesystem::remove(driveC() + "/gone");
    auto before = screenRows();
    enterOnProgramThread();
    ASSERT_TRUE(tb::programRunning());
    EXPECT_TRUE(messageShows("invalid subdirectory = SYS0003")) << row(11);
    EXPECT_EQ(attributes(11).substr(40, 2), "4F");
    tb::pushKey('x');
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    EXPECT_STREQ(state.panels[LEFT_PANEL].path, "C:\\");
    // The listing is not read again after the failure, so the vanished directory still counts as
    // one of the two entries.
    EXPECT_EQ(state.panels[LEFT_PANEL].entryCount, 2);
    EXPECT_EQ(hostfsCurrentFolder(), driveC());
    EXPECT_EQ(screenRows(), before);
}

TEST_F(OpenEntryTest, AFailedStartIsReportedAndNothingElseChanges) {
    makeFile("c/readme.txt");
    makeFile("c/prog.exe");
    struct Case {
        const char* what;
        bool missingViewer;  // else the start call itself fails
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {"the viewer cannot be found", true, "readme.txt", "error starting session = SYS0002"},
        {"the session cannot start", false, "prog.exe", "error starting session = SYS0008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tb::install();
        if (c.missingViewer) {
            // A path to a file that was never created, so the start fails by itself with error 2
            // and needs no injected fault.
            std::snprintf(state.settings.openCommand, sizeof state.settings.openCommand,
                          "%s/bin/none", root().c_str());
        } else {
            // The first start call returns 8. The viewer path left by the case before does not
            // matter, since prog.exe does not go to the viewer.
            tb::injectFault("DosStartSession", 1, 8);
        }
        showPanels();
        barOnto(c.name);
        auto before = screenRows();
        enterOnProgramThread();
        ASSERT_TRUE(tb::programRunning());
        EXPECT_TRUE(messageShows(c.message)) << row(11);
        tb::pushKey('x');
        tb::resume();
        EXPECT_FALSE(tb::programRunning());
        EXPECT_EQ(screenRows(), before);
    }
}

TEST_F(OpenEntryTest, AClickOnThePanelThatIsNotActiveOpensInThatPanelsDirectory) {
    makeFile("c/top.txt");
    makeFile("c/sub/tool.exe");
    makeFile("c/sub/deep/inner.txt");
    showPanels();
    ASSERT_NO_FATAL_FAILURE(openSubOnTheRightThenActivateTheLeft());
    // The click below is made while the left panel's folder is current, so a start in the wrong
    // directory would show in the session's folder.
    ASSERT_EQ(hostfsCurrentFolder(), driveC());

    // The right panel holds "..", DEEP and tool.exe, so the index is 2 and the row is 5.
    uint16_t toolRow = uint16_t(FIRST_LIST_ROW + indexOf(RIGHT_PANEL, "tool.exe"));
    openEntry(toolRow, 50);
    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmInputs, "/C tool.exe");
    // The clicked panel's directory has to be current before the program starts, because the
    // command carries the bare name.
    EXPECT_EQ(tb::sessions()[0].folder, driveC() + "/sub");
    EXPECT_EQ(state.activeSide, RIGHT_PANEL);
    EXPECT_EQ(state.cursorRow, toolRow);
    EXPECT_EQ(state.cursorColumn, 50);
    EXPECT_EQ(attributes(toolRow),
              listAttributes(state.colours.panelColour, state.colours.cursorColour));
    // Row 3 carried the left panel's bar until the click. Both halves must now have the plain
    // panel colour, or two bars would show.
    EXPECT_EQ(attributes(3), listAttributes(state.colours.panelColour, state.colours.panelColour))
        << "the bar left the left panel";
    EXPECT_EQ(row(24).substr(0, 8), "[C:\\SUB]");

    press('\t', SCAN_TAB);
    ASSERT_EQ(state.activeSide, LEFT_PANEL);
    uint16_t deepRow = uint16_t(FIRST_LIST_ROW + indexOf(RIGHT_PANEL, "DEEP"));
    openEntry(deepRow, 41);
    EXPECT_EQ(state.activeSide, RIGHT_PANEL);
    EXPECT_STREQ(state.panels[RIGHT_PANEL].path, "C:\\SUB\\DEEP");
    EXPECT_STREQ(state.panels[LEFT_PANEL].path, "C:\\");
    EXPECT_GE(indexOf(RIGHT_PANEL, "inner.txt"), 0);
    EXPECT_GE(indexOf(LEFT_PANEL, "top.txt"), 0);
    // Opening a directory does not leave the cursor on the clicked row 4: the new listing starts
    // with the bar on its first row.
    EXPECT_EQ(state.cursorRow, 3);
    EXPECT_EQ(state.cursorColumn, 41);
}

TEST_F(OpenEntryTest, AClickedPanelWhoseDirectoryIsGoneOpensNothingInAnother) {
    // Both the vanished folder and the left panel's folder hold a tool.exe:
    // the one in the left panel's folder is not the one that was clicked.
    struct Case {
        const char* caller;
        bool mouse;
    };
    for (Case c : {Case{"openEntry", false}, Case{"button 1", true}}) {
        SCOPED_TRACE(c.caller);
        // The round before deleted the folder and changed the program's state, so platform,
        // settings, files and drives are all set up again for the second caller.
        tb::install();
        clearProgramState();
        initDefaults();
        std::filesystem::remove_all(driveC());
        makeFile("c/tool.exe");
        makeFile("c/sub/tool.exe");
        configureDrives("C=" + driveC(), driveC());
        showPanels();
        ASSERT_NO_FATAL_FAILURE(openSubOnTheRightThenActivateTheLeft());
        uint16_t toolRow = uint16_t(FIRST_LIST_ROW + indexOf(RIGHT_PANEL, "tool.exe"));
        // Deleted only after the panel has listed it, so tool.exe is still shown on row 4 and can
        // be clicked.
        std::filesystem::remove_all(driveC() + "/sub");

        if (c.mouse) {
            initMouse();
            tb::pushMouse(MOUSE_BN1_DOWN, toolRow, 50);
            // The same entry is opened through a real button event here and through a direct call
            // in the other branch; both must stop at the same message.
            tb::startProgram([] { pollMouse(); });
        } else {
            tb::startProgram([toolRow] { openEntry(toolRow, 50); });
        }
        ASSERT_TRUE(tb::programRunning());
        EXPECT_TRUE(messageShows("invalid subdirectory = SYS0003")) << row(11);
        tb::pushKey('x');
        tb::resume();
        // One key was pushed, so a second box would leave the program waiting.
        EXPECT_FALSE(tb::programRunning()) << "one message only";
        EXPECT_TRUE(tb::sessions().empty()) << "the left panel's tool.exe was not run";
    }
}

TEST_F(OpenEntryTest, AShellCommandTooLongForItsBufferIsRefusedNotCut) {
    showPanels();
    // With "/C " in front, 252 characters make 255, the longest command accepted. One character
    // more is refused with error 111.
    std::string longest(252, 'e');
    startShellCommand("cmd.exe", longest.c_str());
    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmInputs, "/C " + longest);

    std::string tooLong = longest + "f";
    tb::startProgram([&] { startShellCommand("cmd.exe", tooLong.c_str()); });
    ASSERT_TRUE(tb::programRunning());
    EXPECT_TRUE(messageShows("error starting session = SYS0111")) << row(11);
    tb::pushKey('x');
    tb::resume();
    // The count still includes the first command; the refused one must not appear, not even in a
    // shortened form.
    EXPECT_EQ(tb::sessions().size(), 1u) << "nothing was started";
}

TEST_F(OpenEntryTest, TheSessionRecordKeepsItsDefaultsAndTakesTheCallersStrings) {
    showPanels();
    // A named array gives the text a known address, which the check of PgmName below compares.
    const char program[] = "cmd.exe";
    startShellCommand(program, "echo x");
    const STARTDATA& data = state.startData;
    EXPECT_EQ(data.Length, 30);
    EXPECT_EQ(data.Related, 0);
    EXPECT_EQ(data.FgBg, 0);
    EXPECT_EQ(data.InheritOpt, 1);
    // Compares addresses, not text: the record points at the caller's string without copying it.
    // PgmInputs in the same way points into state.scratchPath, where the command was put together.
    EXPECT_EQ(data.PgmName, program);
    EXPECT_EQ(data.PgmInputs, state.scratchPath);
    EXPECT_STREQ(state.scratchPath, "/C echo x");
    EXPECT_EQ(state.lastReturnCode, NO_ERROR);
    EXPECT_NE(state.sessionId, 0);
}

}  // namespace
