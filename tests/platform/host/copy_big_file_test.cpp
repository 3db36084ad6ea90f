// The copy of a file of many mebibytes: whole and in place piece by piece,
// its holes kept, its data sent to the disk and let go of from memory as the
// copy goes, and a write the disk refuses meanwhile failing the copy with
// nothing half written left behind.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/hostfs.h"
#include "platform/test/test_backend.h"
#include "tests/platform/host/copy_support.h"

namespace {

constexpr off_t MIB = off_t(1) << 20;

// Data in which every mebibyte differs from every other, so that a piece
// written to the wrong place shows.
std::string distinctData(off_t size) {
    std::string data(size_t(size), '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + (i >> 20) % 23 + i % 3);
    return data;
}

// Pages of the file's range from..from+length that are held in memory.
size_t residentPages(const std::string& path, off_t from, off_t length) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return size_t(-1);
    void* map = mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, fd, from);
    close(fd);
    if (map == MAP_FAILED) return size_t(-1);
    size_t pages = size_t(length) / size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> held(pages);
    size_t count = size_t(-1);
    if (mincore(map, size_t(length), held.data()) == 0) {
        count = 0;
        for (unsigned char page : held) count += page & 1;
    }
    munmap(map, size_t(length));
    return count;
}

// Whether the folder's file system keeps files in memory only (their pages
// are the files and are never let go of).
bool inMemoryOnly(const std::string& folder) {
    struct statfs status;
    return statfs(folder.c_str(), &status) == 0 &&
           (status.f_type == TMPFS_MAGIC || status.f_type == RAMFS_MAGIC);
}

class BigFileCopy : public TwoDriveTest {
protected:
    // A file of 56 MiB, or one with a hole of 4 MiB before its 56 MiB of data
    // and one of 4 MiB after them.
    std::string makeSource(const std::string& path, bool sparse) {
        std::string data = distinctData(56 * MIB);
        if (!sparse) {
            makeFile(path, data);
            return data;
        }
        makeFile(path, "");
        int fd = open((root() + "/" + path).c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(pwrite(fd, data.data(), data.size(), 4 * MIB), ssize_t(data.size()));
        EXPECT_EQ(ftruncate(fd, 64 * MIB), 0);
        close(fd);
        return std::string(size_t(4 * MIB), '\0') + data + std::string(size_t(4 * MIB), '\0');
    }
};

TEST_F(BigFileCopy, IsWholeWithItsHolesAndItsFirstPartIsNoLongerHeldInMemory) {
    struct Case {
        const char* what;
        bool sparse;
        bool replacing;  // written under a temporary name, else without a name
        off_t dataAt;    // where the copy's data begins
    };
    const Case cases[] = {
        {"a new file", false, false, 0},
        {"a file over an old one", false, true, 0},
        {"a file with holes", true, false, 4 * MIB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string data = makeSource("c/big.bin", c.sparse);
        if (c.replacing) makeFile("d/big.bin", "old target");
        ASSERT_EQ(DosCopy("big.bin", "D:\\BIG.BIN", DCPY_EXISTING, 0), NO_ERROR);
        std::string copy = root() + "/d/big.bin";
        // Looked at before anything reads the copy back in.
        if (!inMemoryOnly(root() + "/d")) {
            EXPECT_EQ(residentPages(copy, c.dataAt, 16 * MIB), 0u);
        }
        EXPECT_EQ(readFile("d/big.bin"), data);
        if (c.sparse) {
            struct stat status = statusOf("d/big.bin");
            EXPECT_EQ(status.st_size, 64 * MIB);
            EXPECT_LE(status.st_blocks * 512, 60 * MIB) << "the holes were filled";
        }
        EXPECT_EQ(hostNames("d"), (std::vector<std::string>{"big.bin"}));
        std::remove(copy.c_str());
    }
}

// A big file copied to a new name, over an old file, and with holes.
struct TargetCase {
    const char* what;
    bool sparse;
    bool replacing;
};
const TargetCase TARGET_CASES[] = {
    {"a new file", false, false},
    {"a file over an old one", false, true},
    {"a file with holes", true, false},
};

// Between file systems the kernel cannot copy, and the data goes by reads and
// writes through the program's memory, piece by piece.
TEST_F(BigFileCopy, IsWholeWhenTheKernelCannotCopyIt) {
    for (const TargetCase& c : TARGET_CASES) {
        SCOPED_TRACE(c.what);
        tb::install();
        std::string data = makeSource("c/big.bin", c.sparse);
        if (c.replacing) makeFile("d/big.bin", "old target");
        tb::injectFault("copy.kernel", 1, ERROR_NOT_SAME_DEVICE);
        ASSERT_EQ(DosCopy("big.bin", "D:\\BIG.BIN", DCPY_EXISTING, 0), NO_ERROR);
        // A piece at a time (128 KiB), not the kernel's growing requests.
        EXPECT_GE(tb::callCount("copy.write"), 56u * 8);
        EXPECT_EQ(readFile("d/big.bin"), data);
        if (c.sparse) {
            EXPECT_LE(statusOf("d/big.bin").st_blocks * 512, 60 * MIB) << "the holes were filled";
        }
        EXPECT_EQ(hostNames("d"), (std::vector<std::string>{"big.bin"}));
        std::remove((root() + "/d/big.bin").c_str());
    }
}

TEST_F(BigFileCopy, AWriteTheDiskRefusesFailsTheCopyAndLeavesNoHalfFile) {
    for (const TargetCase& c : TARGET_CASES) {
        SCOPED_TRACE(c.what);
        tb::install();
        makeSource("c/big.bin", c.sparse);
        if (c.replacing) makeFile("d/big.bin", "old target");
        tb::injectFault("copy.writeback", 1, ERROR_GEN_FAILURE);
        EXPECT_EQ(DosCopy("big.bin", "D:\\BIG.BIN", DCPY_EXISTING, 0), ERROR_GEN_FAILURE);
        if (c.replacing) {
            EXPECT_EQ(readFile("d/big.bin"), "old target");
            EXPECT_EQ(hostNames("d"), (std::vector<std::string>{"big.bin"}));
            std::remove((root() + "/d/big.bin").c_str());
        } else {
            EXPECT_EQ(hostNames("d"), (std::vector<std::string>{}));
        }
    }
}

}  // namespace
