// Start-up: the banner, the argument count, the configuration path, and the
// failing sleeps of the banner and of the main loop.
#include <functional>
#include <string>
#include <vector>

#include "program/startup.h"
#include "platform/backend.h"
#include "platform/standard_streams.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/panels_records.h"
#include "tests/support/fixture.h"
#include "tests/support/scoped_variable.h"

namespace {

using namespace boxtest;

// The second line of the banner's box, under the program's name.
const char CREDIT[] = "written by the Korvanel authors";

// Runs the whole program against the test backend. runKorvanel comes back either when the program
// has ended or when it has paused for input, and tb::programRunning tells which; after a pause, a
// test pushes input and calls tb::resume to let it go on.
class StartupTest : public KorvanelTest {
protected:
    void SetUp() override {
        KorvanelTest::SetUp();
        // The program's own path, and so its default configuration file, lie in this test's folder.
        setProgramPath(driveC() + "/korvanel");
        // It exists, so that reading it needs no error box.
        makeFile("c/korvanel.ini");
        // Taken before the program draws anything, so it has to stay the last step here.
        blank = takeSnapshot();
    }

    // Each sleep of the main loop first reads the empty key queue, as the
    // keyboard poll does, so that the program pauses there instead of idling
    // on; also is called at every sleep before that.
    void pauseInTheMainLoop(std::function<void(ULONG)> also = {}) {
        // The sleep's length tells where the program is: 2500 is the banner's and 10 the main
        // loop's. The queue must be empty before the read, or the hook would take a key that a
        // test has pushed for the program.
        tb::onSleep([also](ULONG milliseconds) {
            // This has to come before the read below, which pauses the program: a snapshot taken
            // after it would have to wait for tb::resume. The test for an empty function is needed
            // because calling one throws.
            if (also) also(milliseconds);
            if (milliseconds == 10 && tb::pendingKeys() == 0) {
                KBDKEYINFO key{};
                KbdCharIn(&key, IO_NOWAIT, 0);
            }
        });
    }

    // The box rows of the banner.
    static std::vector<std::string> banner() {
        return boxRows(centred("Korvanel"), centred(CREDIT));
    }

