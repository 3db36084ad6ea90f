// Links, pipes, devices and sockets are copied with the owner, permissions,
// times and attributes of the source, and never come out (nor are for a
// moment) more open than the source, also in a folder whose default access
// list would give a user more.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/hostfs.h"
#include "tests/platform/host/copy_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char ACCESS_LIST[] = "system.posix_acl_access";
constexpr char DEFAULT_LIST[] = "system.posix_acl_default";

// A default access list that gives user 4321 reading and writing of what is
// made in the folder; in the kernel's own form.
std::vector<char> generousDefaultList() {
    return accessListOf({{0x01, 7, 0xFFFFFFFF}, {0x02, 6, 4321}, {0x04, 5, 0xFFFFFFFF}, {0x10, 7, 0xFFFFFFFF},
                         {0x20, 5, 0xFFFFFFFF}});
}

class CopySpecialFiles : public TwoDriveTest {
protected:
    void SetUp() override {
        TwoDriveTest::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "only root makes device nodes and gives entries another owner";
        std::vector<char> list = generousDefaultList();
        if (setxattr((root() + "/d").c_str(), DEFAULT_LIST, list.data(), list.size(), 0) != 0)
            GTEST_SKIP() << "the file system keeps no access lists: " << std::strerror(errno);
    }
    bool hasAccessList(const std::string& path) const {
        return lgetxattr((root() + "/" + path).c_str(), ACCESS_LIST, nullptr, 0) >= 0;
    }
};

struct SpecialCase {
    const char* name;  // below c/ (and c/tree/)
    mode_t mode;       // kind and permissions
    dev_t device;
    uid_t owner;
    gid_t group;
};

const SpecialCase SPECIAL_CASES[] = {
    {"pipe", S_IFIFO | 0666, 0, 1001, 1001},
    {"private.pipe", S_IFIFO | 0600, 0, 1001, 1002},
    {"null", S_IFCHR | 0660, makedev(1, 3), 0, 0},
    {"user.dev", S_IFCHR | 0666, makedev(1, 3), 1001, 1001},
    {"block", S_IFBLK | 0640, makedev(7, 200), 0, 6},
    {"socket", S_IFSOCK | 0750, 0, 1001, 1001},
    {"sticky.pipe", S_IFIFO | 01620, 0, 1001, 1001},
    {"link", S_IFLNK | 0777, 0, 1001, 1001},
};

TEST_F(CopySpecialFiles, OwnerPermissionsAndTimesAsTheSourceAndNoInheritedList) {
    const timespec when[2] = {{1'600'000'000, 0}, {1'500'000'000, 0}};
    makeDir("c/tree");
    for (const char* folder : {"c/", "c/tree/"}) {
        for (const SpecialCase& c : SPECIAL_CASES) {
            std::string path = root() + "/" + folder + c.name;
            if (S_ISLNK(c.mode)) {
                ASSERT_EQ(symlink("pipe", path.c_str()), 0);
            } else {
                ASSERT_EQ(mknod(path.c_str(), c.mode, c.device), 0) << path;
                ASSERT_EQ(chmod(path.c_str(), c.mode & 07777), 0);
            }
            ASSERT_EQ(lchown(path.c_str(), c.owner, c.group), 0);
            if (!S_ISLNK(c.mode)) {
                ASSERT_EQ(chmod(path.c_str(), c.mode & 07777), 0);  // chown took the sticky bits
            }
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0);
        }
    }
    // A file that replaces another is written under a temporary name too.
    makeFile("c/shared.txt", "shared");
    ASSERT_EQ(chmod((root() + "/c/shared.txt").c_str(), 0664), 0);
    makeFile("d/shared.txt", "old");

    // While an entry is made and given its attributes, it is open to no one
    // but (for a file being written) its owner: its group bits are the mask
    // of any list it took from the folder.
    unsigned looked = 0;
    tb::onCall([&](const char* operation) {
        if (std::string(operation) != "copy.attributes") return;
        for (const auto& entry : fs::recursive_directory_iterator(root() + "/d")) {
            std::string name = entry.path().filename();
            if (name.rfind(".korvanel-copy-", 0) != 0) continue;
            struct stat status = linkStatus(entry.path());
            if (S_ISLNK(status.st_mode)) continue;
            ++looked;
            EXPECT_EQ(status.st_mode & (S_ISREG(status.st_mode) ? 077 : 07777), 0u) << name;
        }
    });
    for (const SpecialCase& c : SPECIAL_CASES) {
        EXPECT_EQ(DosCopy(c.name, "D:\\", DCPY_EXISTING, 0), NO_ERROR) << c.name;
    }
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    ASSERT_EQ(DosCopy("shared.txt", "D:\\", DCPY_EXISTING, 0), NO_ERROR);
    tb::onCall(nullptr);
    EXPECT_EQ(looked, 2 * (std::size(SPECIAL_CASES) - 1) + 1);
    EXPECT_EQ(statusOf("d/shared.txt").st_mode & 07777, 0664u);
    EXPECT_FALSE(hasAccessList("d/shared.txt"));

    for (const char* folder : {"d/", "d/tree/"}) {
        for (const SpecialCase& c : SPECIAL_CASES) {
            std::string copy = std::string(folder) + c.name;
            SCOPED_TRACE(copy);
            struct stat status = statusOf(copy);
            EXPECT_EQ(status.st_mode, c.mode);
            EXPECT_EQ(status.st_uid, c.owner);
            EXPECT_EQ(status.st_gid, c.group);
            EXPECT_EQ(status.st_mtim.tv_sec, when[1].tv_sec);
            if (!S_ISLNK(c.mode)) {
                EXPECT_EQ(status.st_rdev, c.device);
                EXPECT_FALSE(hasAccessList(copy));
            }
        }
    }
    EXPECT_EQ(fs::read_symlink(root() + "/d/tree/link"), "pipe");
}

}  // namespace
