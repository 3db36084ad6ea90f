// Injected faults: every file-system call can be made to fail, and a failed
// call changes nothing.
#include <functional>

#include "platform/host/hostfs.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

// The tests build a small tree on the host, arm a fault with tb::injectFault under an operation
// name, make a platform call, then compare its result and the tree. The number given with the
// fault picks which use of that operation fails: 1 hits the next one, 2 lets one through first. An
// operation named after a call fails the call itself, while "copy.write" fails inside a running
// DosCopy. A fault must be armed after any setup that uses the same operation, or the setup would
// use it up.
class HostFaults : public KorvanelTest {};

TEST_F(HostFaults, EveryCallReturnsItsInjectedErrorAndChangesNothing) {
    makeFile("c/file.txt", "data");
    makeDir("c/sub");
    // This search has to be opened before any fault is armed, because the DosFindNext and
    // DosFindClose cases need a live handle, and that handle is used again at the end.
    HDIR open = HDIR_CREATE;
    FILEFINDBUF record{};
    USHORT count = 1;
    ASSERT_EQ(DosFindFirst("*.*", &open, 0x37, &record, sizeof record, &count, 0), NO_ERROR);
    struct Case {
        const char* operation;
        std::function<USHORT()> call;
    };
    const Case cases[] = {
        {"DosFindFirst", [&] {
             // A handle of its own keeps this failing search from touching the one held in open.
             HDIR handle = HDIR_CREATE;
             return DosFindFirst("*.*", &handle, 0x37, &record, sizeof record, &count, 0);
         }},
        {"DosFindNext", [&] { return DosFindNext(open, &record, sizeof record, &count); }},
        {"DosFindClose", [&] { return DosFindClose(open); }},
        {"DosChDir", [] { return DosChDir("SUB", 0); }},
        {"DosMkDir", [] { return DosMkDir("NEW", 0); }},
        {"DosRmDir", [] { return DosRmDir("SUB", 0); }},
        {"DosDelete", [] { return DosDelete("file.txt", 0); }},
        {"DosCopy", [] { return DosCopy("file.txt", "copy.txt", DCPY_EXISTING, 0); }},
        {"DosMove", [] { return DosMove("file.txt", "moved.txt", 0); }},
        {"DosQCurDisk", [] {
             USHORT drive;
             ULONG map;
             return DosQCurDisk(&drive, &map);
         }},
        {"DosSelectDisk", [] { return DosSelectDisk(3); }},
        {"DosQCurDir", [] {
             char buffer[80];
             USHORT length = sizeof buffer;
             return DosQCurDir(0, buffer, &length);
         }},
        {"DosQPathInfo", [] {
             FILESTATUS status;
             return DosQPathInfo("file.txt", FIL_STANDARD, reinterpret_cast<BYTE*>(&status),
                                 sizeof status, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        tb::injectFault(c.operation, 1, ERROR_SHARING_VIOLATION);
        EXPECT_EQ(c.call(), ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(currentDirectory(), "");
    EXPECT_EQ(readFile("c/file.txt"), "data");
    EXPECT_FALSE(exists("c/new"));
    EXPECT_FALSE(exists("c/copy.txt"));
    EXPECT_FALSE(exists("c/moved.txt"));
    EXPECT_TRUE(exists("c/sub"));
    // The search whose calls failed is still open and goes on.
    EXPECT_EQ(DosFindNext(open, &record, sizeof record, &count), NO_ERROR);
    EXPECT_EQ(DosFindClose(open), NO_ERROR);
}

TEST_F(HostFaults, ACopyFailingAtItsFirstWriteLeavesNothing) {
    makeFile("c/file.txt", "data");
    tb::injectFault("copy.write", 1, ERROR_WRITE_PROTECT);
    EXPECT_EQ(DosCopy("file.txt", "copy.txt", DCPY_EXISTING, 0), ERROR_WRITE_PROTECT);
    EXPECT_EQ(searchNames("*.*"), (std::vector<std::string>{"FILE.TXT"}));
}

TEST_F(HostFaults, ATreeCopyGoesOnPastAFailedFileAndLeavesNoHalfFile) {
    makeFile("c/tree/a.txt", "a");
    makeFile("c/tree/b.txt", "b");
    makeFile("c/tree/c.txt", "c");
    makeDir("c/copy");
    // The second file's first write fails.
    tb::injectFault("copy.write", 2, ERROR_DISK_FULL);
    EXPECT_EQ(DosCopy("TREE", "COPY\\TREE", DCPY_EXISTING, 0), ERROR_DISK_FULL);
    ASSERT_EQ(DosChDir("COPY\\TREE", 0), NO_ERROR);
    auto names = searchNames("*.*");
    ASSERT_EQ(names.size(), 4u);  // ., .. and the two files copied whole
    // The loop starts at 2 to pass over "." and "..", which a search below the drive's root lists
    // first.
    for (size_t i = 2; i < names.size(); ++i) {
        FILESTATUS status{};
        ASSERT_EQ(DosQPathInfo(names[i].c_str(), FIL_STANDARD, reinterpret_cast<BYTE*>(&status),
                               sizeof status, 0), NO_ERROR);
        // Each source file holds one byte, so a size of 0 would give away a file that was created
        // but never written.
        EXPECT_EQ(status.cbFile, 1u);
    }
}

}  // namespace
