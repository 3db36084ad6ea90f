// The configuration file on the real program: where it is found, and names
// of things that are not regular files, which get the usual box at once.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tmux_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int PANEL_BLUE = 4;

class ConfigProgramTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(t.driveFolder() + "/sub"); }

    bool waitForPanels() {
        return t.waitUntil([&] {
            std::vector<std::string> rows = t.rows();
            return rows.size() >= 25 && rows[24].rfind("[C:\\]", 0) == 0 &&
                   rows[3].find("SUB") != std::string::npos;
        });
    }

    int panelBackground() { return t.cells()[5][1].background; }

    TmuxSession t;
};

TEST_F(ConfigProgramTest, APipeOrADeviceAsTheArgumentGetsTheBoxAtOnceAndTheDefaults) {
    std::string fifo = t.folder() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& argument : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(argument);
        TmuxSession run;
        fs::create_directories(run.driveFolder() + "/sub");
        ASSERT_TRUE(run.startProgram(80, 25, {argument}));
        // The banner stands for 2.5 s; a program that read or waited would never show the box.
        ASSERT_TRUE(run.waitForText("error with " + argument.substr(0, 29), 8s)) << run.screen();
        run.sendKeys({"Enter"});
        ASSERT_TRUE(run.waitUntil([&] {
            std::vector<std::string> rows = run.rows();
            return rows.size() >= 25 && rows[24].rfind("[C:\\]", 0) == 0 &&
                   rows[3].find("SUB") != std::string::npos;
        })) << run.screen();
        EXPECT_EQ(run.cells()[5][1].background, PANEL_BLUE);  // the default colours
        EXPECT_EQ(run.screen().find("error with"), std::string::npos) << run.screen();
    }
}

TEST_F(ConfigProgramTest, WithoutArgumentTheUsersOwnFileWinsOverTheOneBesideTheProgram) {
    // The build folder's own korvanel.ini is beside the program; the user's
    // own, named by XDG_CONFIG_HOME, makes the panels green.
    std::string own = t.folder() + "/xdg/korvanel/korvanel.ini";
    fs::create_directories(fs::path(own).parent_path());
    std::ofstream(own) << "clr1: 2f\n";
    t.setEnvironment("XDG_CONFIG_HOME=" + t.folder() + "/xdg");
    ASSERT_TRUE(t.startProgram() && waitForPanels()) << t.screen();
    EXPECT_EQ(panelBackground(), 2) << t.screen(true);
}

TEST_F(ConfigProgramTest, WithoutAnyFileOfTheUsersTheOneBesideTheProgramIsRead) {
    ASSERT_TRUE(fs::exists(fs::path(KORVANEL_BINARY).parent_path() / "korvanel.ini"));
    ASSERT_TRUE(t.startProgram() && waitForPanels()) << t.screen();
    EXPECT_EQ(t.screen().find("error with"), std::string::npos) << t.screen();
    EXPECT_EQ(panelBackground(), PANEL_BLUE);
    EXPECT_FALSE(fs::exists(t.folder() + "/home/.config"));
}

TEST_F(ConfigProgramTest, TheFirstHelpMakesTheUsersOwnFileFromTheOneInUse) {
    // The editor is "true": it ends at once in its tmux window, and what is
    // looked at is the file Help made before starting it.
    t.setEnvironment("VISUAL=true");
    std::string own = t.folder() + "/home/.config/korvanel/korvanel.ini";
    ASSERT_TRUE(t.startProgram() && waitForPanels()) << t.screen();
    ASSERT_FALSE(fs::exists(own));
    t.sendKeys({"F1"});
    ASSERT_TRUE(t.waitUntil([&] { return fs::exists(own); })) << t.screen();
    std::ifstream shipped(fs::path(KORVANEL_BINARY).parent_path() / "korvanel.ini");
    std::ifstream made(own);
    std::string expected((std::istreambuf_iterator<char>(shipped)), {});
    std::string copied((std::istreambuf_iterator<char>(made)), {});
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(fs::path(own).parent_path()).permissions(), fs::perms::owner_all);
}

}  // namespace
