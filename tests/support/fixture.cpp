/*
 * Gives each test a zeroed program state and a temporary folder of its own, and runs the program
 * against it. SetUp points drive C: at the c subfolder, and the file helpers take paths relative
 * to the temporary folder. runKorvanel starts the program through the backend; TearDown stops it
 * before deleting the folder it works in.
 */
#include "tests/support/fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "program/startup.h"
#include "platform/backend.h"
#include "platform/host/hostfs.h"

namespace fs = std::filesystem;

void clearProgramState() { std::memset(static_cast<void*>(&state), 0, sizeof state); }

void KorvanelTest::SetUp() {
    tb::install();
    clearProgramState();
    initDefaults();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvanel-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp writes the chosen name over the Xs, so it needs a writable, terminated buffer.
    buffer.push_back('\0');
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    root_ = fs::canonical(buffer.data()).string();
    makeDir("c");
    // The program lives in the test's folder, so its default configuration does too.
    setProgramPath(root_ + "/korvanel");
    configureDrives("C=" + driveC(), driveC());
}

void KorvanelTest::TearDown() {
    tb::stopProgram();
    // Still empty when SetUp failed before the folder was made; TearDown runs even then.
    if (root_.empty()) return;
    // Read-only folders would stop the removal; give everything back its write bit.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root_, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        // A folder is visited before its contents, so it is opened up before increment descends
        // into it. Links are skipped because chmod would change their target, perhaps outside the
        // folder.
        if (!it->is_symlink()) ::chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(root_, error);
}

void KorvanelTest::configureDrives(const std::string& table, const std::string& startFolder) {
    ASSERT_EQ(hostfsConfigure(table, startFolder), NO_ERROR);
}

void KorvanelTest::makeDir(const std::string& path) { fs::create_directories(root_ + "/" + path); }

void KorvanelTest::makeFile(const std::string& path, const std::string& content) {
    fs::path full = fs::path(root_) / path;
    fs::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
}

void KorvanelTest::setModified(const std::string& path, int year, int month, int day, int hour,
                               int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::mktime(&local);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/" + path).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

bool KorvanelTest::exists(const std::string& path) const {
    struct stat st;
    // A link whose target is gone still counts as existing.
    return lstat((root_ + "/" + path).c_str(), &st) == 0;
}

std::string KorvanelTest::readFile(const std::string& path) const {
    std::ifstream in(root_ + "/" + path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void KorvanelTest::runKorvanel(const std::vector<std::string>& arguments) {
    argumentStorage_.assign(1, root_ + "/korvanel");
    argumentStorage_.insert(argumentStorage_.end(), arguments.begin(), arguments.end());
    argv_.clear();
    // Pointers are taken once all strings are stored, since growth could move them. Both vectors
    // are members because the program may still be waiting, with argv in use, after this returns.
    for (auto& a : argumentStorage_) argv_.push_back(a.data());
    // The closing null is not counted: one argument gives argc 2 and three pointers.
    argv_.push_back(nullptr);
    int argc = int(argumentStorage_.size());
    char** argv = argv_.data();
    tb::startProgram([argc, argv] { korvanelMain(argc, argv); });
}
