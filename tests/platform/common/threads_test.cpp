// A thread started the program's way that keeps a descriptor table of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/common/threads.h"

namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Whether this kernel (and whatever filters its calls here) lets a thread
// take a descriptor table of its own: asked of a thread that ends at once.
bool threadsMayOwnTables() {
    bool allowed = false;
    std::thread probe([&allowed] { allowed = unshare(CLONE_FILES) == 0 && close_range(~0U, ~0U, 0) == 0; });
    probe.join();
    return allowed;
}

// The descriptors a thread sees after keeping only the read end of a pipe:
// the standard streams, that end, and nothing the program's thread holds.
TEST(ThreadDescriptors, AThreadKeepsOnlyWhatItNamesAndTheProgramKeepsAll) {
    if (!threadsMayOwnTables()) GTEST_SKIP() << "threads may not have descriptor tables of their own here";
    char folder[] = "/tmp/korvanel-threads-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/held";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);

    bool keptEnd = false, droppedEnd = true, droppedFile = true, keptStreams = false;
    std::thread thread = startThread("korvanel-test", [&] {
        keepOnlyDescriptors({pipeEnds[0], -1});
        keptEnd = isOpen(pipeEnds[0]);
        droppedEnd = !isOpen(pipeEnds[1]);
        droppedFile = !isOpen(file);
        keptStreams = isOpen(0) && isOpen(1) && isOpen(2);
    });
    thread.join();

    EXPECT_TRUE(keptEnd);
    EXPECT_TRUE(keptStreams);
    EXPECT_TRUE(droppedEnd);
    EXPECT_TRUE(droppedFile);
    // The program's own table is whole either way.
    EXPECT_TRUE(isOpen(pipeEnds[0]));
    EXPECT_TRUE(isOpen(pipeEnds[1]));
    EXPECT_TRUE(isOpen(file));
    // The write end the thread let go of still reaches the reader.
    ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
    char byte = 0;
    EXPECT_EQ(read(pipeEnds[0], &byte, 1), 1);

    close(file);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    unlink(path.c_str());
    rmdir(folder);
}

}  // namespace
