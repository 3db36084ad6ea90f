// The real program in real terminals under Xvfb (xterm, and kitty where it is
// installed), as a new user starts it: keypad +, Alt+=, hovering and the
// wheel, with the design's colours checked in screenshots of the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tmux_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The design's colours, as the old adapter showed them.
constexpr uint32_t BLUE = 0x0000AA;
constexpr uint32_t BROWN = 0xAA5500;
constexpr uint32_t LIGHT_GREY = 0xAAAAAA;
constexpr uint32_t YELLOW = 0xFFFF55;

std::string findOnPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::string directories = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Starts argv with the given environment; standard input and output from
// /dev/null unless outFd is given. The process id, or -1.
pid_t startProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   int outFd = -1, const char* errorsPath = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath, O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> args = execWords(argv), envp = execWords(env);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Runs argv to its end; its standard output.
std::string runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     int* status = nullptr) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    pid_t pid = startProcess(argv, env, out[1]);
    close(out[1]);
    std::string text = readUntilClosed(out[0]);
    int result = -1;
    if (pid > 0) waitpid(pid, &result, 0);
    if (status) *status = result;
    return text;
}

void stopProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A window dump (xwd's format), read into 0xRRGGBB pixels.
struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(unsigned x, unsigned y) const {
        return x < width && y < height ? pixels[size_t(y) * width + x] : 0xFF000000u;
    }
};

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int shiftOf(uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

bool readXwd(const std::string& path, Picture& picture) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
    if (data.size() < 100) return false;
    auto field = [&](int index) { return bigEndian32(&data[size_t(index) * 4]); };
    uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
    uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
    uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
    uint32_t colours = field(19);
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24)) return false;
    size_t offset = headerSize + size_t(colours) * 12;
    if (data.size() < offset + size_t(bytesPerLine) * height) return false;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(size_t(width) * height, 0);
    unsigned bytes = bitsPerPixel / 8;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = &data[offset + size_t(y) * bytesPerLine + size_t(x) * bytes];
            uint32_t value = 0;
            for (unsigned b = 0; b < bytes; ++b)
                value |= byteOrder == 0 ? uint32_t(p[b]) << (8 * b)
                                        : uint32_t(p[b]) << (8 * (bytes - 1 - b));
            uint32_t r = (value & redMask) >> shiftOf(redMask);
            uint32_t g = (value & greenMask) >> shiftOf(greenMask);
            uint32_t bl = (value & blueMask) >> shiftOf(blueMask);
            picture.pixels[size_t(y) * width + x] = r << 16 | g << 8 | bl;
        }
    }
    return true;
}

// A terminal emulator to run the program in, and how it is started: its own
// environment (TERM, COLORTERM, XTERM_VERSION) is what it gives the program.
struct Emulator {
    const char* name;
    unsigned border;  // pixels round the cells
    std::vector<std::string> (*arguments)(const std::string& title);
};

std::vector<std::string> xtermArguments(const std::string& title) {
    return {"-u8", "-fa", "DejaVu Sans Mono", "-fs", "11", "-geometry", "80x25+0+0",
            "-title", title, "-e"};
}

// kitty speaks its keyboard protocol: keypad + and - come as keypad keys only
// where the program asks for every key as a code.
std::vector<std::string> kittyArguments(const std::string& title) {
    return {"-o", "initial_window_width=80c", "-o", "initial_window_height=25c",
            "-o", "remember_window_size=no", "-o", "window_padding_width=0",
            "-o", "font_family=DejaVu Sans Mono", "-o", "font_size=11",
            // Its own background is black, as the grid's command line is: another
            // one, so that a clear in the default colours can be told.
            "-o", "background=#203040", "-T", title};
}

void PrintTo(const Emulator& emulator, std::ostream* out) { *out << emulator.name; }

const Emulator EMULATORS[] = {
    {"xterm", 2, xtermArguments},
    {"kitty", 0, kittyArguments},
};

