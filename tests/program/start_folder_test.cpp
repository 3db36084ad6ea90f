// A start folder that cannot be shown (outside every drive, gone, or below a
// folder that may not be read) is reported before the drive's root is shown
// in its place.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/host/hostfs.h"
#include "program/startup.h"
#include "tests/support/as_user.h"
#include "tests/support/fixture.h"

namespace {

constexpr unsigned MESSAGE_ROW = 11;

class StartFolderTest : public KorvanelTest {
protected:
    void SetUp() override {
        KorvanelTest::SetUp();
        setProgramPath(driveC() + "/korvanel");
        makeFile("c/korvanel.ini");
        makeFile("c/LOCKED/INNER/IN.TXT", "in");
        makeDir("c/OPEN");
    }

    // Starts the program, which pauses at its first box or in its main loop.
    void start() {
        tb::stopProgram();
        tb::install();
        setProgramPath(driveC() + "/korvanel");
        clearProgramState();
        tb::onSleep([](ULONG milliseconds) {
            if (milliseconds == 10 && tb::pendingKeys() == 0) {
                KBDKEYINFO key{};
                KbdCharIn(&key, IO_NOWAIT, 0);
            }
        });
        runKorvanel();
        ASSERT_TRUE(tb::programRunning());
    }
};

TEST_F(StartFolderTest, AStartFolderThatCannotBeShownIsReportedBeforeTheRootIsShown) {
    // The ordinary user may pass through LOCKED but not read it, so the short
    // name of INNER cannot be told; root reads everything, so it starts there
    // as the ordinary user.
    std::string unreachable = geteuid() == 0 ? unreachableForUser(root().substr(0, root().rfind('/'))) : "";
    ASSERT_EQ(chmod(root().c_str(), 0711), 0);
    ASSERT_EQ(chmod((driveC() + "/LOCKED").c_str(), geteuid() == 0 ? 0711 : 0311), 0);
    struct Case {
        const char* what;
        std::string start;
        bool asUser;
        const char* message;  // "" for none
        const char* path;
    };
    const Case cases[] = {
        {"a folder of the drive", driveC() + "/OPEN", false, "", "C:\\OPEN"},
        {"outside every drive", root(), false, "directory error = SYS0003", "C:\\"},
        {"gone", driveC() + "/GONE", false, "directory error = SYS0003", "C:\\"},
        {"below a folder that may not be read", driveC() + "/LOCKED/INNER", true, "directory error = SYS0005",
         "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asUser && !unreachable.empty()) {
            std::printf("skipped: %s: the ordinary user cannot reach the test's folder (%s)\n", c.what,
                        unreachable.c_str());
            continue;
        }
        {
            ActingAsUser user(c.asUser);
            configureDrives("C=" + driveC(), c.start);
        }
        start();
        if (*c.message) {
            // The box stands before anything of the panels is shown.
            EXPECT_NE(tb::rowText(MESSAGE_ROW).find(c.message), std::string::npos) << tb::rowText(MESSAGE_ROW);
            EXPECT_EQ(tb::rowText(3).find("korvanel"), std::string::npos) << tb::rowText(3);
            tb::pushKey('x');
            tb::resume();
        }
        EXPECT_EQ(tb::rowText(MESSAGE_ROW).find("error"), std::string::npos) << tb::rowText(MESSAGE_ROW);
        EXPECT_STREQ(state.panels[LEFT_PANEL].path, c.path);
        EXPECT_STREQ(state.panels[RIGHT_PANEL].path, c.path);
        EXPECT_EQ(tb::rowText(24).rfind(std::string("[") + c.path + "]", 0), 0u) << tb::rowText(24);
        EXPECT_FALSE(tb::exitCode().has_value());
    }
}

}  // namespace
