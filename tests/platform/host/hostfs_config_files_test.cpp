// The configuration file's host calls: only regular files are read, never
// waited on, never past the read limit; the user's copy is made safely.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "platform/config_files.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs call on a thread of its own. A call that blocks past the deadline
// fails the test and ends the test program, since nothing could unblock it.
USHORT withinFiveSeconds(const std::function<USHORT()>& call) {
    // The launch policy starts a thread at once; without it the call could be put off until get(),
    // and wait_for would then report deferred instead of ready.
    auto result = std::async(std::launch::async, call);
    if (result.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "the call blocked";
        // _Exit runs no destructors and flushes no streams. That is why the failure message is
        // flushed by hand first, and why the program can end at all: the destructor of a future
        // from std::async waits for its thread, so a plain return would hang on the blocked call.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return result.get();
}

class ConfigFilesTest : public KorvanelTest {
protected:
    std::string path(const std::string& name) const { return root() + "/" + name; }

    // Every line as CfgReadLine gives it with a buffer of this size.
    std::vector<std::string> readLines(const std::string& file, USHORT size) {
        std::vector<std::string> lines;
        HCONFIG handle = 0;
        EXPECT_EQ(CfgOpen(file.c_str(), &handle), NO_ERROR);
        std::vector<char> line(size);
        for (;;) {
            // Only a count of 0 ends the loop, so the count starts at another value: a call that
            // sets nothing must not pass for the end of the file. An empty line does not end it
            // either, since its line end is counted: "\n" gives 1.
            USHORT count = 99;
            EXPECT_EQ(CfgReadLine(handle, line.data(), size, &count), NO_ERROR);
            if (count == 0) break;
            // The terminator needs a place of its own, so a buffer of 128 carries at most 127
            // characters of the line.
            EXPECT_EQ(line[count], '\0');
            lines.emplace_back(line.data(), count);
        }
        EXPECT_EQ(CfgClose(handle), NO_ERROR);
        return lines;
    }

    // The mask drops the file type and keeps the permission, set-id and sticky bits. stat follows
    // links, and if it fails the zeroed status gives mode 0, which matches none of the modes
    // expected below.
    static mode_t modeOf(const std::string& file) {
        struct stat status{};
        stat(file.c_str(), &status);
        return status.st_mode & 07777;
    }
};

TEST_F(ConfigFilesTest, OnlyARegularFileOpensAndNothingElseIsWaitedOn) {
    makeFile("file.ini", "af01: x\n");
    makeDir("folder");
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(path("file.ini").c_str(), path("link.ini").c_str()), 0);
    struct Case {
        std::string file;
        USHORT expected;
    };
    // A missing file and a missing folder above it give the same error, file not found. Path not
    // found is kept for a path that goes through something that is no folder, as
    // file.ini/korvanel.ini does.
    const Case cases[] = {
        {path("file.ini"), NO_ERROR},
        {path("link.ini"), NO_ERROR},  // a link to a regular file is that file
        {path("missing.ini"), ERROR_FILE_NOT_FOUND},
        {path("missing/korvanel.ini"), ERROR_FILE_NOT_FOUND},
        {path("file.ini/korvanel.ini"), ERROR_PATH_NOT_FOUND},
        {path("folder"), ERROR_ACCESS_DENIED},
        {path("fifo"), ERROR_ACCESS_DENIED},  // no writer: a blocking open would wait for ever
        {"/dev/zero", ERROR_ACCESS_DENIED},   // a blocking read would never end
        {"/dev/null", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        HCONFIG handle = 0;
        // The call writes to handle through a reference from another thread. That holds because
        // withinFiveSeconds returns only when the call has ended, and otherwise ends the program.
        USHORT result = withinFiveSeconds([&] { return CfgOpen(c.file.c_str(), &handle); });
        EXPECT_EQ(result, c.expected) << c.file;
        if (result == NO_ERROR) {
            EXPECT_EQ(CfgClose(handle), NO_ERROR);
        }
    }
}

TEST_F(ConfigFilesTest, AFileThatMayNotBeReadIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root may read any file";
    makeFile("secret.ini", "af01: x\n");
    // Write permission alone: the file is there and regular, so only the missing right to read can
    // refuse it.
    ASSERT_EQ(chmod(path("secret.ini").c_str(), 0200), 0);
    HCONFIG handle = 0;
    EXPECT_EQ(CfgOpen(path("secret.ini").c_str(), &handle), ERROR_ACCESS_DENIED);
}

TEST_F(ConfigFilesTest, LinesComeAsFgetsGivesThemInPiecesThatFitTheBuffer) {
    std::string longLine(300, 'a');
    makeFile("k.ini", "first\r\n" + longLine + "\n\nlast without end");
    // A piece ends at a line end or when 127 characters are in the buffer. The 300 letters
    // therefore come as 127 + 127 + 46, and the last piece still has room for its line end. "\r\n"
    // is passed on unchanged, and the last line comes without an invented line end.
    std::vector<std::string> expected = {"first\r\n", std::string(127, 'a'),
                                         std::string(127, 'a'), std::string(46, 'a') + "\n", "\n",
                                         "last without end"};
    EXPECT_EQ(readLines(path("k.ini"), 128), expected);
}

TEST_F(ConfigFilesTest, AFileIsReadToItsEndAndOneLargerThanTheLimitIsRefused) {
    // 64-byte lines up to the limit exactly: every byte comes, the last line too.
    std::string line = std::string(63, 'x') + "\n";
    std::string text;
    text.reserve(CONFIG_READ_LIMIT);
    while (text.size() + 2 * line.size() <= CONFIG_READ_LIMIT) text += line;
    // The loop stops while 64 to 127 bytes are still free, so the count of 'y' cannot fall below
    // zero, and this last line with its line end still fits a buffer of 128 in one piece. The
    // check of lines.back() below relies on that.
    text += std::string(CONFIG_READ_LIMIT - text.size() - 5, 'y') + "last\n";
    ASSERT_EQ(text.size(), CONFIG_READ_LIMIT);
    makeFile("limit.ini", text);
    std::vector<std::string> lines = readLines(path("limit.ini"), 128);
    size_t total = 0;
    for (const std::string& piece : lines) total += piece.size();
    EXPECT_EQ(total, CONFIG_READ_LIMIT);
    // back() on an empty vector is undefined, so the test has to stop here if nothing was read.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(lines.back().size() - 5), "last\n");

    // One byte more: refused when it is opened, before anything is read.
    makeFile("over.ini", text + "z");
    HCONFIG handle = 0;
    // The limit itself is allowed: the file of exactly CONFIG_READ_LIMIT bytes was read above, and
    // the first size refused is one more.
    EXPECT_EQ(CfgOpen(path("over.ini").c_str(), &handle), ERROR_CONFIG_TOO_LARGE);
}

// The size check at opening cannot see bytes that are added later, so the reading has to keep
// count as well. The file opens just below the limit and is then made longer while the handle is
// open.
TEST_F(ConfigFilesTest, AFileThatGrowsPastTheLimitWhileItIsReadFailsThen) {
    std::string line = std::string(63, 'x') + "\n";
    std::string text;
    while (text.size() + line.size() <= CONFIG_READ_LIMIT) text += line;
    makeFile("growing.ini", text);
    HCONFIG handle = 0;
    ASSERT_EQ(CfgOpen(path("growing.ini").c_str(), &handle), NO_ERROR);
    {
        // The inner block closes the stream, which puts the added bytes into the file before the
        // first read. Fewer than 64 bytes were free below the limit and this line has 6 + 200 + 1
        // = 207, so the file passes the limit whatever its exact value.
        std::ofstream more(path("growing.ini"), std::ios::app);
        more << "af01: " << std::string(200, 'g') << "\n";
    }
    char piece[128];
    USHORT count = 0;
    USHORT result = NO_ERROR;
    size_t total = 0;
    do {
        result = CfgReadLine(handle, piece, sizeof piece, &count);
        // Only pieces that were delivered count, so total is what a caller would have received
        // before the failure.
        if (result == NO_ERROR) total += count;
    } while (result == NO_ERROR && count > 0);
    // No end of the file is ever made up at the limit: the reading fails.
    EXPECT_EQ(result, ERROR_CONFIG_TOO_LARGE);
    EXPECT_LE(total, CONFIG_READ_LIMIT);
    EXPECT_EQ(CfgClose(handle), NO_ERROR);
}

// Nothing is opened in this test, so each number is refused. 0 is among them: a handle variable
// still at its starting value reads nothing.
TEST_F(ConfigFilesTest, HandlesThatAreNotOpenAreRefused) {
    char line[16];
    USHORT count = 0;
    EXPECT_EQ(CfgReadLine(0, line, sizeof line, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CfgReadLine(3, line, sizeof line, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(CfgClose(9), ERROR_INVALID_HANDLE);
}

// A folder counts as being there just as a file does, so NO_ERROR does not promise that CfgOpen
// will accept the path.
TEST_F(ConfigFilesTest, QueryPathTellsWhetherAnythingIsThere) {
    makeFile("k.ini");
    makeDir("folder");
    EXPECT_EQ(CfgQueryPath(path("k.ini").c_str()), NO_ERROR);
    EXPECT_EQ(CfgQueryPath(path("folder").c_str()), NO_ERROR);
    EXPECT_EQ(CfgQueryPath(path("missing").c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CfgQueryPath(path("k.ini/x").c_str()), ERROR_PATH_NOT_FOUND);
}

TEST_F(ConfigFilesTest, ACopyMakesMissingFoldersPrivateAndTheFileReadableByItsOwnerOnly) {
    makeFile("shipped.ini", "af01: less %s\n");
    makeDir("home");
    // chmod is not subject to the umask, so the folder has exactly this mode before the copy, and
    // the check for 0755 below can show a change.
    ASSERT_EQ(chmod(path("home").c_str(), 0755), 0);
    mode_t oldMask = umask(0);  // a permissive umask must not widen the modes
    USHORT result = CfgMakeCopy(path("shipped.ini").c_str(),
                                path("home/.config/korvanel/korvanel.ini").c_str());
    // The mask belongs to the whole process. It is put back before the first ASSERT, which would
    // leave the test on failure and hand a mask of 0 to the tests after it.
    umask(oldMask);
    ASSERT_EQ(result, NO_ERROR);
    EXPECT_EQ(readFile("home/.config/korvanel/korvanel.ini"), "af01: less %s\n");
    EXPECT_EQ(modeOf(path("home/.config/korvanel/korvanel.ini")), 0600u);
    EXPECT_EQ(modeOf(path("home/.config/korvanel")), 0700u);
    EXPECT_EQ(modeOf(path("home/.config")), 0700u);
    EXPECT_EQ(modeOf(path("home")), 0755u);  // a folder that was there is left as it was
    // Nothing else is left in the folder: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("home/.config/korvanel")),
                            fs::directory_iterator()),
              1);
}

// A target that already exists is a success without a copy, so the caller can ask for the copy
// each time and the user's own file stays.
TEST_F(ConfigFilesTest, AnExistingTargetIsNeverChanged) {
    makeFile("shipped.ini", "new\n");
    makeFile("own/korvanel.ini", "mine\n");
    // 0644 differs from the 0600 a fresh copy gets, so a replaced file would show by its mode as
    // well as by its content.
    ASSERT_EQ(chmod(path("own/korvanel.ini").c_str(), 0644), 0);
    EXPECT_EQ(CfgMakeCopy(path("shipped.ini").c_str(), path("own/korvanel.ini").c_str()),
              NO_ERROR);
    EXPECT_EQ(readFile("own/korvanel.ini"), "mine\n");
    EXPECT_EQ(modeOf(path("own/korvanel.ini")), 0644u);
    // Nor what a dangling link points to.
    ASSERT_EQ(symlink(path("elsewhere.ini").c_str(), path("own/link.ini").c_str()), 0);
    // The link itself takes the name, although the file it points to does not exist. Creating the
    // target through the link would have made elsewhere.ini.
    EXPECT_EQ(CfgMakeCopy(path("shipped.ini").c_str(), path("own/link.ini").c_str()), NO_ERROR);
    EXPECT_FALSE(exists("elsewhere.ini"));
}

TEST_F(ConfigFilesTest, ASourceThatCannotBeReadLeavesTheFoldersAndNoFile) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    struct Case {
        std::string source;
        USHORT expected;
    };
    const Case cases[] = {{path("missing.ini"), ERROR_FILE_NOT_FOUND},
                          {path("fifo"), ERROR_ACCESS_DENIED},
                          {"/dev/zero", ERROR_ACCESS_DENIED}};
    // The first case makes the folder "own" and the later ones find it there. It has to be empty
    // after each, so a failed copy leaves no temporary file behind either.
    for (const Case& c : cases) {
        USHORT result = withinFiveSeconds(
            [&] { return CfgMakeCopy(c.source.c_str(), path("own/korvanel.ini").c_str()); });
        EXPECT_EQ(result, c.expected) << c.source;
        EXPECT_TRUE(fs::is_directory(path("own"))) << c.source;
        EXPECT_TRUE(fs::is_empty(path("own"))) << c.source;
    }
}

TEST_F(ConfigFilesTest, ACopyIsWholeOrNoneAsReadingIs) {
    std::string text;
    // The lines add up to 123,890 bytes, so the copy is checked with far more than a few lines of
    // text.
    for (int i = 0; i < 5000; ++i) text += "af01: logcmd repeat-" + std::to_string(i) + "\n";
    makeFile("big.ini", text);
    ASSERT_EQ(CfgMakeCopy(path("big.ini").c_str(), path("own/korvanel.ini").c_str()), NO_ERROR);
    EXPECT_EQ(readFile("own/korvanel.ini"), text);

    // A file too large to be read is not copied in part.
    makeFile("huge.ini");
    // Setting the size makes a file one byte over the limit without writing that much data.
    fs::resize_file(path("huge.ini"), CONFIG_READ_LIMIT + 1);
    EXPECT_EQ(CfgMakeCopy(path("huge.ini").c_str(), path("other/korvanel.ini").c_str()),
              ERROR_CONFIG_TOO_LARGE);
    // The folder is made before the source is refused, as in the test above; is_empty would throw
    // if it were not there.
    EXPECT_TRUE(fs::is_empty(path("other")));
}

TEST_F(ConfigFilesTest, AFolderThatCannotBeMadeIsReported) {
    // The same plain file is a readable source and stands where the target needs a folder, so the
    // error can only come from making the folders.
    makeFile("plain");
    EXPECT_EQ(CfgMakeCopy(path("plain").c_str(), path("plain/korvanel/korvanel.ini").c_str()),
              ERROR_PATH_NOT_FOUND);
}

}  // namespace
