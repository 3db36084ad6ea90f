// A copy in the real program ended by SIGTERM part way: the handler takes the
// temporary it was writing away, and no file is left under its real name that
// is not whole.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tmux_session.h"

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

constexpr size_t BIG_SIZE = size_t(512) << 20;
constexpr int BAR_BACKGROUND = 3;  // the cursor bar's background, brown

void writeBigFile(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char('a' + i % 23);
    for (size_t written = 0; written < BIG_SIZE; written += chunk.size()) out.write(chunk.data(), long(chunk.size()));
}

// The names in folder that are a copy's temporaries.
std::vector<std::string> temporariesIn(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(".korvanel-copy-", 0) == 0) found.push_back(name);
    }
    return found;
}

// The row of the cursor bar in the panel whose first column is given, or -1.
int barRow(TmuxSession& t, int column) {
    std::vector<std::vector<ScreenCell>> cells = t.cells();
    for (int row = 3; row <= 21 && row < int(cells.size()); ++row)
        if (int(cells[row].size()) > column && cells[row][column].background == BAR_BACKGROUND) return row;
    return -1;
}

TEST(CopyEndToEnd, SigtermPartWayLeavesNoTruncatedFileAndNoTemporary) {
    TmuxSession t;
    const std::string drive = t.driveFolder();
    fs::create_directories(drive + "/dst");
    fs::create_directories(drive + "/src");
    writeBigFile(drive + "/src/big.bin");
    std::ofstream(drive + "/src/small.txt") << "small";

    ASSERT_TRUE(t.startProgram());
    // Both panels on C:\, folders first: DST on row 3, SRC on row 4.
    ASSERT_TRUE(t.waitUntil([&] {
        std::vector<std::string> rows = t.rows();
        return rows.size() >= 25 && rows[24].rfind("[C:\\]", 0) == 0 && rows[4].find("SRC") != std::string::npos &&
               rows[4].find("SRC", rows[4].find("SRC") + 1) != std::string::npos;
    })) << t.screen();
    // The right panel into DST, then back to the left one and onto SRC.
    t.sendKeys({"Tab", "Enter"});
    ASSERT_TRUE(t.waitForText("[C:\\DST]")) << t.screen();
    t.sendKeys({"Tab", "Down"});
    ASSERT_TRUE(t.waitUntil([&] { return barRow(t, 1) == 4; })) << t.screen();
    int program = t.panePid();
    ASSERT_GT(program, 0);

    t.sendKeys({"F5"});
    // Stopped as soon as the big file's temporary holds its first mebibyte,
    // the program is part way for sure (the small file's comes and goes).
    const std::string target = drive + "/dst/src";
    auto bigTemporary = [&] {
        for (const std::string& name : temporariesIn(target)) {
            struct stat status {};
            if (stat((target + "/" + name).c_str(), &status) == 0 && status.st_size >= (1 << 20)) return name;
        }
        return std::string();
    };
    bool seen = false;
    for (auto end = std::chrono::steady_clock::now() + 20s; !seen && std::chrono::steady_clock::now() < end;) {
        seen = !bigTemporary().empty();
        if (seen) {
            kill(program, SIGSTOP);
        } else {
            std::this_thread::sleep_for(100us);
        }
    }
    ASSERT_TRUE(seen) << "no temporary was ever written\n" << t.screen();
    std::string temporary = bigTemporary();
    ASSERT_FALSE(temporary.empty());
    struct stat partial {};
    ASSERT_EQ(stat((target + "/" + temporary).c_str(), &partial), 0);
    ASSERT_LT(size_t(partial.st_size), BIG_SIZE) << "the copy was not part way";
    ASSERT_FALSE(fs::exists(target + "/big.bin"));

    ASSERT_EQ(kill(program, SIGTERM), 0);
    ASSERT_EQ(kill(program, SIGCONT), 0);
    ASSERT_TRUE(t.waitUntil([&] { return t.paneFormat("#{pane_dead}") == "1"; })) << t.screen();

    EXPECT_TRUE(temporariesIn(target).empty());
    EXPECT_FALSE(fs::exists(target + "/big.bin"));
    if (fs::exists(target + "/small.txt")) {
        EXPECT_EQ(fs::file_size(target + "/small.txt"), 5u);
    }
    // The source is as it was.
    EXPECT_EQ(fs::file_size(drive + "/src/big.bin"), BIG_SIZE);
}

}  // namespace
