// A copy in the real program ended by SIGTERM part way: the handler takes the
// temporary it was writing away (a file that replaces another), a new file
// written without a name goes with the process, and no file is left under its
// real name that is not whole.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The file the program is writing into folder, once it holds its first
// mebibyte: a temporary entry there, or a file without a name that it has
// open (made to be named when whole). Empty while there is none.
std::string fileBeingWritten(int program, const std::string& folder) {
    for (const std::string& name : temporariesIn(folder)) {
        struct stat status {};
        if (stat((folder + "/" + name).c_str(), &status) == 0 && status.st_size >= (1 << 20))
            return folder + "/" + name;
    }
    std::string descriptors = "/proc/" + std::to_string(program) + "/fd";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
        std::error_code unreadable;
        std::string points = fs::read_symlink(entry.path(), unreadable).string();
        struct stat status {};
        if (points.rfind(folder + "/", 0) == 0 && points.find("(deleted)") != std::string::npos &&
            stat(entry.path().c_str(), &status) == 0 && status.st_size >= (1 << 20))
            return entry.path().string();
    }
    return std::string();
}

TEST(CopyEndToEnd, SigtermPartWayLeavesNoTruncatedFileAndNoTemporary) {
    struct Case {
        const char* what;
        bool oldTarget;  // the target tree is there already, with an old big.bin
    };
    for (const Case& c : {Case{"into a folder the copy makes", false}, Case{"over an old file", true}}) {
        SCOPED_TRACE(c.what);
        TmuxSession t;
        const std::string drive = t.driveFolder();
        const std::string target = drive + "/dst/src";
        fs::create_directories(drive + "/dst");
        fs::create_directories(drive + "/src");
        writeBigFile(drive + "/src/big.bin");
        std::ofstream(drive + "/src/small.txt") << "small";
        if (c.oldTarget) {
            fs::create_directories(target);
            std::ofstream(target + "/big.bin") << "old content";
        }

        ASSERT_TRUE(t.startProgram());
        // Both panels on C:\, folders first: DST on row 3, SRC on row 4.
        ASSERT_TRUE(t.waitUntil([&] {
            std::vector<std::string> rows = t.rows();
            return rows.size() >= 25 && rows[24].rfind("[C:\\]", 0) == 0 &&
                   rows[4].find("SRC") != std::string::npos &&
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
        // Stopped as soon as the big file is being written, the program is
        // part way for sure (the small file's comes and goes).
        bool seen = false;
        for (auto end = std::chrono::steady_clock::now() + 20s; !seen && std::chrono::steady_clock::now() < end;) {
            seen = !fileBeingWritten(program, target).empty();
            if (seen) {
                kill(program, SIGSTOP);
            } else {
                std::this_thread::sleep_for(100us);
            }
        }
        ASSERT_TRUE(seen) << "the big file was never seen being written\n" << t.screen();
        std::string partial = fileBeingWritten(program, target);
        ASSERT_FALSE(partial.empty());
        struct stat status {};
        ASSERT_EQ(stat(partial.c_str(), &status), 0);
        ASSERT_LT(size_t(status.st_size), BIG_SIZE) << "the copy was not part way";

        ASSERT_EQ(kill(program, SIGTERM), 0);
        ASSERT_EQ(kill(program, SIGCONT), 0);
        ASSERT_TRUE(t.waitUntil([&] { return t.paneFormat("#{pane_dead}") == "1"; })) << t.screen();

        EXPECT_TRUE(temporariesIn(target).empty());
        if (c.oldTarget) {
            std::ifstream in(target + "/big.bin");
            std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(content, "old content");
        } else {
            EXPECT_FALSE(fs::exists(target + "/big.bin"));
        }
        if (fs::exists(target + "/small.txt")) {
            EXPECT_EQ(fs::file_size(target + "/small.txt"), 5u);
        }
        // The source is as it was.
        EXPECT_EQ(fs::file_size(drive + "/src/big.bin"), BIG_SIZE);
    }
}

}  // namespace
