// What a copy keeps besides the data: holes stay holes, extended attributes
// and access lists come along, and hard links inside one copy stay one file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/hostfs.h"
#include "tests/platform/host/copy_support.h"

namespace {

namespace fs = std::filesystem;

class CopyProperties : public TwoDriveTest {
protected:
    std::string at(const std::string& path) const { return root() + "/" + path; }
    // A file of size bytes that holds data only in its first and last few bytes.
    void makeSparse(const std::string& path, off_t size) {
        makeFile(path);
        int fd = open(at(path).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "abc", 3, 0), 3);
        ASSERT_EQ(pwrite(fd, "xyz", 3, size - 3), 3);
        close(fd);
    }
    // The value of an extended attribute, or "<none>".
    std::string attribute(const std::string& path, const char* name) const {
        char value[512];
        ssize_t length = lgetxattr(at(path).c_str(), name, value, sizeof value);
        return length < 0 ? std::string("<none>") : std::string(value, size_t(length));
    }
    // Whether this folder's file system keeps user attributes at all.
    bool userAttributesWork() {
        makeFile("probe");
        bool works = setxattr(at("probe").c_str(), "user.probe", "1", 1, 0) == 0;
        fs::remove(at("probe"));
        return works;
    }
};

constexpr off_t SPARSE_SIZE = 32 << 20;

TEST_F(CopyProperties, HolesStayHoles) {
    makeSparse("c/disk.img", SPARSE_SIZE);
    makeSparse("c/tree/inner.img", SPARSE_SIZE);
    // Holes that the source keeps, or the test says nothing.
    ASSERT_LT(statusOf("c/disk.img").st_blocks * 512, SPARSE_SIZE / 4);
    ASSERT_EQ(DosCopy("disk.img", "D:\\DISK.IMG", DCPY_EXISTING, 0), NO_ERROR);
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    for (const char* copy : {"d/disk.img", "d/tree/inner.img"}) {
        SCOPED_TRACE(copy);
        struct stat status = statusOf(copy);
        EXPECT_EQ(status.st_size, SPARSE_SIZE);
        EXPECT_LT(status.st_blocks * 512, SPARSE_SIZE / 4) << "allocated: " << status.st_blocks * 512;
        std::string data = readFile(copy);
        ASSERT_EQ(data.size(), size_t(SPARSE_SIZE));
        EXPECT_EQ(data.substr(0, 3), "abc");
        EXPECT_EQ(data.substr(data.size() - 3), "xyz");
        EXPECT_EQ(data.find_first_not_of('\0', 3), data.size() - 3);
    }
}

TEST_F(CopyProperties, ExtendedAttributesOfFilesFoldersAndLinksComeAlong) {
    if (!userAttributesWork()) GTEST_SKIP() << "the file system keeps no user attributes";
    makeFile("c/tree/file.txt", "data");
    makeFile("c/single.txt", "one");
    ASSERT_EQ(symlink("file.txt", at("c/tree/link").c_str()), 0);
    ASSERT_EQ(setxattr(at("c/tree/file.txt").c_str(), "user.origin", "scanner", 7, 0), 0);
    ASSERT_EQ(setxattr(at("c/tree").c_str(), "user.project", "korv", 4, 0), 0);
    ASSERT_EQ(setxattr(at("c/single.txt").c_str(), "user.mime_type", "text/plain", 10, 0), 0);
    // Links take trusted attributes only, and only from the administrator.
    bool linkAttribute = lsetxattr(at("c/tree/link").c_str(), "trusted.mark", "m", 1, 0) == 0;
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    ASSERT_EQ(DosCopy("single.txt", "D:\\SINGLE.TXT", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(attribute("d/tree/file.txt", "user.origin"), "scanner");
    EXPECT_EQ(attribute("d/tree", "user.project"), "korv");
    EXPECT_EQ(attribute("d/single.txt", "user.mime_type"), "text/plain");
    if (linkAttribute) {
        EXPECT_EQ(attribute("d/tree/link", "trusted.mark"), "m");
    }
    // Merged onto an existing folder, the folder's and the file's attributes come too.
    ASSERT_EQ(setxattr(at("c/tree/file.txt").c_str(), "user.origin", "camera", 6, 0), 0);
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(attribute("d/tree/file.txt", "user.origin"), "camera");
}

// An access list: the owner may read and write, user 4321 and the group may
// read, others nothing; in the kernel's own form.
std::vector<char> accessList() {
    return accessListOf({{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 4321}, {0x04, 4, 0xFFFFFFFF}, {0x10, 4, 0xFFFFFFFF},
                         {0x20, 0, 0xFFFFFFFF}});
}

TEST_F(CopyProperties, AccessListsComeAlongAndInheritedOnesDoNot) {
    makeFile("c/shared.txt", "s");
    makeFile("c/plain.txt", "p");
    ASSERT_EQ(chmod(at("c/plain.txt").c_str(), 0604), 0);
    std::vector<char> list = accessList();
    if (setxattr(at("c/shared.txt").c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
        GTEST_SKIP() << "the file system keeps no access lists: " << std::strerror(errno);
    }
    // The target folder hands its own list to what is made in it.
    std::vector<char> inherited = list;
    ASSERT_EQ(setxattr(at("d").c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0), 0);
    ASSERT_EQ(DosCopy("shared.txt", "D:\\SHARED.TXT", DCPY_EXISTING, 0), NO_ERROR);
    ASSERT_EQ(DosCopy("plain.txt", "D:\\PLAIN.TXT", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(attribute("d/shared.txt", "system.posix_acl_access"),
              attribute("c/shared.txt", "system.posix_acl_access"));
    EXPECT_EQ(statusOf("d/shared.txt").st_mode & 07777, statusOf("c/shared.txt").st_mode & 07777);
    EXPECT_EQ(attribute("d/plain.txt", "system.posix_acl_access"), "<none>");
    EXPECT_EQ(statusOf("d/plain.txt").st_mode & 07777, 0604u);
}

TEST_F(CopyProperties, HardLinksInsideOneCopyStayOneFile) {
    makeFile("c/tree/a.txt", "shared data");
    makeFile("c/tree/own.txt", "own");
    makeFile("outside.txt", "outside");
    ASSERT_EQ(link(at("c/tree/a.txt").c_str(), at("c/tree/b.txt").c_str()), 0);
    makeDir("c/tree/sub");
    ASSERT_EQ(link(at("c/tree/a.txt").c_str(), at("c/tree/sub/c.txt").c_str()), 0);
    // A link of a file outside the copied tree: its copy is a file of its own.
    ASSERT_EQ(link(at("outside.txt").c_str(), at("c/tree/out.txt").c_str()), 0);
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    struct stat a = statusOf("d/tree/a.txt"), b = statusOf("d/tree/b.txt"), c = statusOf("d/tree/sub/c.txt");
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_ino, c.st_ino);
    EXPECT_EQ(a.st_nlink, 3u);
    EXPECT_NE(a.st_ino, statusOf("c/tree/a.txt").st_ino);
    EXPECT_EQ(readFile("d/tree/sub/c.txt"), "shared data");
    EXPECT_EQ(statusOf("d/tree/out.txt").st_nlink, 1u);
    EXPECT_EQ(readFile("d/tree/out.txt"), "outside");
    // Merged again: the links stay one file, and nothing else is made.
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(statusOf("d/tree/b.txt").st_ino, statusOf("d/tree/sub/c.txt").st_ino);
    EXPECT_EQ(statusOf("d/tree/b.txt").st_nlink, 3u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(at("d/tree"))) names.push_back(entry.path().filename());
    EXPECT_EQ(names.size(), 5u);
}

}  // namespace
