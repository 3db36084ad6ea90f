// Reading the configuration file, by itself and at start-up.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "core/config.h"
#include "core/state.h"
#include "dialogs/report.h"
#include "platform/config_files.h"
#include "tests/support/config_fixture.h"
#include "tests/support/fixture.h"

namespace {

// Every setting that the file can change, as one text, so that a case sees
// both the fields it expects to change and every field that must not.
std::string describe(const Settings& s, const ColourScheme& c) {
    std::ostringstream out;
    // Each field is printed under the name of its key, so a failed comparison shows which setting
    // went wrong. The two texts are in brackets, so that an empty value or a trailing blank can be
    // seen.
    out << "del0=" << s.confirmErase << " plus=" << s.plusTagsDirectories << " entr=["
        << s.openCommand << "] long=" << s.showHostNames;
    for (unsigned i = 0; i < USER_COMMAND_COUNT; ++i)
        out << " af" << i + 1 << "=[" << s.userCommands[i] << "]";
    // The order is that of the keys clr0 to clr7: "clr2: af" sets taggedColour, which stands third
    // here and is printed as " clr2=af".
    const uint8_t colours[] = {c.cursorColour, c.panelColour, c.taggedColour, c.taggedCursorColour,
                               c.titleColour,  c.menuColour,  c.errorColour,  c.infoColour};
    // Two digits and the terminating null need three bytes; a uint8_t never prints more than ff,
    // and %02x keeps the leading zero of 05.
    char hex[4];
    for (unsigned i = 0; i < 8; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", colours[i]);
        out << " clr" << i << "=" << hex;
    }
    return out.str();
}

std::string describeState() { return describe(state.settings, state.colours); }

// The copy checks no length: the text must fit the slot with its terminating null. The longest
// text used here has 74 characters, the length at which the reader cuts a value.
void setText(char* slot, const std::string& text) { std::strcpy(slot, text.c_str()); }

// What start-up and Options do with a file that cannot be read.
void readAndReport() {
    // The read comes first and must fail, then the report puts up the box. The box waits for a
    // key, so the tests run this function through tb::startProgram and answer the box from
    // outside.
    EXPECT_FALSE(readConfiguration());
    reportUnreadableConfiguration();
}

class ConfigTest : public ConfigFileTest {};

// One file content and its effect. expect receives copies of the defaults and makes the changes
// the file should make; an empty function therefore means that everything stays at its default.
struct ReadCase {
    const char* name;
    std::string content;
    std::function<void(Settings&, ColourScheme&)> expect;  // the changes from the defaults
};

// With the six characters of "af07: " before it this makes 127, exactly one piece. The change from
// x to y after 60 characters shows where a stored value begins and ends.
const std::string LONG_VALUE_121 = std::string(60, 'x') + std::string(61, 'y');

// A setting line has a key of four characters, a colon as the fifth, a sixth that is skipped, and
// the value from the seventh on: "af02:xvi %s" gives "vi %s". LONG_VALUE_121 has to stay defined
// above this table, because both are built at start-up in the order in which they stand in the
// file.
const ReadCase READ_CASES[] = {
    {"capital key and value are stored in lower case", "AF01: LESS %S\n",
     [](Settings& s, ColourScheme&) { setText(s.userCommands[0], "less %s"); }},
    {"the sixth character is skipped whatever it is", "af02:xvi %s\n",
     [](Settings& s, ColourScheme&) { setText(s.userCommands[1], "vi %s"); }},
    {"a blank before the key makes the line ignored", " af03: wc %s\n",
     [](Settings&, ColourScheme&) {}},
    {"a line whose fifth character is not a colon is ignored", "af04 : wc\naf4: wc\n;af05: wc\n",
     [](Settings&, ColourScheme&) {}},
    {"unknown keys are ignored", "af13: wc\naf00: wc\nclr8: 11\nabcd: x\n",
     [](Settings&, ColourScheme&) {}},
    {"three colour digits use the first two", "clr0: 1e7\n",
     [](Settings&, ColourScheme& c) { c.cursorColour = 0x1E; }},
    {"one colour digit gives a black background", "clr1: 5\n",
     [](Settings&, ColourScheme& c) { c.panelColour = 0x05; }},
    {"blanks before a colour are skipped, digits in any case", "clr2:   Af\n",
     [](Settings&, ColourScheme& c) { c.taggedColour = 0xAF; }},
    {"every colour key has its own colour",
     "clr0: 01\nclr1: 12\nclr2: 23\nclr3: 34\nclr4: 45\nclr5: 56\nclr6: 67\nclr7: 78\n",
     [](Settings&, ColourScheme& c) {
         // All eight values differ, so two keys that were exchanged, or that wrote to the same
         // field, would show up in the comparison.
         c = ColourScheme{0x01, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78};
     }},
    {"a colour that does not begin with a hexadecimal digit stays",
     "clr3: zz\nclr4: -1\nclr5:\nclr6: +f\nclr7: g1\n", [](Settings&, ColourScheme&) {}},
    {"plus off turns the tagging of directories on", "plus: Off\n",
     [](Settings& s, ColourScheme&) { s.plusTagsDirectories = 1; }},
    {"plus with any other value changes nothing", "plus: on\nplus: 0\nplus: of\n",
     [](Settings&, ColourScheme&) {}},
    {"long on, in any case, shows the host names on row 23", "LONG: On\n",
     [](Settings& s, ColourScheme&) { s.showHostNames = 1; }},
    {"long off after on hides them again", "long: on\nlong: off\n", [](Settings&, ColourScheme&) {}},
    {"long with any other value changes nothing", "long: yes\nlong: 1\nlong: o\nlong:\n",
     [](Settings&, ColourScheme&) {}},
    {"del0 off in capitals, and anything after off", "DEL0: OFFLINE\n",
     [](Settings& s, ColourScheme&) { s.confirmErase = 0; }},
    {"del0 with any other value changes nothing", "del0: no\ndel0: o ff\n",
     [](Settings&, ColourScheme&) {}},
    {"entr sets the viewer", "entr: Less -R\n",
     [](Settings& s, ColourScheme&) { setText(s.openCommand, "less -r"); }},
    {"entr off in any case empties the viewer", "entr: less\nentr: oFF\n",
     [](Settings&, ColourScheme&) {}},
    {"entr with an empty value empties the viewer", "entr: less\nentr: \t \n",
     [](Settings&, ColourScheme&) {}},
    {"a key and colon alone empty a slot and leave the switches",
     "af04: wc\naf04:\nentr: less\nentr:\ndel0:\nplus:\n", [](Settings&, ColourScheme&) {}},
    {"later lines win", "af05: one\naf05: two\nclr6: 11\nclr6: 22\n",
     [](Settings& s, ColourScheme& c) {
         setText(s.userCommands[4], "two");
         c.errorColour = 0x22;
     }},
    {"line ends and trailing non-graphic characters are removed; inner blanks stay",
     "af08: dir /w\r\naf09: ls  \t \r\naf10: x\xE9\xFF\naf11: a  b\x01\n",
     [](Settings& s, ColourScheme&) {
         setText(s.userCommands[7], "dir /w");
         setText(s.userCommands[8], "ls");
         // The two bytes above 0x7F after the x count as non-graphic and go. In af11 just the
         // control character at the end goes, while the two blanks between the letters stay.
         setText(s.userCommands[9], "x");
         setText(s.userCommands[10], "a  b");
     }},
    {"the last line needs no line end", "af12: tail %s",
     [](Settings& s, ColourScheme&) { setText(s.userCommands[11], "tail %s"); }},
    {"a value longer than a slot is cut to 74 characters", "af06: " + std::string(80, 'q') + "\n",
     [](Settings& s, ColourScheme&) { setText(s.userCommands[5], std::string(74, 'q')); }},
    {"a long line is read in pieces of 127 characters, each its own line",
     "af07: " + LONG_VALUE_121 + "entr: more\n",
     [](Settings& s, ColourScheme&) {
         // The first piece ends with the last y, so "entr: more" begins the next piece and is read
         // as a line although no line end precedes it. The 74 characters kept are the 60 x and the
         // first 14 y.
         setText(s.userCommands[6], LONG_VALUE_121.substr(0, 74));
         setText(s.openCommand, "more");
     }},
    {"a first piece that is no setting line is ignored, the rest still counts",
     std::string(127, 'z') + "af07: tail\n",
     [](Settings& s, ColourScheme&) { setText(s.userCommands[6], "tail"); }},
};

TEST_F(ConfigTest, SettingLinesAreReadAsDescribed) {
    Settings defaults = state.settings;
    ColourScheme defaultColours = state.colours;
    for (const ReadCase& c : READ_CASES) {
        SCOPED_TRACE(c.name);
        // Reading resets nothing by itself, so without this the settings of one case would leak
        // into the next. It has to come before useConfig: the settings also hold configPath, and
        // putting them back later would undo a path set there.
        state.settings = defaults;
        state.colours = defaultColours;
        useConfig(c.content);
        Settings expected = defaults;
        ColourScheme expectedColours = defaultColours;
        c.expect(expected, expectedColours);

        readConfiguration();

        // describe leaves configPath out, so it does not matter that the expected settings were
        // copied before this case's file was chosen.
        EXPECT_EQ(describeState(), describe(expected, expectedColours));
    }
}

TEST_F(ConfigTest, ReadingChangesOnlyWhatTheFileNames) {
    // Nothing is reset first: values set before, and not named, stay.
    setText(state.settings.userCommands[2], "kept");
    setText(state.settings.openCommand, "viewer");
    // This value and the menu colour below differ from the start-up defaults, 1 and 0x71, so a
    // read that first put the defaults back would be noticed.
    state.settings.confirmErase = 0;
    state.colours.menuColour = 0x12;
    useConfig("af01: new\n");

    EXPECT_TRUE(readConfiguration());

    EXPECT_STREQ(state.settings.userCommands[0], "new");
    EXPECT_STREQ(state.settings.userCommands[2], "kept");
    EXPECT_STREQ(state.settings.openCommand, "viewer");
    EXPECT_EQ(state.settings.confirmErase, 0);
    EXPECT_EQ(state.colours.menuColour, 0x12);
}

TEST_F(ConfigTest, ARelativePathMeansTheFolderTheProgramStartedIn) {
    // The panels' current directory is elsewhere and holds a file of the same name.
    makeFile("start/k.ini", "af01: from the start folder\n");
    // Both files set the same key to different texts, so the stored command tells which of the two
    // was opened.
    makeFile("c/elsewhere/k.ini", "af01: from the panel folder\n");
    configureDrives("C=" + driveC(), driveC() + "/elsewhere");
    // The test process starts in the start folder and goes back where it was
    // however the test ends, so that no later test runs in a removed folder.
    struct WorkingFolder {
        // Empty means that no folder has been saved yet; the destructor then leaves the working
        // folder alone.
        char previous[PATH_MAX] = "";
        ~WorkingFolder() {
            if (previous[0] != '\0') {
                // A fatal assertion cannot be used in a destructor, so a failed return is recorded
                // with EXPECT.
                EXPECT_EQ(chdir(previous), 0);
            }
        }
    } workingFolder;
    ASSERT_NE(getcwd(workingFolder.previous, sizeof workingFolder.previous), nullptr);
    ASSERT_EQ(chdir((root() + "/start").c_str()), 0);
    std::strcpy(state.settings.configPath, "k.ini");

    readConfiguration();

    EXPECT_STREQ(state.settings.userCommands[0], "from the start folder");
}

TEST_F(ConfigTest, AMissingFileShowsOneErrorBoxAndKeepsTheDefaults) {
    std::string missing = root() + "/missing.ini";
    std::strcpy(state.settings.configPath, missing.c_str());
    std::string before = describeState();
    // startProgram comes back while the box is waiting for its key. Text and colours have to be
    // taken before the key is pushed and the program resumed, since the box is gone after that.
    tb::startProgram(readAndReport);
    std::string box = row(11);  // the box waits for a key here
    std::string boxColours = tb::cellsAttributes(11, 20, 40);
    tb::pushKey('\r', SCAN_ENTER);
    tb::resume();

    EXPECT_FALSE(tb::programRunning());                          // no second box
    std::string text = errorWith(missing);  // the box shows 40 characters
    EXPECT_NE(box.find(text), std::string::npos) << box;
    EXPECT_EQ(boxColours, tb::attributeRun(0x4F, 40));
    EXPECT_EQ(describeState(), before);
    EXPECT_EQ(row(11), std::string(80, ' '));  // the screen under the box is back
}

TEST_F(ConfigTest, AFolderInPlaceOfTheFileIsReportedAsUnreadable) {
    // On Linux a folder can be opened for reading and the failure comes only with the read itself,
    // so a successful open does not yet prove that the file is readable.
    makeDir("folder.ini");
    std::string folder = root() + "/folder.ini";
    std::strcpy(state.settings.configPath, folder.c_str());
    std::string before = describeState();
    tb::startProgram(readAndReport);
    std::string box;
    // The helper can fail fatally, which by itself ends just the helper; the macro ends this test
    // as well.
    ASSERT_NO_FATAL_FAILURE(answerMessageBox(box));
    EXPECT_NE(box.find(errorWith(folder)), std::string::npos) << box;
    EXPECT_EQ(describeState(), before);
}

TEST_F(ConfigTest, AtStartUpAMissingFileShowsItsBoxAndTheProgramGoesOnWithTheDefaults) {
    makeFile("c/a.txt");
    std::string missing = root() + "/none.ini";
    runKorvanel({missing});
    std::string box = row(11);
    tb::pushKey('\r', SCAN_ENTER);
    tb::resume();

    // "error with " takes 11 of the 40 characters the box shows, which leaves 29 for the path.
    EXPECT_NE(box.find("error with " + missing.substr(0, 29)), std::string::npos) << box;
    ASSERT_TRUE(tb::programRunning());  // in its main loop, waiting for input
    EXPECT_EQ(row(0),
              " Help  Update  Size  Find  Copy  Move  MkDir  Erase  Comp  Options  Type  Drive ");
    EXPECT_EQ(attributes(0), tb::attributeRun(0x71, 80));
    EXPECT_EQ(tb::cellsAttributes(3, 1, 38), tb::attributeRun(0x67, 38));  // the bar on a.txt
    const ColourScheme defaults{0x67, 0x17, 0x1E, 0x6E, 0x1E, 0x71, 0x4F, 0x3F};
    // The current settings stand on both sides, so this compares the colours alone; the settings
    // are checked one by one below.
    EXPECT_EQ(describeState(), describe(state.settings, defaults));
    EXPECT_EQ(state.settings.confirmErase, 1);
    EXPECT_EQ(state.settings.plusTagsDirectories, 0);
    EXPECT_STREQ(state.settings.openCommand, "");
    for (unsigned i = 0; i < USER_COMMAND_COUNT; ++i)
        EXPECT_STREQ(state.settings.userCommands[i], "");
}

TEST_F(ConfigTest, AtStartUpTheNamedFileIsRead) {
    makeFile("c/a.txt");
    makeFile("mine.ini", "clr0: 2f\nclr5: 70\naf01: wc %s\n");
    runKorvanel({root() + "/mine.ini"});

    ASSERT_TRUE(tb::programRunning());
    // The colours are looked for on the screen as well as in the state: the first picture must
    // already be drawn with those of the file, clr5 for the menu row and clr0 for the bar.
    EXPECT_EQ(attributes(0), tb::attributeRun(0x70, 80));
    EXPECT_EQ(tb::cellsAttributes(3, 1, 38), tb::attributeRun(0x2F, 38));
    EXPECT_STREQ(state.settings.userCommands[0], "wc %s");
}

TEST_F(ConfigTest, TheErrorTextOfALongPathIsCutToTheBuffer) {
    // "error with " and a path of 79 characters do not fit the 80 bytes of messageBuffer.
    std::string missing = root() + "/" + std::string(79 - root().size() - 1, 'm');
    // The name fills whatever root() leaves: with a root() of 20 characters it gets 58, and 20 + 1
    // + 58 = 79. A root() of more than 78 characters would make the subtraction wrap round.
    ASSERT_EQ(missing.size(), 79u);
    std::strcpy(state.settings.configPath, missing.c_str());
    tb::startProgram(readAndReport);
    std::string box = row(11);
    tb::pushKey('\r', SCAN_ENTER);
    tb::resume();

    std::string text = errorWith(missing);
    // The frame's bars stand directly on both sides of the text, so the box shows exactly this
    // much of it and nothing more.
    EXPECT_NE(box.find("\u2551" + text + "\u2551"), std::string::npos) << box;
    EXPECT_STREQ(state.messageBuffer, text.c_str());
}

// Ends the test program when a step takes longer than ten seconds: a read
// that blocks in the kernel cannot be stopped from the test, and the test
// must fail rather than hang.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : thread_([this, what] {
              std::unique_lock<std::mutex> lock(mutex_);
              // The condition is tested before the first wait, so a step that ends before this
              // thread gets going is not missed. The result is false only when the ten seconds
              // pass with finished_ still unset.
              if (!done_.wait_for(lock, std::chrono::seconds(10), [this] { return finished_; })) {
                  std::fprintf(stderr, "%s did not end within ten seconds\n", what);
                  // _Exit runs no destructors and no exit handlers, which could themselves wait
                  // for the blocked thread.
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            // Setting the flag under the lock keeps the change from falling between the other
            // thread's test of it and its wait, where the notification would be lost.
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        // A std::thread that is destroyed while still joinable ends the whole program, so the join
        // cannot be left out.
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    // Declared last because members are built in this order: the thread starts at once and uses
    // the three members above, which must exist by then.
    std::thread thread_;
};

TEST_F(ConfigTest, AtStartUpAPipeOrADeviceGetsItsBoxAtOnceAndTheProgramGoesOnWithTheDefaults) {
    makeFile("c/a.txt");
    std::string fifo = root() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: opening it to read would wait
    // The pipe would block at the open, while /dev/zero opens and then delivers zero bytes without
    // end.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        tb::install();
        clearProgramState();
        std::string box;
        {
            // The watchdog lives for the inner block alone, so the ten seconds cover the start-up,
            // the box and its answer but not the checks that follow.
            Watchdog watchdog("the start-up");
            runKorvanel({path});
            box = row(11);
            tb::pushKey('\r', SCAN_ENTER);
            tb::resume();
        }
        EXPECT_NE(box.find("error with " + path.substr(0, 29)), std::string::npos) << box;
        ASSERT_TRUE(tb::programRunning());  // in its main loop, waiting for input
        EXPECT_EQ(tb::cellsAttributes(3, 1, 38), tb::attributeRun(0x67, 38));  // the default bar
        for (unsigned i = 0; i < USER_COMMAND_COUNT; ++i)
            EXPECT_STREQ(state.settings.userCommands[i], "");
        // The program is still waiting in its main loop and has to be ended before the next pass
        // installs a fresh environment.
        tb::stopProgram();
    }
}

