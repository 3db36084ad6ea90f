// A source cut shorter while it is copied: the copy holds what was read of
// it, and never grows past that with zeros or holes to the size the source
// had when the copy began.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/host/hostfs.h"
#include "platform/test/test_backend.h"
#include "tests/platform/host/copy_support.h"

namespace {

constexpr off_t MIB = 1 << 20;
constexpr off_t SPARSE_SIZE = off_t(16) << 30;

class ShrinkingSource : public TwoDriveTest {
protected:
    std::string at(const std::string& path) const { return root() + "/" + path; }
    // bigData() at the start, a few bytes in the middle and at the end, holes between.
    void makeSparse(const std::string& path) {
        makeFile(path, bigData());
        int fd = open(at(path).c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "middle", 6, SPARSE_SIZE / 2), 6);
        ASSERT_EQ(pwrite(fd, "end", 3, SPARSE_SIZE - 3), 3);
        close(fd);
    }
    // At the source's second chunk of data (or its second extent), the source
    // is cut to cut bytes, as another program might do meanwhile.
    void cutDuringTheCopy(const std::string& source, off_t cut) {
        std::string path = at(source);
        tb::onCall([path, cut](const char* operation) {
            if (std::string_view(operation) == "copy.write" && tb::callCount("copy.write") == 2) {
                ASSERT_EQ(truncate(path.c_str(), cut), 0);
            }
        });
    }
};

TEST_F(ShrinkingSource, TheCopyEndsWhereTheDataReadEnds) {
    struct Case {
        const char* what;
        bool sparse;
        off_t cut;
        off_t shortest, longest;  // what may have been read before the cut was seen
    };
    const off_t data = off_t(bigData().size());
    const Case cases[] = {
        {"a sparse file cut inside its first data", true, MIB + MIB / 2, MIB + MIB / 2, data},
        {"a sparse file of 16 GiB cut to 100 MiB, in a hole", true, 100 * MIB, 100 * MIB, 100 * MIB},
        {"a plain file cut inside its data", false, MIB + MIB / 2, MIB + MIB / 2, data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tb::install();
        unlink(at("c/source.img").c_str());
        unlink(at("d/source.img").c_str());
        if (c.sparse) {
            makeSparse("c/source.img");
            // Holes that the source keeps, or the case says nothing.
            if (statusOf("c/source.img").st_blocks * 512 > 64 * MIB) GTEST_SKIP() << "no holes here";
        } else {
            makeFile("c/source.img", bigData());
        }
        cutDuringTheCopy("c/source.img", c.cut);
        ASSERT_EQ(DosCopy("source.img", "D:\\SOURCE.IMG", DCPY_EXISTING, 0), NO_ERROR);
        tb::onCall(nullptr);
        if (tb::callCount("copy.write") < 2) GTEST_SKIP() << "the extents were shared: nothing was read";
        struct stat copy = statusOf("d/source.img");
        EXPECT_GE(copy.st_size, c.shortest);
        EXPECT_LE(copy.st_size, c.longest);
        if (copy.st_size > c.longest) continue;  // padded: too big to be read here
        // What is there is the source's data as it was read, then zeros of the hole.
        std::string held = readFile("d/source.img");
        ASSERT_EQ(off_t(held.size()), copy.st_size);
        size_t dataPart = std::min(held.size(), bigData().size());
        EXPECT_TRUE(held.compare(0, dataPart, bigData(), 0, dataPart) == 0);
        EXPECT_EQ(held.find_first_not_of('\0', dataPart), std::string::npos);
    }
}

}  // namespace
