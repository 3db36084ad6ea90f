// The base of the host session tests: a temporary folder for stand-in
// programs and what they note, and the environment variables that choose
// where a session runs, put back as they were after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

class SessionFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "korvanel-session-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* name :
             {"KORVANEL_SESSION", "TMUX", "PATH", "DISPLAY", "WAYLAND_DISPLAY", "TERMINAL"}) {
            const char* value = getenv(name);
            saved_[name] = {value != nullptr, value ? value : ""};
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::filesystem::remove_all(root_);
    }

    // A shell script below root_ with the given body; its path.
    std::string makeScript(const std::string& relative, const std::string& body,
                           mode_t mode = 0755) {
        std::filesystem::path path = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), mode);
        return path.string();
    }

    // The text of a file below root_ ("" when there is none).
    std::string fileText(const std::string& relative) {
        std::ifstream in(std::filesystem::path(root_) / relative);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string root_;

private:
    std::map<std::string, std::pair<bool, std::string>> saved_;
};
