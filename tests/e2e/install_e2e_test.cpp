// The installed program: cmake --install into a temporary prefix puts every
// file in its place, and the installed program, started through a link from
// elsewhere, finds the configuration installed with it. cpack makes a Debian
// package of the same files with its dependencies named.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command line of our own making (every path in it comes from
// mkdtemp or the build, none holds a quote); its output goes to log.
int run(const std::string& command, const std::string& log) {
    int status = std::system((command + " >'" + log + "' 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool waitForPanels(TmuxSession& t) {
    return t.waitUntil([&] {
        std::vector<std::string> rows = t.rows();
        return rows.size() >= 25 && rows[24].rfind("[C:\\]", 0) == 0 &&
               rows[3].find("SUB") != std::string::npos;
    });
}

TEST(InstallTest, TheInstalledProgramFindsTheConfigurationInstalledWithIt) {
    TmuxSession t;
    std::string prefix = t.folder() + "/prefix";
    ASSERT_EQ(run("'" KORVANEL_CMAKE "' --install '" KORVANEL_BUILD_DIR "' --prefix '" + prefix +
                      "'",
                  t.folder() + "/install.log"),
              0)
        << contents(t.folder() + "/install.log");

    struct stat program{};
    ASSERT_EQ(stat((prefix + "/bin/korvanel").c_str(), &program), 0);
    EXPECT_TRUE(S_ISREG(program.st_mode) && (program.st_mode & 0111) == 0111);
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/man/man1/korvanel.1"));
    EXPECT_NE(contents(prefix + "/share/man/man1/korvanel.1").find(".TH KORVANEL 1"),
              std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/doc/korvanel/README.md"));
    std::string shipped = contents(KORVANEL_SOURCE_DIR "/korvanel.ini");
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(contents(prefix + "/share/korvanel/korvanel.ini"), shipped);
    EXPECT_FALSE(fs::exists(prefix + "/bin/korvanel.ini"));

    // A colour of its own in the installed file shows that this file was read:
    // the panels green (2) instead of blue.
    std::ofstream(prefix + "/share/korvanel/korvanel.ini", std::ios::app) << "clr1: 2f\n";
    fs::create_directories(t.folder() + "/links");
    fs::create_symlink(prefix + "/bin/korvanel", t.folder() + "/links/korvanel");
    fs::create_directories(t.driveFolder() + "/sub");
    ASSERT_TRUE(t.start({"sh", "-c", "cd \"$1\" && exec \"$2\"", "sh", t.driveFolder(),
                         t.folder() + "/links/korvanel"}));
    ASSERT_TRUE(waitForPanels(t)) << t.screen();
    EXPECT_EQ(t.screen().find("error with"), std::string::npos) << t.screen();
    EXPECT_EQ(t.cells()[5][1].background, 2) << t.screen(true);
    // Nothing was made in the user's own place: only Help does that.
    EXPECT_FALSE(fs::exists(t.folder() + "/home/.config"));
}

TEST(InstallTest, TheDebianPackageHoldsTheSameFilesAndNamesItsDependencies) {
    if (std::system("command -v dpkg-deb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "dpkg-deb is not installed";
    TmuxSession folder;  // only for its temporary folder
    std::string out = folder.folder() + "/package";
    std::string log = folder.folder() + "/cpack.log";
    ASSERT_EQ(run("'" KORVANEL_CPACK "' -G DEB --config '" KORVANEL_BUILD_DIR
                  "/CPackConfig.cmake' -B '" + out + "'",
                  log),
              0)
        << contents(log);
    std::string package;
    for (const fs::directory_entry& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".deb") package = entry.path().string();
    ASSERT_FALSE(package.empty()) << contents(log);
    EXPECT_EQ(fs::path(package).filename().string().rfind("korvanel_" KORVANEL_VERSION "_", 0), 0u);

    ASSERT_EQ(run("dpkg-deb -f '" + package + "' Package Version Depends", log), 0);
    std::string fields = contents(log);
    EXPECT_NE(fields.find("Package: korvanel\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("Version: " KORVANEL_VERSION "\n"), std::string::npos) << fields;
    // The shared libraries of every build (the C++ runtime is linked in,
    // except in a sanitizer build).
    for (const char* dependency : {"libc6", "libtinfo6"})
        EXPECT_NE(fields.find(dependency), std::string::npos) << dependency << "\n" << fields;

    ASSERT_EQ(run("dpkg-deb -c '" + package + "'", log), 0);
    std::string files = contents(log);
    for (const char* file : {" ./usr/bin/korvanel\n", " ./usr/share/man/man1/korvanel.1\n",
                             " ./usr/share/korvanel/korvanel.ini\n"})
        EXPECT_NE(files.find(file), std::string::npos) << file << "\n" << files;
}

}  // namespace
