// The real program, run by an ordinary user, on folders that user may enter
// but not read: the box, and the program goes on in the folder it showed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace {

const char REFUSED[] = "error opening directory search = SYS0005";
const char SETPRIV[] = "/usr/bin/setpriv";

class UnreadableFolderProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() == 0 && access(SETPRIV, X_OK) != 0) GTEST_SKIP() << "no setpriv to run as a user";
        std::filesystem::create_directories(t.driveFolder() + "/private");
        std::ofstream(t.driveFolder() + "/private/inner.txt") << "inner";
        std::ofstream(t.driveFolder() + "/alpha.txt") << "alpha";
        ::chmod((t.driveFolder() + "/private").c_str(), 0311);
        // The user must reach the drive folder through the test's own folder.
        for (const std::string& folder : {t.folder(), t.driveFolder(), t.folder() + "/home"})
            ::chmod(folder.c_str(), 0755);
        ::chmod((t.folder() + "/tmp").c_str(), 01777);
        if (geteuid() == 0) {
            std::string blocked = folderOthersCannotEnter(t.folder());
            if (!blocked.empty())
                GTEST_SKIP() << "the user nobody cannot enter " << blocked
                             << " on the way to the test's folder";
            ASSERT_TRUE(copyProgramForUser()) << "cannot copy the program into " << t.folder();
        }
    }

    // The first folder above this one that others may not enter, or "".
    static std::string folderOthersCannotEnter(const std::string& folder) {
        namespace fs = std::filesystem;
        for (fs::path p = fs::path(folder).parent_path(); !p.empty(); p = p.parent_path()) {
            struct stat status {};
            if (::stat(p.c_str(), &status) != 0 || !(status.st_mode & S_IXOTH)) return p.string();
            if (p == p.root_path()) break;
        }
        return "";
    }

    // The build's program and the configuration beside it lie in the clone,
    // which may be a private folder the user cannot reach: the user runs a
    // copy of both in the test's own folder.
    bool copyProgramForUser() {
        namespace fs = std::filesystem;
        fs::path built(KORVANEL_BINARY);
        fs::path bin = fs::path(t.folder()) / "bin";
        std::error_code error;
        fs::create_directories(bin, error);
        ::chmod(bin.c_str(), 0755);
        fs::copy_file(built, bin / "korvanel", error);
        if (error) return false;
        fs::path ini = built.parent_path() / "korvanel.ini";
        if (fs::exists(ini)) fs::copy_file(ini, bin / "korvanel.ini", error);
        if (error) return false;
        ::chmod((bin / "korvanel").c_str(), 0755);
        ::chmod((bin / "korvanel.ini").c_str(), 0644);
        program = (bin / "korvanel").string();
        return true;
    }

    // The program in the drive folder, as the user nobody when the tests run as root.
    bool startAsUser() {
        std::vector<std::string> argv = {"sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh",
                                         t.driveFolder()};
        if (geteuid() == 0)
            argv.insert(argv.end(), {SETPRIV, "--reuid=65534", "--regid=65534", "--clear-groups"});
        argv.push_back(program);
        return t.start(argv) && t.waitUntil([&] {
                   std::vector<std::string> rows = t.rows();
                   return rows.size() >= 25 && rows[24].rfind("[C:\\]", 0) == 0 &&
                          rows[4].find("alpha") != std::string::npos;
               });
    }

    // The box comes, a key takes it away, and the panel shows the drive folder.
    void expectRefusedAndBack() {
        ASSERT_TRUE(t.waitForText(REFUSED)) << t.screen();
        t.typeText("x");
        ASSERT_TRUE(t.waitForNoText(REFUSED)) << t.screen();
        // The box goes first; the panel and the prompt are drawn again after it.
        std::vector<std::string> rows;
        t.waitUntil([&] {
            rows = t.rows();
            return rows.size() >= 25 && rows[24].rfind("[C:\\]", 0) == 0 &&
                   rows[1].find("C:\\PRIVATE") == std::string::npos;
        });
        ASSERT_GE(rows.size(), 25u);
        EXPECT_EQ(rows[1].find("C:\\PRIVATE"), std::string::npos) << rows[1];
        EXPECT_NE(rows[3].find("PRIVATE"), std::string::npos) << rows[3];
        EXPECT_NE(rows[4].find("alpha"), std::string::npos) << rows[4];
        EXPECT_EQ(rows[24].rfind("[C:\\]", 0), 0u) << rows[24];
    }

    // The program still reads keys: typed text shows after the prompt.
    void expectItGoesOn(const std::string& text) {
        t.typeText(text);
        ASSERT_TRUE(t.waitUntil([&] { return t.rows()[24].rfind("[C:\\]" + text, 0) == 0; })) << t.screen();
        t.sendKeys({"Escape"});
        ASSERT_TRUE(t.waitUntil([&] { return trimmedRight(t.rows()[24]) == "[C:\\]"; })) << t.screen();
    }

    TmuxSession t;
    std::string program = KORVANEL_BINARY;  // the copy the user runs, when run as root
};

TEST_F(UnreadableFolderProgram, EnteringItAndUpdatingAFolderThatLostItsReadingShowTheBoxOnly) {
    ASSERT_TRUE(startAsUser()) << t.screen();

    t.sendKeys({"Enter"});  // the bar is on PRIVATE
    expectRefusedAndBack();
    expectItGoesOn("still");

    ::chmod(t.driveFolder().c_str(), 0311);
    t.sendKeys({"F2"});
    expectRefusedAndBack();
    ::chmod(t.driveFolder().c_str(), 0755);
    expectItGoesOn("again");
}

}  // namespace