    // The screen as it was before the program ran, handed to the box checks along with the
    // expected rows.
    Snapshot blank;
};

TEST_F(StartupTest, TheBannerIsUpDuringTheSleepAndGoneWhenTheLoopRuns) {
    Snapshot atBanner, atLoop;
    bool bannerSleep = false, loopSleep = false;
    // The two flags keep the first snapshot of each kind, so a later sleep of the same length
    // cannot overwrite it.
    pauseInTheMainLoop([&](ULONG milliseconds) {
        if (milliseconds == 2500 && !bannerSleep) {
            bannerSleep = true;
            atBanner = takeSnapshot();
        }
        if (milliseconds == 10 && !loopSleep) {
            loopSleep = true;
            atLoop = takeSnapshot();
        }
    });
    runKorvanel();

    ASSERT_TRUE(tb::programRunning());
    ASSERT_TRUE(bannerSleep);
    ASSERT_TRUE(loopSleep);
    expectBoxIn(atBanner, blank, banner(), 0x3F);
    ASSERT_GE(tb::sleeps().size(), 2u);
    EXPECT_EQ(tb::sleeps()[0], 2500u);
    EXPECT_EQ(tb::sleeps()[1], 10u);
    // The banner's box covered rows 10 to 13, its left edge in column 19. Both its words and its
    // corners must be gone from there, since a panel drawn only in part could leave the frame
    // standing.
    for (unsigned row = 10; row <= 13; ++row) {
        EXPECT_EQ(atLoop.text[row].find("Korvanel"), std::string::npos) << "row " << row;
        EXPECT_EQ(atLoop.text[row].find("written by"), std::string::npos) << "row " << row;
        std::string corner = glyphs(atLoop.text[row])[19];
        EXPECT_TRUE(corner != "╔" && corner != "╚") << "row " << row;
    }
    EXPECT_EQ(std::string(state.settings.configPath), driveC() + "/korvanel.ini");
    EXPECT_EQ(tb::standardOutput(), "");
    EXPECT_FALSE(tb::exitCode().has_value());
}

TEST_F(StartupTest, TheLoopStartsOnTheWholeMainScreenWithNothingOfTheBannerLeft) {
    // Fixes the date and time shown in row 3: 7 March 1989, 14:05 appears as 07-03-89 and 14:05.
    setModified("c/korvanel.ini", 1989, 3, 7, 14, 5);
    Snapshot atLoop;
    bool loopSleep = false;
    pauseInTheMainLoop([&](ULONG milliseconds) {
        if (milliseconds == 10 && !loopSleep) {
            loopSleep = true;
            atLoop = takeSnapshot();
        }
    });
    runKorvanel();
    ASSERT_TRUE(loopSleep);

    using panels_test::glyphs;
    // The expected rows are written with one code page 437 byte for each cell, so size() counts
    // columns: 1 + 38 + 1 makes the 40 of one panel. glyphs turns them into the snapshot's form
    // only when they are compared.
    const std::string top = "\xC9" + std::string(38, '\xCD') + "\xBB";
    const std::string dividers = "\xBA" + panels_test::BLANK_LINE + "\xBA";
    const std::string bottom = "\xC8" + std::string(38, '\xCD') + "\xBC";
    const std::string title = " \x1E C:\\ \x1E ";
    const std::string footer = " \x1F 1 file uses 0 bytes \x1F ";
    // The literal is split after \xB3 because a hex escape would swallow the digits that follow.
    // The widths add up to the panel's inner 38: name 12, size 9, date 8, time 5, three dividers
    // and one last cell, which holds a NUL and not a blank.
    const std::string entry = "korvanel.ini\xB3        0\xB3" "07-03-89\xB3" "14:05" + std::string(1, '\0');
    struct Expected {
        unsigned row;
        std::string text;
        std::string attributes;
    };
    auto run = [](BYTE colour, unsigned count) { return tb::attributeRun(colour, count); };
    std::string headings = dividers;
    for (auto [column, word] : {std::pair{5, "Name"}, {16, "Size"}, {26, "Date"}, {34, "Time"}})
        headings.replace(size_t(column), 4, word);
    std::string headingColours;
    for (unsigned col = 0; col < 40; ++col) {
        // These ranges are the heading words' places, four columns from 5, 16, 26 and 34, and must
        // move together with the columns in the loop above.
        bool word = (col >= 5 && col < 9) || (col >= 16 && col < 20) || (col >= 26 && col < 30) ||
                    (col >= 34 && col < 38);
        headingColours += run(word ? 0x1E : 0x17, 1);
    }
    // Left and right have the same text but not the same colours. Only the left panel's title is
    // in 0x1E and only its first entry carries the bar, 0x67, because the left panel is the active
    // one. The title has 9 characters, so each half of row 1 is 15 + 9 + 16 = 40.
    std::vector<Expected> expected = {
        {0, " Help  Update  Size  Find  Copy  Move  MkDir  Erase  Comp  Options  Type  Drive ",
         run(0x71, 80)},
        {1, top.substr(0, 15) + title + top.substr(24) + top.substr(0, 15) + title + top.substr(24),
         run(0x17, 15) + run(0x1E, 9) + run(0x17, 31) + run(0x17, 9) + run(0x17, 16)},
        {2, headings + headings, headingColours + headingColours},
        {3, "\xBA" + entry + "\xBA\xBA" + entry + "\xBA",
         run(0x17, 1) + run(0x67, 38) + run(0x17, 1) + run(0x17, 40)},
    };
    for (unsigned row = 4; row <= 21; ++row)
        expected.push_back({row, dividers + dividers, run(0x17, 80)});
    // The footer has 25 characters: from column 7 of each half.
    const std::string footerRow = bottom.substr(0, 7) + footer + bottom.substr(7 + 25);
    // 7 + 25 + 8 makes 40. A change to the footer's text changes the 25 and the starting column,
    // here and in the colour runs below.
    ASSERT_EQ(footerRow.size(), 40u);
    // Unlike the titles, both footers are highlighted. The run of 15 joins the left half's last 8
    // cells to the right half's first 7.
    expected.push_back({22, footerRow + footerRow,
                        run(0x17, 7) + run(0x1E, 25) + run(0x17, 15) + run(0x1E, 25) +
                            run(0x17, 8)});
    expected.push_back({23, std::string(80, ' '), run(0x07, 80)});
    expected.push_back({24, "[C:\\]" + std::string(75, ' '), run(0x07, 80)});
    for (const Expected& e : expected) {
        // Checks the expectation itself, so a miscounted row is reported as such and not as a
        // wrong screen.
        ASSERT_EQ(e.text.size(), 80u) << "row " << e.row;
        EXPECT_EQ(atLoop.text[e.row], glyphs(e.text)) << "row " << e.row;
        EXPECT_EQ(atLoop.attributes[e.row], e.attributes) << "attributes of row " << e.row;
    }
    EXPECT_EQ(cursorRow(), 24);
    // The cursor stands right behind the five characters of [C:\].
    EXPECT_EQ(cursorColumn(), 5);
}

TEST_F(StartupTest, EachPassOfTheLoopHandlesAllMouseEventsThenAllKeysThenSleeps) {
    // The list must reach beyond row 9, where the bar is to end. It starts at row 3, and these
    // twelve files with korvanel.ini fill it down to row 15.
    for (unsigned i = 0; i < 12; ++i) makeFile("c/F" + std::to_string(i) + ".TXT", "x");
    pauseInTheMainLoop();
    runKorvanel();
    ASSERT_TRUE(tb::programRunning());
    ASSERT_EQ(state.cursorRow, 3);
    // Counted while the program is paused, so the difference after tb::resume is the number of
    // passes made.
    size_t sleepsBefore = tb::sleeps().size();

    // The pointer rests on rows 5, 6 and 7 in turn; then grey Down twice.
    for (USHORT row : {5, 6, 7}) tb::pushMouse(MOUSE_MOTION, row, 10);
    tb::pushExtendedKey(SCAN_DOWN);
    tb::pushExtendedKey(SCAN_DOWN);
    tb::resume();

    ASSERT_TRUE(tb::programRunning());
    EXPECT_EQ(tb::pendingMouseEvents(), 0u);
    EXPECT_EQ(tb::pendingKeys(), 0u);
    // One pass: the bar followed the pointer to row 7 before the keys moved it on.
    EXPECT_EQ(tb::sleeps().size(), sleepsBefore + 1);
    EXPECT_EQ(tb::sleeps().back(), 10u);
    // The row proves the order. Mouse first gives 7 and then two steps down, 9; keys first would
    // go from 3 to 5 and then let the pointer set the bar to 7.
    EXPECT_EQ(state.cursorRow, 9);
    EXPECT_EQ(tb::cellsAttributes(9, 1, 38), tb::attributeRun(0x67, 38));
}

TEST_F(StartupTest, MoreThanOneArgumentEndsWithCodeZeroAfterTheBanner) {
    const std::vector<std::vector<std::string>> argumentLists = {
        {driveC() + "/a.ini", driveC() + "/b.ini"},
        {"x", "y", "z"},
    };
    for (const auto& arguments : argumentLists) {
        SCOPED_TRACE(std::to_string(arguments.size()) + " arguments");
        // Each list needs a fresh backend, as the output and the sleeps are compared as a whole.
        tb::install();
        runKorvanel(arguments);
        EXPECT_FALSE(tb::programRunning());
        EXPECT_EQ(tb::exitCode(), 0);
        EXPECT_EQ(tb::standardOutput(), "\nprogram started incorrectly - too many arguments\n");
        // The banner's sleep is the only one: the arguments are refused after it and before the
        // main loop.
        EXPECT_EQ(tb::sleeps(), std::vector<ULONG>{2500});
        // Nothing is restored on the way out: the banner stays.
        expectBox(blank, banner(), 0x3F);
    }
}

TEST_F(StartupTest, ARefusalOfTheArgumentsThatCannotBeWrittenEndsWithCodeOne) {
    // The first write fails, so the refusal is lost. That alone turns the exit code from 0 into 1.
    tb::injectFault("DosWrite", 1, ERROR_GEN_FAILURE);
    runKorvanel({"x", "y"});
    EXPECT_FALSE(tb::programRunning());
    EXPECT_EQ(tb::exitCode(), 1);
    EXPECT_EQ(tb::standardOutput(), "");
}

TEST_F(StartupTest, AFailingBannerSleepIsPrintedAndEndsWithCodeOne) {
    // The second argument says which call fails, the third is the error it returns. The message
    // shows that error with four digits, so 95 becomes SYS0095.
    tb::injectFault("DosSleep", 1, 95);
    // Emptied first, so that the check below cannot meet a note left by an earlier run.
    StdKeepExitNote("");
    runKorvanel();
    EXPECT_FALSE(tb::programRunning());
    EXPECT_EQ(tb::exitCode(), 1);
    EXPECT_EQ(tb::standardOutput(), "error putting to sleep = SYS0095\n");
    EXPECT_STREQ(StdExitNote(), "");  // printed already, not said twice
    // A sleep that failed is not recorded, so the list stays empty.
    EXPECT_TRUE(tb::sleeps().empty());
    expectBox(blank, banner(), 0x3F);
}

TEST_F(StartupTest, AFailingLoopSleepIsShownInTheFixedColourAndEndsWithCodeOne) {
    // A configured error colour must not be used for this box.
    pauseInTheMainLoop([](ULONG milliseconds) {
        // Set during the banner, so it is in place before the loop's sleep fails. The box must
        // still come out in 0x4F.
        if (milliseconds == 2500) state.colours.errorColour = 0x4C;
    });
    tb::injectFault("DosSleep", 2, 5);  // the first sleep of the loop
    StdKeepExitNote("");
    runKorvanel();

    ASSERT_TRUE(tb::programRunning()) << "the box waits to be dismissed";
    EXPECT_FALSE(tb::exitCode().has_value());
    std::vector<std::string> box =
        boxRows(centred("error putting to sleep = SYS0005"), promptLine());
    // The box takes four rows from row 10 and 42 columns from column 19, which centres it in 80.
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(tb::cellsText(10 + i, 19, 42), box[i]);
        EXPECT_EQ(tb::cellsAttributes(10 + i, 19, 42), tb::attributeRun(0x4F, 42));
    }

