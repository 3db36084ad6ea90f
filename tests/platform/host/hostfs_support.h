// Helpers of the host file-system tests: a whole search as a list, the host
// side of a folder as a list, whole-tree snapshots, and calls made in a child
// process (with a time limit, so a call that hangs fails the test instead).
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/os2.h"

struct ListedName {
    std::string name;
    USHORT attributes;
    bool link;
    uint64_t size;
    bool operator==(const ListedName&) const = default;
};

// Every entry a search for pattern with mask delivers, in order; the search is
// closed again. result is DosFindFirst's result.
inline std::vector<ListedName> searchAll(const char* pattern, USHORT mask, USHORT* result = nullptr) {
    std::vector<ListedName> names;
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF record{};
    USHORT count = 1;
    USHORT rc = DosFindFirst(pattern, &handle, mask, &record, sizeof record, &count, 0);
    if (result) *result = rc;
    if (rc != NO_ERROR) return names;
    do {
        names.push_back(ListedName{record.achName, record.attrFile, record.fLink != 0, record.cbFile});
        count = 1;
    } while (DosFindNext(handle, &record, sizeof record, &count) == NO_ERROR);
    DosFindClose(handle);
    return names;
}

inline std::vector<std::string> namesOf(const std::vector<ListedName>& listed) {
    std::vector<std::string> names;
    for (const auto& entry : listed) names.push_back(entry.name);
    return names;
}

inline std::vector<std::string> searchNames(const char* pattern, USHORT mask = 0x37) {
    return namesOf(searchAll(pattern, mask));
}

inline uint64_t sizeByInfo(const char* path, USHORT* result = nullptr) {
    FILESTATUS status{};
    USHORT rc = DosQPathInfo(path, FIL_STANDARD, reinterpret_cast<BYTE*>(&status), sizeof status, 0);
    if (result) *result = rc;
    return rc == NO_ERROR ? status.cbFile : uint64_t(-1);
}

// The host names of a folder, sorted.
inline std::vector<std::string> sortedHostNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}



// How many descriptors this process holds open.
inline unsigned openDescriptorCount() {
    unsigned count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// An access list in the kernel's own form (as the system.posix_acl_* extended
// attributes hold it): each entry a tag (0x01 owner, 0x02 a user, 0x04 the
// group, 0x08 a group, 0x10 the mask, 0x20 others), permissions and an id.
struct AccessListEntry {
    uint16_t tag, permissions;
    uint32_t id;
};
inline std::vector<char> accessListOf(std::initializer_list<AccessListEntry> entries) {
    std::vector<char> list(4 + entries.size() * sizeof(AccessListEntry));
    uint32_t version = 2;
    std::memcpy(list.data(), &version, 4);
    std::memcpy(list.data() + 4, entries.begin(), entries.size() * sizeof(AccessListEntry));
    return list;
}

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
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error); it != std::filesystem::recursive_directory_iterator();
         it.increment(error)) {
        std::string relative = it->path().lexically_relative(folder).string();
        if (it->is_symlink()) {
            tree[relative] = "-> " + std::filesystem::read_symlink(it->path()).string();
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

// Runs a built host command as its session would, in its folder, in a child
// process, after prepare (the child's own environment, say); its exit code.
inline int runHostCommand(const HostCommand& command, const std::function<void()>& prepare = {}) {
    return inChild([&] {
        if (chdir(command.folder.c_str()) != 0) return 120;
        if (prepare) prepare();
        std::vector<char*> argv;
        for (const std::string& word : command.argv) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        return 121;
    });
}
