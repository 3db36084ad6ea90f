// Options: the configuration file read again behind its wait box.
#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/config.h"
#include "core/state.h"
#include "tests/support/config_fixture.h"

namespace {

// Checks that reading the configuration again changes only what the file names, shows a wait box
// for a second and survives a missing file. The tests write a file, run the command and compare
// the settings and the screen rows held in the shared state.
class OptionsCommandTest : public ConfigFileTest {};

TEST_F(OptionsCommandTest, AReloadKeepsTheValueOfALineThatWasRemoved) {
    useConfig("del0: off\naf03: wc %s\nclr5: 24\n");
    readConfiguration();
    useConfig("af04: file %s\n");
    tb::pushKey(0, 0);  // unused unless something waits

    reloadConfiguration();

    EXPECT_EQ(state.settings.confirmErase, 0);
    EXPECT_STREQ(state.settings.userCommands[2], "wc %s");
    EXPECT_STREQ(state.settings.userCommands[3], "file %s");
    // The digits are read as hexadecimal: "24" gives 0x24, not 24.
    EXPECT_EQ(state.colours.menuColour, 0x24);
}

TEST_F(OptionsCommandTest, ReloadShowsItsWaitBoxForOneSecondAndReads) {
    useConfig("af01: wc %s\n");
    std::string during;
    // The box is gone when the command returns, so its rows are captured during the sleep.
    tb::onSleep([&](ULONG) { during = row(11) + "|" + row(12); });

    reloadConfiguration();

    EXPECT_EQ(tb::sleeps(), std::vector<ULONG>{1000});
    EXPECT_NE(during.find("please wait"), std::string::npos) << during;
    EXPECT_NE(during.find("reading configuration file..."), std::string::npos) << during;
    EXPECT_STREQ(state.settings.userCommands[0], "wc %s");
    EXPECT_EQ(row(11).find("please wait"), std::string::npos);  // the box is gone
}

TEST_F(OptionsCommandTest, AFileThatCannotBeReadIsReportedOverTheWaitBoxAndTheSettingsStay) {
    useConfig("af01: wc %s\n");
    EXPECT_TRUE(readConfiguration());
    std::string missing = root() + "/missing.ini";
    std::strcpy(state.settings.configPath, missing.c_str());
    // Started as a program because the error box waits for a key, which the test must supply
    // meanwhile.
    tb::startProgram([] { reloadConfiguration(); });
    std::string box;
    ASSERT_NO_FATAL_FAILURE(answerMessageBox(box));
    EXPECT_NE(box.find(errorWith(missing)), std::string::npos) << box;
    EXPECT_STREQ(state.settings.userCommands[0], "wc %s");
    EXPECT_EQ(row(11).find("please wait"), std::string::npos);  // the wait box is gone too
}

}  // namespace
