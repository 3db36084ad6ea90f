// A copy cut short: never a file under its real name that is not whole, the
// temporary entry removed by the terminating-signal handler, and temporaries
// of runs that ended harder removed when their folder is next copied into.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/hostfs.h"
#include "tests/platform/host/copy_support.h"

namespace {

namespace fs = std::filesystem;

class CopyInterrupted : public TwoDriveTest {
protected:
    static std::string temporaryOf(long process, unsigned number) {
        return ".korvanel-copy-" + std::to_string(process) + "-" + std::to_string(number);
    }
};

// Runs copy in a child whose files may not grow beyond one mebibyte, so that
// the copy is cut short by SIGXFSZ in the middle of its big file; with
// handled, the signal's handler removes the copy in progress and ends the
// child as the terminal backend's handler ends the program. The child's status.
int copyCutShort(USHORT (*copy)(), bool handled) {
    pid_t child = fork();
    if (child == 0) {
        if (handled) {
            struct sigaction action {};
            action.sa_handler = [](int) {
                removeCopyInProgress();
                _exit(70);
            };
            sigaction(SIGXFSZ, &action, nullptr);
        } else {
            signal(SIGXFSZ, SIG_DFL);
        }
        rlimit limit{1024 * 1024, 1024 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(copy());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(CopyInterrupted, ACopyEndedHardIntoAFolderItMadeLeavesNoTruncatedFile) {
    makeFile("c/tree/big.bin", bigData());
    makeFile("c/tree/small.txt", "small");
    int status = copyCutShort([] { return DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0); }, false);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    // The big file is not there under its name: only whole files are.
    for (const std::string& name : hostNames("d/tree")) {
        EXPECT_NE(name, "big.bin");
        if (name == "small.txt") {
            EXPECT_EQ(readFile("d/tree/small.txt"), "small");
        }
    }
    // Its process is gone: the next copy into the folder takes its temporary away.
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    EXPECT_EQ(hostNames("d/tree"), (std::vector<std::string>{"big.bin", "small.txt"}));
    EXPECT_TRUE(readFile("d/tree/big.bin") == bigData());
}

TEST_F(CopyInterrupted, TheSignalHandlerRemovesTheTemporaryBeingWritten) {
#ifdef __SANITIZE_THREAD__
    // Seen in a child forked after other tests have run threads: the copy
    // then ends with the write's own error (112) before the handler runs.
    GTEST_SKIP() << "ThreadSanitizer delivers an asynchronous signal such as SIGXFSZ later, "
                    "from its own code, so the copy can see its write fail and end before the "
                    "handler runs";
#endif
    makeFile("c/big.bin", bigData());
    makeFile("c/tree/big.bin", bigData());
    makeFile("d/old/big.bin", "old target");
    struct Case {
        const char* what;
        USHORT (*copy)();
        const char* folder;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a file beside nothing", [] { return DosCopy("big.bin", "D:\\BIG.BIN", DCPY_EXISTING, 0); }, "d",
         {"old"}},
        {"a file over an old one", [] { return DosCopy("big.bin", "D:\\OLD\\BIG.BIN", DCPY_EXISTING, 0); },
         "d/old", {"big.bin"}},
        {"a tree into a folder it made", [] { return DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0); }, "d/tree",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = copyCutShort(c.copy, true);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 70) << status;
        EXPECT_EQ(hostNames(c.folder), c.expected);
    }
    EXPECT_EQ(readFile("d/old/big.bin"), "old target");
}

TEST_F(CopyInterrupted, StaleTemporariesOfGoneProcessesAreRemovedWhenTheFolderIsCopiedInto) {
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    long living = long(getppid());
    makeFile("c/a.txt", "a");
    makeFile("c/tree/b.txt", "b");
    makeFile("d/" + temporaryOf(gone, 1), "half");
    makeFile("d/" + temporaryOf(living, 2), "still being written");
    makeFile("d/.korvanel-copy-" + std::to_string(gone) + "-x", "not of the form");
    makeDir("d/" + temporaryOf(gone, 3));  // never made by a copy: kept
    makeFile("d/tree/" + temporaryOf(gone, 4), "half");
    ASSERT_EQ(DosCopy("a.txt", "D:\\A.TXT", DCPY_EXISTING, 0), NO_ERROR);
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    std::vector<std::string> expected = {".korvanel-copy-" + std::to_string(gone) + "-x",
                                         temporaryOf(gone, 3), temporaryOf(living, 2), "a.txt", "tree"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hostNames("d"), expected);
    EXPECT_EQ(hostNames("d/tree"), (std::vector<std::string>{"b.txt"}));
}

// A failure after the data is written (giving the attributes) leaves neither
// a new file nor a temporary, and an old target as it was.
TEST_F(CopyInterrupted, AFailureAfterTheDataLeavesNoFileAndTheOldTarget) {
    makeFile("c/new.txt", "new");
    makeFile("c/tree/inner.txt", "inner");
    makeFile("d/old/new.txt", "old target");
    struct Case {
        const char* what;
        const char* source;
        const char* target;
        const char* folder;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a new file", "new.txt", "D:\\NEW.TXT", "d", {"old"}},
        {"a file over an old one", "new.txt", "D:\\OLD\\NEW.TXT", "d/old", {"new.txt"}},
        {"a file in a folder the copy makes", "TREE", "D:\\TREE", "d/tree", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tb::install();
        tb::injectFault("copy.attributes", 1, ERROR_DISK_FULL);
        EXPECT_EQ(DosCopy(c.source, c.target, DCPY_EXISTING, 0), ERROR_DISK_FULL);
        EXPECT_EQ(hostNames(c.folder), c.expected);
    }
    EXPECT_EQ(readFile("d/old/new.txt"), "old target");
}

}  // namespace
