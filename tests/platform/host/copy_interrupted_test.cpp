// A copy cut short: never a file under its real name that is not whole, the
// temporary entry removed by the terminating-signal handler, and temporaries
// of runs that ended harder removed when their folder is next copied into.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

// A process that holds an exclusive lock on a file, as a live copy holds one
// on its temporary, whatever process number the file's name holds, until it
// is let go. Runs the copies in between; no waiting on time.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            // Only the parent's end of release may be open, so that the child
            // sees its end when the parent lets go.
            close(release[1]);
            close(ready[0]);
            int fd = open(path.c_str(), O_RDWR);
            char done = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            if (write(ready[1], &done, 1) != 1) _exit(1);
            if (read(release[0], &done, 1) < 0) _exit(1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        char done = 'n';
        locked_ = read(ready[0], &done, 1) == 1 && done == 'y';
        close(ready[0]);
        release_ = release[1];
    }
    ~LockHolder() {
        if (release_ >= 0) close(release_);
        if (child_ > 0) waitpid(child_, nullptr, 0);
    }
    bool locked() const { return locked_; }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

// What a copy into a folder sweeps away: only a plain file of the exact
// name form, of the user's own, with one name, that no one holds locked. The
// process number in the name tells nothing (another PID namespace's or
// machine's copy may be writing it), and nothing else is ever removed.
TEST_F(CopyInterrupted, OnlyTemporariesNoOneHoldsAreRemovedWhenTheFolderIsCopiedInto) {
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    makeFile("c/a.txt", "a");
    makeFile("c/tree/b.txt", "b");
    struct Case {
        std::string what;
        std::string name;  // below d/
        bool removed;
    };
    std::vector<Case> cases = {
        {"left behind", temporaryOf(gone, 1), true},
        {"left behind inside a merged folder", "tree/" + temporaryOf(gone, 2), true},
        {"held by a live copy of a process not known here", temporaryOf(gone, 3), false},
        {"held by a live copy of a process known here", temporaryOf(long(getppid()), 4), false},
        {"not of the form", ".korvanel-copy-" + std::to_string(gone) + "-x", false},
        {"of the form with more after it", temporaryOf(gone, 5) + ".txt", false},
        {"a folder", temporaryOf(gone, 6), false},
        {"a link", temporaryOf(gone, 7), false},
        {"a pipe", temporaryOf(gone, 8), false},
        {"a file with a second name", temporaryOf(gone, 9), false},
    };
    if (geteuid() == 0) cases.push_back({"another user's", temporaryOf(gone, 10), false});
    makeDir("d/tree");
    for (const Case& c : cases) {
        std::string path = root() + "/d/" + c.name;
        if (c.what == "a folder") {
            makeDir("d/" + c.name);
        } else if (c.what == "a link") {
            makeFile("d/linked.txt", "linked");
            ASSERT_EQ(symlink("linked.txt", path.c_str()), 0);
        } else if (c.what == "a pipe") {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else {
            makeFile("d/" + c.name, "half");
        }
        if (c.what == "a file with a second name") {
            ASSERT_EQ(::link(path.c_str(), (root() + "/d/second").c_str()), 0);
        }
        if (c.what == "another user's") {
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
    }
    LockHolder knownHere(root() + "/d/" + temporaryOf(long(getppid()), 4));
    LockHolder notKnownHere(root() + "/d/" + temporaryOf(gone, 3));
    ASSERT_TRUE(knownHere.locked() && notKnownHere.locked());

    ASSERT_EQ(DosCopy("a.txt", "D:\\A.TXT", DCPY_EXISTING, 0), NO_ERROR);
    ASSERT_EQ(DosCopy("TREE", "D:\\TREE", DCPY_EXISTING, 0), NO_ERROR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct stat status;
        EXPECT_EQ(lstat((root() + "/d/" + c.name).c_str(), &status) != 0, c.removed);
    }
    EXPECT_EQ(readFile("d/a.txt"), "a");
    EXPECT_EQ(readFile("d/tree/b.txt"), "b");
}

// While a copy writes the temporary of a file it replaces, the temporary is
// locked, so that no other copy's sweep (in this PID namespace or another,
// on this machine or another) can take it for one left behind.
TEST_F(CopyInterrupted, ATemporaryIsLockedWhileItIsWritten) {
    makeFile("c/new.txt", "new");
    makeFile("d/new.txt", "old");
    int seen = 0;
    tb::onCall([&](const char* operation) {
        if (std::string(operation) != "copy.attributes") return;
        for (const std::string& name : hostNames("d")) {
            if (name.rfind(".korvanel-copy-", 0) != 0) continue;
            ++seen;
            int fd = open((root() + "/d/" + name).c_str(), O_RDONLY);
            EXPECT_GE(fd, 0);
            EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << name << " is not locked";
            close(fd);
        }
    });
    EXPECT_EQ(DosCopy("new.txt", "D:\\NEW.TXT", DCPY_EXISTING, 0), NO_ERROR);
    tb::onCall(nullptr);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(readFile("d/new.txt"), "new");
    EXPECT_EQ(hostNames("d"), (std::vector<std::string>{"new.txt"}));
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
