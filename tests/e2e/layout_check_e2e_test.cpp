// scripts/check-layout on trees of its own making: it passes a tree whose
// units include each other in a line, and fails one where two units of
// panels/ or platform/host/ include each other round, naming the circle.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class LayoutCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korvanel layout XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& path, const std::string& text) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }
    // Runs the check on the tree (every path is of our own making, none holds
    // a quote); its exit status, and what it printed in output.
    int check(std::string& output) {
        std::string log = (root_ / "check.log").string();
        std::string command = "python3 '" KORVANEL_SOURCE_DIR "/scripts/check-layout' --root '" +
                              (root_ / "tree").string() + "' >'" + log + "' 2>&1";
        int status = std::system(command.c_str());
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        output = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path root_;
};

TEST_F(LayoutCheckTest, UnitsThatIncludeEachOtherRoundFailTheCheck) {
    struct Case {
        const char* folder;
        bool circle;
    };
    for (Case c : {Case{"panels", false}, Case{"panels", true}, Case{"platform/host", false},
                   Case{"platform/host", true}}) {
        SCOPED_TRACE(std::string(c.folder) + (c.circle ? " with a circle" : " in a line"));
        fs::remove_all(root_ / "tree");
        std::string folder = std::string("tree/") + c.folder + "/";
        std::string own = std::string("#include \"") + c.folder + "/";
        // top -> middle -> bottom, and bottom -> top when there is a circle.
        write(folder + "top.h", "#pragma once\n");
        write(folder + "top.cpp", own + "top.h\"\n" + own + "middle.h\"\n");
        write(folder + "middle.h", "#pragma once\n");
        write(folder + "middle.cpp", own + "middle.h\"\n" + own + "bottom.h\"\n");
        write(folder + "bottom.h", "#pragma once\n");
        write(folder + "bottom.cpp", own + "bottom.h\"\n" + (c.circle ? own + "top.h\"\n" : ""));
        std::string output;
        int status = check(output);
        if (c.circle) {
            EXPECT_EQ(status, 1) << output;
            EXPECT_NE(output.find(std::string("the units of ") + c.folder +
                                  " include each other in a cycle: bottom -> top -> middle -> bottom"),
                      std::string::npos)
                << output;
        } else {
            EXPECT_EQ(status, 0) << output;
        }
    }
}

}  // namespace
