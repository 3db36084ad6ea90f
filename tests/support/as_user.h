// Acting as an ordinary user inside a test that runs as root: the effective
// user and group of the whole process become nobody's (65534) without
// supplementary groups, while the saved user stays root, so that root comes
// back at the end. Run as another user already, nothing changes: that user
// is the ordinary one.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

constexpr uid_t ORDINARY_USER = 65534;
constexpr gid_t ORDINARY_GROUP = 65534;

class ActingAsUser {
public:
    // wanted false: nothing changes (for tables whose cases differ in it).
    explicit ActingAsUser(bool wanted = true) {
        if (!wanted || geteuid() != 0) return;
        groups_.resize(size_t(getgroups(0, nullptr)));
        if (getgroups(int(groups_.size()), groups_.data()) < 0) groups_.clear();
        switched_ = setgroups(0, nullptr) == 0 && setegid(ORDINARY_GROUP) == 0 && seteuid(ORDINARY_USER) == 0;
    }
    ~ActingAsUser() {
        if (!switched_) return;
        if (seteuid(0) != 0 || setegid(0) != 0 || setgroups(groups_.size(), groups_.data()) != 0) _exit(99);
    }
    ActingAsUser(const ActingAsUser&) = delete;
    ActingAsUser& operator=(const ActingAsUser&) = delete;

private:
    bool switched_ = false;
    std::vector<gid_t> groups_;
};

// Why the ordinary user cannot reach folder (every folder above it must let
// others pass), or "" when it can. Run as root only.
inline std::string unreachableForUser(const std::string& folder) {
    std::string path = folder;
    while (!path.empty() && path != "/") {
        struct stat status;
        if (stat(path.c_str(), &status) != 0) return path + " cannot be looked at";
        if ((status.st_mode & S_IXOTH) == 0) return path + " does not let other users pass";
        path = path.substr(0, path.find_last_of('/'));
    }
    return "";
}