class RealTerminalTest : public ::testing::TestWithParam<Emulator> {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
            tools_[tool] = findOnPath(tool);
            if (tools_[tool].empty()) GTEST_SKIP() << tool << " is not installed";
        }
        emulator_ = findOnPath(GetParam().name);
        // xterm is always installed where the tests run (.ci/run installs it);
        // kitty, which needs OpenGL, only where it is.
        if (emulator_.empty()) GTEST_SKIP() << GetParam().name << " is not installed";
        border = GetParam().border;
        std::string pattern = (fs::temp_directory_path() / "korvanel-xterm-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        for (const char* sub : {"/c/sub", "/home", "/tmp"}) fs::create_directories(folder_ + sub);
        // Thirty files: the list is longer than the panel.
        for (int i = 10; i < 40; ++i)
            std::ofstream(folder_ + "/c/file" + std::to_string(i) + ".txt") << i;
        cellWidth = cellHeight = 0;
        // Now and then a display that Xvfb has named cannot be opened when
        // many start at once ("Can't open display"); a fresh one is tried then.
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            ASSERT_TRUE(startDisplay());
            started = startTerminal();
            if (!started) {
                stopProcess(terminal_);
                stopProcess(display_);
                terminal_ = display_ = -1;
            }
        }
        ASSERT_TRUE(started) << "the emulator said:\n"
                             << fileText(folder_ + "/terminal-errors.log");
    }

    void TearDown() override {
        stopProcess(terminal_);
        stopProcess(display_);
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    bool startDisplay() {
        int ready[2];
        if (pipe(ready) != 0) return false;
        // Xvfb writes the number of the display it took to the given descriptor.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        std::string fd = std::to_string(ready[1]);
        std::vector<std::string> argv = {tools_["Xvfb"], "-displayfd", fd, "-screen", "0",
                                         "1024x768x24", "-nolisten", "tcp"};
        std::vector<char*> args = execWords(argv);
        std::string path = "PATH=/usr/bin:/bin";
        char* envp[] = {path.data(), nullptr};
        int failed = posix_spawn(&display_, args[0], &actions, nullptr, args.data(), envp);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        if (failed != 0) {
            close(ready[0]);
            display_ = -1;
            return false;
        }
        std::string number;
        char c;
        while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (number.empty()) return false;
        displayName_ = ":" + number;
        return true;
    }

    std::vector<std::string> xEnvironment() const {
        return {"PATH=/usr/bin:/bin", "DISPLAY=" + displayName_, "HOME=" + folder_ + "/home"};
    }

    bool startTerminal() {
        // A clean environment, as a desktop gives it: TERM, COLORTERM and
        // XTERM_VERSION are the emulator's own.
        std::vector<std::string> env = xEnvironment();
        env.push_back("LC_ALL=C.UTF-8");
        env.push_back("TMPDIR=" + folder_ + "/tmp");
        env.push_back("KORVANEL_DRIVES=C=" + folder_ + "/c");
        env.push_back("KORVANEL_SESSION=inline");
        std::vector<std::string> argv = {emulator_};
        for (const std::string& a : GetParam().arguments("korvanel-under-test")) argv.push_back(a);
        for (const std::string& a : {std::string("/bin/sh"), std::string("-c"),
                                     std::string("cd \"$1\" && exec \"$2\""), std::string("sh"),
                                     folder_ + "/c", std::string(KORVANEL_BINARY)})
            argv.push_back(a);
        std::string errors = folder_ + "/terminal-errors.log";
        terminal_ = startProcess(argv, env, -1, errors.c_str());
        if (terminal_ <= 0) return false;
        // A busy machine (a sanitizer build beside other tests) may take many
        // seconds to bring the window up.
        auto deadline = std::chrono::steady_clock::now() + 60s;
        while (window_.empty() && std::chrono::steady_clock::now() < deadline) {
            if (waitpid(terminal_, nullptr, WNOHANG) == terminal_) {
                terminal_ = -1;  // gone before its window came (no display, say)
                return false;
            }
            std::string found =
                runToEnd({tools_["xdotool"], "search", "--name", "korvanel-under-test"},
                         xEnvironment());
            window_ = found.substr(0, found.find('\n'));
            if (window_.empty()) std::this_thread::sleep_for(20ms);
        }
        return !window_.empty();
    }

    void xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {tools_["xdotool"]};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        runToEnd(argv, xEnvironment());
    }

    bool screenshot(Picture& picture) {
        std::string file = folder_ + "/window.xwd";
        int status = -1;
        runToEnd({tools_["xwd"], "-silent", "-id", window_, "-out", file}, xEnvironment(), &status);
        return status == 0 && readXwd(file, picture);
    }

    // The pixels of a cell, inside the emulator's border. The cell size is
    // taken from the first window, of 80 x 25 cells.
    struct Cell {
        unsigned x, y, width, height;
    };
    static inline unsigned border = 0, cellWidth = 0, cellHeight = 0;
    static Cell cellOf(const Picture& p, unsigned row, unsigned col) {
        if (cellWidth == 0 && p.width > 2 * border && p.height > 2 * border) {
            cellWidth = (p.width - 2 * border) / 80;
            cellHeight = (p.height - 2 * border) / 25;
        }
        return Cell{border + col * cellWidth, border + row * cellHeight, cellWidth, cellHeight};
    }
    static unsigned countInCell(const Picture& p, unsigned row, unsigned col, uint32_t colour) {
        Cell c = cellOf(p, row, col);
        unsigned count = 0;
        for (unsigned y = c.y; y < c.y + c.height; ++y)
            for (unsigned x = c.x; x < c.x + c.width; ++x) count += p.at(x, y) == colour;
        return count;
    }
    // Most of the cell is its background.
    static bool background(const Picture& p, unsigned row, unsigned col, uint32_t colour) {
        Cell c = cellOf(p, row, col);
        return countInCell(p, row, col, colour) * 2 > c.width * c.height;
    }
    // Some pixel of the row's cells, from one column to another, has the colour.
    static bool anyInRow(const Picture& p, unsigned row, unsigned from, unsigned to,
                         uint32_t colour) {
        for (unsigned col = from; col <= to; ++col)
            if (countInCell(p, row, col, colour) > 0) return true;
        return false;
    }

    // Screenshots until the condition holds of one, or the time is up.
    bool waitForPicture(const std::function<bool(const Picture&)>& condition,
                        Picture* last = nullptr) {
        Picture p;
        for (int i = 0; i < 200; ++i) {
            if (screenshot(p) && p.width > 80 && condition(p)) {
                if (last) *last = p;
                return true;
            }
            std::this_thread::sleep_for(40ms);
        }
        if (last) *last = p;
        return false;
    }

    // Moves the pointer to the middle of a cell.
    void pointAt(unsigned row, unsigned col) {
        Picture p;
        screenshot(p);
        Cell c = cellOf(p, row, col);
        xdotool({"mousemove", "--window", window_, std::to_string(c.x + c.width / 2),
                 std::to_string(c.y + c.height / 2)});
    }

    std::map<std::string, std::string> tools_;
    std::string emulator_, folder_, displayName_, window_;
    pid_t display_ = -1, terminal_ = -1;
};

