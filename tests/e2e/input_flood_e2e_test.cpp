// The real program under floods of input in a real terminal: a reader that
// waits for one device is never starved by the other's flood.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tmux_session.h"

using namespace std::chrono_literals;

namespace {

bool commandLineIs(TmuxSession& t, const std::string& text) {
    std::vector<std::string> rows = t.rows();
    return rows.size() >= 25 && trimmedRight(rows[24]) == text;
}

TEST(InputFloodEndToEnd, AHeldButtonScrollEndsOnItsReleaseAfterAPasteBeyondTheQueuesBound) {
    for (size_t flood : {size_t(65535), size_t(65536), size_t(200000)}) {
        SCOPED_TRACE(flood);
        TmuxSession t;
        ASSERT_TRUE(t.startProgram());
        ASSERT_TRUE(t.waitUntil([&] { return commandLineIs(t, "[C:\\]"); }, 10s)) << t.screen();
        // Button 1 held on the bottom frame row: the list scrolls until the release.
        t.sendMouse(0, 22, 20);
        t.pasteBytes(std::string(flood, 'x'));
        t.sendMouse(0, 22, 20, true);
        // The typed text reaches the command line once the scroll has ended.
        ASSERT_TRUE(t.waitForText("]xxxxxxxx", 30s)) << t.screen();
        // And the keyboard is the main loop's again: Esc clears the line, then typing shows.
        t.sendKeys({"Escape"});
        ASSERT_TRUE(t.waitUntil([&] { return commandLineIs(t, "[C:\\]"); }, 30s)) << t.screen();
        t.typeText("echo still here");
        EXPECT_TRUE(t.waitUntil([&] { return commandLineIs(t, "[C:\\]echo still here"); }, 30s))
            << t.screen();
    }
}

TEST(InputFloodEndToEnd, TheMkDirPromptTakesItsNameAfterAFloodOfPointerMotion) {
    for (size_t flood : {size_t(65535), size_t(65536)}) {
        SCOPED_TRACE(flood);
        TmuxSession t;
        ASSERT_TRUE(t.startProgram());
        ASSERT_TRUE(t.waitUntil([&] { return commandLineIs(t, "[C:\\]"); }, 10s)) << t.screen();
        t.sendKeys({"F7"});
        ASSERT_TRUE(t.waitForText("enter subdirectory name")) << t.screen();
        // The pointer moves over the panels, each cell one report.
        std::string motion;
        for (size_t i = 0; i < flood; ++i)
            motion +=
                "\x1b[<35;" + std::to_string(1 + i % 80) + ";" + std::to_string(4 + i % 19) + "M";
        t.pasteBytes(motion);
        t.typeText("made");
        t.sendKeys({"Enter"});
        EXPECT_TRUE(t.waitUntil(
            [&] { return std::filesystem::is_directory(t.driveFolder() + "/made"); }, 30s))
            << t.screen();
        EXPECT_TRUE(t.waitForText("MADE", 30s)) << t.screen();
    }
}

}  // namespace
