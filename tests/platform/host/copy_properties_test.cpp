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
    // A file of size bytes that holds data only in its first few bytes
    // ("abc", unless atStart is false), in its last few ("xyz", unless atEnd
    // is false), and is a hole everywhere else.
    void makeSparse(const std::string& path, off_t size, bool atStart = true, bool atEnd = true) {
        makeFile(path);
        int fd = open(at(path).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        if (atStart) {
            ASSERT_EQ(pwrite(fd, "abc", 3, 0), 3);
        }
        if (atEnd) {
            ASSERT_EQ(pwrite(fd, "xyz", 3, size - 3), 3);
        }
        ASSERT_EQ(ftruncate(fd, size), 0);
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
    // The hole at the start, in the middle, and at the end of the file: a
    // copy that left out the last hole would come out short.
    struct Case {
        const char* source;  // below c/
        const char* copyAs;  // the copy's old-form name on D:
        bool dataAtStart;
        bool dataAtEnd;
    };
    const Case cases[] = {
        {"start.img", "START.IMG", false, true},
        {"disk.img", "DISK.IMG", true, true},
        {"end.img", "END.IMG", true, false},
    };
    for (const Case& c : cases) makeSparse(std::string("c/") + c.source, SPARSE_SIZE, c.dataAtStart, c.dataAtEnd);
    makeSparse("c/tree/inner.img", SPARSE_SIZE);
    // Holes that the source keeps, or the test says nothing.
    ASSERT_LT(statusOf("c/disk.img").st_blocks * 512, SPARSE_SIZE / 4);
    for (const Case& c : cases)
        ASSERT_EQ(DosCopy(c.source, (std::string("D:\\") + c.copyAs).c_str(), DCPY_EXISTING, 0), NO_ERROR);
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    struct Copy {
        std::string path;
        bool dataAtStart;
        bool dataAtEnd;
    };
    std::vector<Copy> copies{{"d/tree/inner.img", true, true}};
    for (const Case& c : cases) copies.push_back({std::string("d/") + c.source, c.dataAtStart, c.dataAtEnd});
    for (const Copy& copy : copies) {
        SCOPED_TRACE(copy.path);
        struct stat status = statusOf(copy.path);
        EXPECT_EQ(status.st_size, SPARSE_SIZE);
        EXPECT_LT(status.st_blocks * 512, SPARSE_SIZE / 4) << "allocated: " << status.st_blocks * 512;
        std::string data = readFile(copy.path);
        ASSERT_EQ(data.size(), size_t(SPARSE_SIZE));
        std::string expected(size_t(SPARSE_SIZE), '\0');
        if (copy.dataAtStart) expected.replace(0, 3, "abc");
        if (copy.dataAtEnd) expected.replace(expected.size() - 3, 3, "xyz");
        EXPECT_TRUE(data == expected) << "the data or the holes differ";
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
    // Files of two and of three links inside the copied tree.
    struct Linked {
        std::vector<std::string> names;  // below tree/, the first made as a file
        const char* data;
    };
    const Linked groups[] = {
        {{"a.txt", "b.txt", "sub/c.txt"}, "shared data"},
        {{"two.txt", "sub/pair.txt"}, "two of them"},
    };
    makeFile("c/tree/own.txt", "own");
    makeDir("c/tree/sub");
    for (const Linked& group : groups) {
        makeFile("c/tree/" + group.names[0], group.data);
        for (size_t i = 1; i < group.names.size(); ++i)
            ASSERT_EQ(link(at("c/tree/" + group.names[0]).c_str(), at("c/tree/" + group.names[i]).c_str()), 0);
    }
    // A link of a file outside the copied tree: its copy is a file of its own.
    makeFile("outside.txt", "outside");
    ASSERT_EQ(link(at("outside.txt").c_str(), at("c/tree/out.txt").c_str()), 0);
    auto expectOneFileEach = [&] {
        for (const Linked& group : groups) {
            SCOPED_TRACE(group.names[0]);
            struct stat first = statusOf("d/tree/" + group.names[0]);
            EXPECT_EQ(first.st_nlink, group.names.size());
            EXPECT_NE(first.st_ino, statusOf("c/tree/" + group.names[0]).st_ino);
            for (const std::string& name : group.names) {
                EXPECT_EQ(statusOf("d/tree/" + name).st_ino, first.st_ino) << name;
                EXPECT_EQ(readFile("d/tree/" + name), group.data) << name;
            }
        }
        EXPECT_EQ(statusOf("d/tree/out.txt").st_nlink, 1u);
        EXPECT_EQ(readFile("d/tree/out.txt"), "outside");
    };
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    expectOneFileEach();
    // Merged again: the links stay one file, and nothing else is made.
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    expectOneFileEach();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(at("d/tree"))) names.push_back(entry.path().filename());
    EXPECT_EQ(names.size(), 6u);  // a, b, two, own, out and sub
}

}  // namespace