    tb::pushKey('x');
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    EXPECT_EQ(tb::exitCode(), 1);
    // This message was only in a box on the screen, so it is kept as the exit note. In the
    // banner's case it had been printed, and the note stayed empty.
    EXPECT_STREQ(StdExitNote(), "error putting to sleep = SYS0005");
}

// Calls resolveConfigPath by itself, without the rest of the start-up. Cases that raise no box
// call resolve directly; those that do must go through tb::startProgram, so that the wait for a
// key pauses the program and the test can look at the box.
class ConfigPathTest : public StartupTest {
protected:
    // Runs resolveConfigPath with the program name and these arguments.
    void resolve(const std::vector<std::string>& arguments) {
        // storage must be complete before argv is filled: argv points into its strings, and adding
        // one more could move them.
        storage.assign(1, driveC() + "/korvanel");
        storage.insert(storage.end(), arguments.begin(), arguments.end());
        argv.clear();
        for (auto& a : storage) argv.push_back(a.data());
        // argv ends with a null pointer that the count leaves out, as for main.
        argv.push_back(nullptr);
        resolveConfigPath(int(storage.size()), argv.data());
    }

    // Expects the path to be refused with a message box, and configPath empty.
    void expectRefused(const std::vector<std::string>& arguments,
                       const char* message = "configuration path too long") {
        tb::startProgram([this, arguments] { resolve(arguments); });
        ASSERT_TRUE(tb::programRunning());
        expectBox(blank, boxRows(centred(message), promptLine()), 0x4F);
        tb::pushKey('x');
        tb::resume();
        EXPECT_FALSE(tb::programRunning());
        // A refusal only returns to the caller; it does not end the program.
        EXPECT_FALSE(tb::exitCode().has_value());
        EXPECT_STREQ(state.settings.configPath, "");
    }

