// Helpers of the adversarial host file-system tests: the host side of a
// folder as a list, whole-tree snapshots, and calls made in a child process
// (with a time limit, so a call that hangs fails the test instead).
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace review {

namespace fs = std::filesystem;

inline struct stat linkStatus(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status;
}

// Every entry below folder with what it is: a file's data, a link's text, or
// "<dir>" / "<other>"; relative paths, sorted. Links are never followed.
inline std::map<std::string, std::string> treeSnapshot(const std::string& folder) {
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        std::string relative = it->path().lexically_relative(folder).string();
        if (it->is_symlink()) {
            tree[relative] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            tree[relative] = "<dir>";
        } else if (it->is_regular_file()) {
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream data;
            data << in.rdbuf();
            tree[relative] = data.str();
        } else {
            tree[relative] = "<other>";
        }
    }
    return tree;
}

// Runs body in a forked child and returns its exit code; -1 when the child did
// not end by itself within seconds (it is then killed) or died of a signal.
inline int inChild(const std::function<int()>& body, unsigned seconds = 20) {
    pid_t child = fork();
    if (child < 0) return -2;
    if (child == 0) {
        alarm(seconds);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace review