TEST_F(ConfigTest, AFileIsReadToItsEndAndItsLastLineWins) {
    // 5,000 lines, about 130 KB: later lines win, up to the very last.
    std::string text;
    char line[64];
    for (int i = 0; i < 5000; ++i) {
        // Each line has 26 characters, because the number is padded to five digits: 5,000 of them
        // make 130,000.
        std::snprintf(line, sizeof line, "af01: logcmd repeat-%05d\n", i);
        text += line;
    }
    ASSERT_GT(text.size(), 100000u);
    // The af02 line shows that reading goes on after the last af01 and does not stop at some
    // earlier point.
    useConfig(text + "af02: after the last af01\n");

    EXPECT_TRUE(readConfiguration());
    EXPECT_STREQ(state.settings.userCommands[0], "logcmd repeat-04999");
    EXPECT_STREQ(state.settings.userCommands[1], "after the last af01");
}

TEST_F(ConfigTest, AFileLargerThanTheLimitGetsTheErrorBoxAndChangesNothing) {
    // A setting line first, then comments past the limit: no part of it is taken.
    std::string text = "af01: first\n";
    // 64 characters with the line end. The fifth is a dash and not a colon, so these lines would
    // set nothing even if they were read.
    std::string comment = "; " + std::string(61, '-') + "\n";
    text.reserve(CONFIG_READ_LIMIT + comment.size());
    while (text.size() <= CONFIG_READ_LIMIT) text += comment;
    // The loop stops at the first size above the limit, so the text exceeds it by at most one
    // comment line.
    useConfig(text);
    std::string before = describeState();
    tb::startProgram(readAndReport);
    std::string box;
    answerMessageBox(box);
    EXPECT_NE(box.find(errorWith(configFile())), std::string::npos) << box;
    // The af01 line lies well within the limit, so it would show here if settings were stored
    // before the size was known to be too large.
    EXPECT_EQ(describeState(), before);
}

}  // namespace