TEST_P(RealTerminalTest, KeypadPlusAltEqualsHoverAndTheWheelInTheDesignsColours) {
    Picture p;
    // The bar on the first entry: light grey on brown, in the old adapter's colours.
    ASSERT_TRUE(waitForPicture([](const Picture& p) { return background(p, 3, 5, BROWN); }, &p))
        << "no bar in a " << p.width << " x " << p.height << " window";
    EXPECT_TRUE(anyInRow(p, 3, 1, 12, LIGHT_GREY));  // "SUB" on the bar
    EXPECT_TRUE(background(p, 5, 20, BLUE));         // a panel
    EXPECT_TRUE(background(p, 0, 20, LIGHT_GREY));   // the menu bar
    EXPECT_TRUE(anyInRow(p, 0, 1, 5, BLUE));         // " Help" in blue

    // The pointer over the command line gives the window the keyboard and
    // moves no bar.
    pointAt(24, 40);
    auto filesTagged = [](const Picture& p) { return anyInRow(p, 5, 1, 12, YELLOW); };
    EXPECT_FALSE(filesTagged(p));
    xdotool({"key", "KP_Add"});
    EXPECT_TRUE(waitForPicture(filesTagged)) << "keypad + tags every file";
    xdotool({"key", "KP_Subtract"});
    EXPECT_TRUE(waitForPicture([&](const Picture& p) { return !filesTagged(p); }))
        << "keypad - untags them";
    xdotool({"key", "alt+equal"});
    EXPECT_TRUE(waitForPicture(filesTagged)) << "Alt+= tags every file";

    // Hovering moves the bar to the entry under the pointer.
    pointAt(10, 10);
    EXPECT_TRUE(waitForPicture([](const Picture& p) {
        return background(p, 10, 5, BROWN) && !background(p, 3, 5, BROWN);
    })) << "the bar follows the pointer";
    // A wheel notch down scrolls the list one line, which leaves the bar on
    // the last list row; one up leaves it on the first.
    xdotool({"click", "5"});
    EXPECT_TRUE(waitForPicture([](const Picture& p) {
        return background(p, 21, 5, BROWN) && !background(p, 10, 5, BROWN);
    })) << "wheel down";
    xdotool({"click", "4"});
    EXPECT_TRUE(waitForPicture([](const Picture& p) {
        return background(p, 3, 5, BROWN) && !background(p, 21, 5, BROWN);
    })) << "wheel up";

    // Full redraws start from xterm's own colours, none of those drawn (the
    // last one drawn was the bar's brown): the too-small notice, then the
    // grid again in a larger window, with the area outside it.
    auto ownColour = [](uint32_t colour) {
        for (uint32_t drawn : {BROWN, BLUE, LIGHT_GREY, YELLOW, 0x000000u})
            if (colour == drawn) return false;
        return true;
    };
    xdotool({"windowsize", window_, std::to_string(p.width / 2), std::to_string(p.height / 2)});
    EXPECT_TRUE(waitForPicture([&](const Picture& q) {
        if (q.width > p.width * 3 / 4) return false;
        uint32_t own = q.at(q.width / 2, q.height / 2);
        return ownColour(own) && q.at(q.width - 8, q.height - 8) == own &&
               q.at(8, q.height - 8) == own;
    })) << "the too-small notice";
    xdotool({"windowsize", window_, std::to_string(p.width + 60), std::to_string(p.height + 60)});
    EXPECT_TRUE(waitForPicture([&](const Picture& q) {
        if (q.width < p.width + 30) return false;
        uint32_t own = q.at(q.width - 8, q.height - 8);  // right of and below the grid
        return ownColour(own) && q.at(q.width - 8, q.height / 2) == own &&
               q.at(q.width / 2, q.height - 8) == own && background(q, 3, 5, BROWN);
    })) << "after the resize";
}

INSTANTIATE_TEST_SUITE_P(UnderXvfb, RealTerminalTest, ::testing::ValuesIn(EMULATORS),
                         [](const ::testing::TestParamInfo<Emulator>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
