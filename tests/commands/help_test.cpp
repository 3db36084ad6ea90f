// Help: the configuration file opened in the editor behind a wait box.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/config.h"
#include "core/state.h"
#include "tests/support/config_fixture.h"
#include "tests/support/scoped_variable.h"

namespace {

class HelpCommandTest : public ConfigFileTest {
protected:
    // The user's own file, with HOME in the test's folder and XDG_CONFIG_HOME
    // unset, as the fixture leaves them.
    std::string ownFile() const { return root() + "/home/.config/korvanel/korvanel.ini"; }

    static mode_t modeOf(const std::string& path) {
        struct stat status{};
        stat(path.c_str(), &status);
        return status.st_mode & 07777;
    }

    // The file the editor was started with, or "" when none was started.
    static std::string editedFile() {
        if (tb::sessions().size() != 1) return "";
        EXPECT_EQ(tb::sessions()[0].pgmName, "e.exe");
        return tb::sessions()[0].pgmInputs;
    }

    ScopedVariable visual{"VISUAL", "vi -n"};  // no editor is looked up on PATH
};

TEST_F(HelpCommandTest, EditStartsTheEditorWithThePathAfterItsWaitBox) {
    // An editor setting with an option is shell text (the fixture's VISUAL):
    // no program is looked up on this machine's PATH, so no editor needs to
    // be installed.
    useConfig("af01: wc\n");
    state.settings.configFromArgument = 1;  // named as the argument, so Help opens it
    std::string during;
    size_t sessionsDuringSleep = 99;
    tb::onSleep([&](ULONG) {
        during = row(11) + "|" + row(12);
        sessionsDuringSleep = tb::sessions().size();
    });

    editConfiguration();

    EXPECT_EQ(tb::sleeps(), std::vector<ULONG>{1000});
    EXPECT_NE(during.find("please wait"), std::string::npos) << during;
    EXPECT_NE(during.find("loading configuration file..."), std::string::npos) << during;
    EXPECT_EQ(sessionsDuringSleep, 0u);  // the editor starts after the second
    ASSERT_EQ(tb::sessions().size(), 1u);
    EXPECT_EQ(tb::sessions()[0].pgmName, "e.exe");
    EXPECT_EQ(tb::sessions()[0].pgmInputs, configFile());
    EXPECT_EQ(tb::sessions()[0].buildResult, 0);
    ASSERT_FALSE(tb::sessions()[0].command.argv.empty());
    EXPECT_EQ(tb::sessions()[0].command.argv.back(), configFile());  // the file as one argument
    EXPECT_EQ(row(11).find("please wait"), std::string::npos);
}

TEST_F(HelpCommandTest, TheFirstHelpMakesTheUsersOwnAsACopyOfTheFileInUseAndOpensIt) {
    useConfig("af01: wc %s\n");  // the file in use, as if found beside the program

    editConfiguration();

    EXPECT_EQ(editedFile(), ownFile());
    EXPECT_EQ(readFile("home/.config/korvanel/korvanel.ini"), "af01: wc %s\n");
    EXPECT_EQ(modeOf(ownFile()), 0600u);
    for (const char* folder : {"/home/.config/korvanel", "/home/.config", "/home"})
        EXPECT_EQ(modeOf(root() + folder), 0700u) << folder;
    EXPECT_EQ(readFile("korvanel.ini"), "af01: wc %s\n");  // the file in use is left as it was
    // From now on the user's own is the file in use: Options reads it.
    EXPECT_EQ(std::string(state.settings.configPath), ownFile());
    makeFile("home/.config/korvanel/korvanel.ini", "af02: file %s\n");
    reloadConfiguration();
    EXPECT_STREQ(state.settings.userCommands[1], "file %s");
}

TEST_F(HelpCommandTest, AnOwnFileThatIsThereIsOpenedAndNeverOverwritten) {
    useConfig("af01: wc %s\n");
    makeFile("home/.config/korvanel/korvanel.ini", "af01: mine\n");
    ASSERT_EQ(chmod(ownFile().c_str(), 0640), 0);

    editConfiguration();

    EXPECT_EQ(editedFile(), ownFile());
    EXPECT_EQ(readFile("home/.config/korvanel/korvanel.ini"), "af01: mine\n");
    EXPECT_EQ(modeOf(ownFile()), 0640u);
}

TEST_F(HelpCommandTest, TheUsersOwnPlaceFollowsXdgConfigHome) {
    ScopedVariable configHome("XDG_CONFIG_HOME", (root() + "/xdg").c_str());
    useConfig("af01: wc %s\n");

    editConfiguration();

    EXPECT_EQ(editedFile(), root() + "/xdg/korvanel/korvanel.ini");
    EXPECT_EQ(readFile("xdg/korvanel/korvanel.ini"), "af01: wc %s\n");
    EXPECT_FALSE(exists("home"));
}

TEST_F(HelpCommandTest, AFileNamedAsTheArgumentOrNoPlaceOfTheUsersOpensTheFileInUse) {
    useConfig("af01: wc %s\n");
    state.settings.configFromArgument = 1;
    editConfiguration();
    EXPECT_EQ(editedFile(), configFile());
    EXPECT_FALSE(exists("home"));

    tb::install();  // a fresh record of sessions
    state.settings.configFromArgument = 0;
    unsetenv("HOME");  // the fixture puts it back
    editConfiguration();
    EXPECT_EQ(editedFile(), configFile());
    EXPECT_EQ(std::string(state.settings.configPath), configFile());
}

TEST_F(HelpCommandTest, AFileInUseThatCannotBeReadGivesTheFolderAndTheEditorMakesTheFile) {
    std::string missing = root() + "/missing.ini";
    std::strcpy(state.settings.configPath, missing.c_str());

    editConfiguration();

    EXPECT_EQ(editedFile(), ownFile());
    EXPECT_EQ(modeOf(root() + "/home/.config/korvanel"), 0700u);
    EXPECT_FALSE(exists("home/.config/korvanel/korvanel.ini"));
    EXPECT_EQ(std::string(state.settings.configPath), ownFile());
}

TEST_F(HelpCommandTest, AnOwnPlaceThatCannotBeMadeIsReportedAndNoEditorStarts) {
    useConfig("af01: wc %s\n");
    makeFile("home");  // HOME is a file: no folder can be made in it
    tb::startProgram([] { editConfiguration(); });
    std::string box;
    ASSERT_NO_FATAL_FAILURE(answerMessageBox(box));
    EXPECT_NE(box.find(errorWith(ownFile())), std::string::npos) << box;
    EXPECT_TRUE(tb::sessions().empty());
    EXPECT_EQ(std::string(state.settings.configPath), configFile());
    EXPECT_EQ(row(11).find("please wait"), std::string::npos);  // the wait box is gone too
}

}  // namespace