    // Owns the characters that argv points to, so it must not change while argv is in use.
    std::vector<std::string> storage;
    std::vector<char*> argv;
};

TEST_F(ConfigPathTest, WithoutArgumentTheProgramsPathWithTheExtensionIni) {
    struct Case {
        const char* program;  // below driveC()
        const char* config;
    };
    // The name is cut at its full stop or at 8 characters, and its case is kept. Folder names are
    // left alone, full stops included.
    const Case cases[] = {
        {"/korvanel", "/korvanel.ini"},
        {"/korvanel.exe", "/korvanel.ini"},
        {"/KORVANEL.EXE", "/KORVANEL.ini"},
        {"/kv.config", "/kv.ini"},
        {"/korvanelfm", "/korvanel.ini"},  // the name is cut to 8 characters
        {"/korvanelfm.exe", "/korvanel.ini"},
        {"/my.dir/kv", "/my.dir/kv.ini"},  // only the name's own full stop counts
        {"/my.dir/kv.x", "/my.dir/kv.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // The file has to be there, since a missing one would raise a box and wait for a key.
        makeFile(std::string("c") + c.config);
        setProgramPath(driveC() + c.program);
        resolve({});
        EXPECT_EQ(std::string(state.settings.configPath), driveC() + c.config);
    }
    // Checked before the next resolve below, which adds a call of its own.
    EXPECT_EQ(tb::callCount("DosGetModName"), std::size(cases));

    // A program path whose ".ini" path has 79 characters fits exactly.
    std::string directory = driveC() + "/" + std::string(79 - driveC().size() - 1 - 13, 'd');
    // makeFile takes a path below root(), so that part and its slash are cut off. The 13 taken off
    // above is the length of /korvanel.ini: with a driveC() of 30 characters, 30 + 1 + 35 + 13 is
    // 79.
    makeFile(directory.substr(root().size() + 1) + "/korvanel.ini");
    setProgramPath(directory + "/korvanel.exe");
    resolve({});
    EXPECT_EQ(std::string(state.settings.configPath), directory + "/korvanel.ini");
    EXPECT_EQ(std::string(state.settings.configPath).size(), 79u);
}

TEST_F(ConfigPathTest, OneArgumentIsTakenExactlyAsTyped) {
    const std::vector<std::string> names = {
        "Conf.CFG",
        "settings",  // no extension is added
        "a.b.c",
    };
    for (const std::string& name : names) {
        makeFile("c/" + name);
        std::string argument = driveC() + "/" + name;
        resolve({argument});
        EXPECT_EQ(std::string(state.settings.configPath), argument);
    }
}

TEST_F(ConfigPathTest, APathOfSeventyNineCharactersFitsAndALongerOneIsRefusedNotCut) {
    std::string prefix = driveC() + "/";
    // Keeps the subtraction below from wrapping round, as both sides are unsigned, and leaves room
    // for a name.
    ASSERT_LT(prefix.size(), 60u);
    std::string fits = prefix + std::string(79 - prefix.size(), 'f');
    makeFile("c/" + fits.substr(prefix.size()));
    resolve({fits});
    EXPECT_EQ(std::string(state.settings.configPath), fits);

    // One character more, 80 in all. The path found just before is still in configPath, so this
    // also shows that a refusal empties it.
    expectRefused({fits + "g"});
}

TEST_F(ConfigPathTest, AProgramPathThatMakesTooLongAConfigurationPathIsRefused) {
    std::string prefix = driveC() + "/";
    // The ".ini" path would be 80 characters; a far longer directory too.
    for (size_t directory : {80 - prefix.size() - 13, size_t(200)}) {
        SCOPED_TRACE(directory);
        // The program's own path would still fit: with a prefix of 30 it has 30 + 37 + 9 = 76
        // characters, and only the added .ini makes 80. The limit therefore has to be applied to
        // the finished path.
        setProgramPath(prefix + std::string(directory, 'd') + "/korvanel");
        expectRefused({});
    }
}

TEST_F(ConfigPathTest, AFailingProgramPathQueryIsRefused) {
    // ERROR_BUFFER_OVERFLOW is 111, hence SYS0111 in the box.
    tb::injectFault("DosGetModName", 1, ERROR_BUFFER_OVERFLOW);
    expectRefused({}, "program path error = SYS0111");
}

// The search without an argument, on a program in root()/prefix/bin: the
// user's own file, the one beside the program, the installed one.
class ConfigSearchTest : public ConfigPathTest {
protected:
    void SetUp() override {
        ConfigPathTest::SetUp();
        // Replaces the path set by StartupTest. The installed file is looked for in share next to
        // the program's bin folder, so the program needs a folder named bin.
        setProgramPath(root() + "/prefix/bin/korvanel");
    }
    std::string ownFile() const { return root() + "/home/.config/korvanel/korvanel.ini"; }
    std::string besideFile() const { return root() + "/prefix/bin/korvanel.ini"; }
    std::string installedFile() const { return root() + "/prefix/share/korvanel/korvanel.ini"; }
    std::string configPath() const { return state.settings.configPath; }
};

TEST_F(ConfigSearchTest, TheFirstPlaceWhoseFileIsThereIsReadAndTheArgumentComesBeforeThemAll) {
    // The files are made from the last place to the first and none is removed, so each new one has
    // to win over those already there. The text after af01 differs in each, which shows that the
    // chosen file was also read.
    makeFile("prefix/share/korvanel/korvanel.ini", "af01: installed\n");
    resolve({});
    EXPECT_EQ(configPath(), installedFile());
    EXPECT_STREQ(state.settings.userCommands[0], "installed");

    makeFile("prefix/bin/korvanel.ini", "af01: beside\n");
    resolve({});
    EXPECT_EQ(configPath(), besideFile());
    EXPECT_STREQ(state.settings.userCommands[0], "beside");

    makeFile("home/.config/korvanel/korvanel.ini", "af01: own\n");
    resolve({});
    EXPECT_EQ(configPath(), ownFile());
    EXPECT_STREQ(state.settings.userCommands[0], "own");
    EXPECT_EQ(state.settings.configFromArgument, 0);

    makeFile("named.ini", "af01: named\n");
    resolve({root() + "/named.ini"});
    EXPECT_EQ(configPath(), root() + "/named.ini");
    EXPECT_STREQ(state.settings.userCommands[0], "named");
    // The flag tells a path given by the user from one that was searched for; it was 0 after the
    // search above.
    EXPECT_EQ(state.settings.configFromArgument, 1);
    EXPECT_EQ(tb::callCount("DosGetModName"), 3u);  // once for each search, none for the argument
}

TEST_F(ConfigSearchTest, WithNoFileAnywhereTheOneBesideTheProgramIsReportedAsBefore) {
    // No file is found, so a box waits for a key and resolve has to run as a program.
    tb::startProgram([this] { resolve({}); });
    ASSERT_TRUE(tb::programRunning());
    // The message is cut to the 40 characters that fit between the box's borders.
    expectBox(blank, boxRows(centred(("error with " + besideFile()).substr(0, 40)), promptLine()),
              0x4F);
    tb::pushKey('x');
    tb::resume();
    EXPECT_FALSE(tb::programRunning());
    // The path stays set although the file is missing, unlike a path that is too long, which
    // leaves configPath empty.
    EXPECT_EQ(configPath(), besideFile());
    EXPECT_FALSE(exists("home"));  // looking makes nothing
}

TEST_F(ConfigSearchTest, TheUsersOwnIsFoundEvenWhenTheProgramsPathIsNot) {
    makeFile("home/.config/korvanel/korvanel.ini", "af01: own\n");
    // The same fault as in AFailingProgramPathQueryIsRefused, but here it raises no box: the
    // user's own file does not depend on the program's path.
    tb::injectFault("DosGetModName", 1, ERROR_BUFFER_OVERFLOW);
    resolve({});
    EXPECT_EQ(configPath(), ownFile());
    EXPECT_STREQ(state.settings.userCommands[0], "own");
}

TEST_F(ConfigSearchTest, APlaceWhosePathDoesNotFitIsPassedOver) {
    // HOME so long that the user's own path has 80 characters, one too many.
    std::string home = root() + "/" + std::string(80 - 30 - root().size() - 1, 'h');
    // The part after HOME, /.config/korvanel/korvanel.ini, has 30 characters, so a HOME of 50
    // makes exactly 80.
    ScopedVariable longHome("HOME", home.c_str());
    // The file really exists under the long HOME, so it is passed over for its length and not
    // because it is missing.
    makeFile(home.substr(root().size() + 1) + "/.config/korvanel/korvanel.ini", "af01: own\n");
    makeFile("prefix/bin/korvanel.ini", "af01: beside\n");
    resolve({});
    EXPECT_EQ(configPath(), besideFile());
}

}  // namespace
