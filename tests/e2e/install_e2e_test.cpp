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
    // The manual page and the changelog compressed, as man and Debian read them.
    std::string page = t.folder() + "/page.log";
    EXPECT_EQ(run("gzip -dc '" + prefix + "/share/man/man1/korvanel.1.gz'", page), 0);
    EXPECT_NE(contents(page).find(".TH KORVANEL 1"), std::string::npos) << contents(page);
    EXPECT_EQ(run("gzip -dc '" + prefix + "/share/doc/korvanel/changelog.gz'", page), 0);
    EXPECT_EQ(contents(page).rfind("korvanel (" KORVANEL_VERSION ") ", 0), 0u) << contents(page);
    // The short README of the installed files, not the one of the sources.
    EXPECT_NE(contents(prefix + "/share/doc/korvanel/README").find("man korvanel"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(prefix + "/share/doc/korvanel/README.md"));
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/doc/korvanel/copyright"));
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

// cpack -G DEB into the folder; the package's path, or "" (the log says why).
std::string makePackage(const std::string& folder, const std::string& log) {
    std::string out = folder + "/package";
    if (run("'" KORVANEL_CPACK "' -G DEB --config '" KORVANEL_BUILD_DIR
            "/CPackConfig.cmake' -B '" + out + "'",
            log) != 0)
        return "";
    for (const fs::directory_entry& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".deb") return entry.path().string();
    return "";
}

bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(InstallTest, TheDebianPackageHoldsTheSameFilesAndNamesItsDependencies) {
    if (!installed("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
    TmuxSession folder;  // only for its temporary folder
    std::string log = folder.folder() + "/cpack.log";
    std::string package = makePackage(folder.folder(), log);
    ASSERT_FALSE(package.empty()) << contents(log);
    EXPECT_EQ(fs::path(package).filename().string().rfind("korvanel_" KORVANEL_VERSION "_", 0), 0u);

    ASSERT_EQ(run("dpkg-deb -f '" + package + "' Package Version Depends Recommends Maintainer",
                  log),
              0);
    std::string fields = contents(log);
    EXPECT_NE(fields.find("Package: korvanel\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("Version: " KORVANEL_VERSION "\n"), std::string::npos) << fields;
    // The shared libraries of every build (the C++ runtime is linked in,
    // except in a sanitizer build).
    for (const char* dependency : {"libc6", "libtinfo6"})
        EXPECT_NE(fields.find(dependency), std::string::npos) << dependency << "\n" << fields;
    // What the shipped configuration starts, and a contact with an address.
    for (const char* part : {"Recommends: less, ", " | editor, file\n", "Maintainer: ", "@"})
        EXPECT_NE(fields.find(part), std::string::npos) << part << "\n" << fields;

    ASSERT_EQ(run("dpkg-deb -c '" + package + "'", log), 0);
    std::string files = contents(log);
    for (const char* file :
         {" ./usr/bin/korvanel\n", " ./usr/share/man/man1/korvanel.1.gz\n",
          " ./usr/share/korvanel/korvanel.ini\n", " ./usr/share/doc/korvanel/README\n",
          " ./usr/share/doc/korvanel/copyright\n", " ./usr/share/doc/korvanel/changelog.gz\n"})
        EXPECT_NE(files.find(file), std::string::npos) << file << "\n" << files;
}

TEST(InstallTest, TheDebianPackagePassesLintianWithoutErrorsOrWarnings) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer build's program, without the hardening flags and with the "
                    "sanitizer's runtime, is not the one a package ships";
#endif
    if (!installed("lintian")) GTEST_SKIP() << "lintian is not installed (Debian: lintian)";
    if (!installed("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
    TmuxSession folder;  // only for its temporary folder
    std::string log = folder.folder() + "/cpack.log";
    std::string package = makePackage(folder.folder(), log);
    ASSERT_FALSE(package.empty()) << contents(log);
    // Every tag is shown (-I: the informational ones too); errors and
    // warnings fail. lintian keeps its work in TMPDIR: the test's folder.
    std::string lintianLog = folder.folder() + "/lintian.log";
    int status = run("TMPDIR='" + folder.folder() + "/tmp' lintian -I --fail-on error,warning '" +
                         package + "'",
                     lintianLog);
    std::string tags = contents(lintianLog);
    EXPECT_EQ(status, 0) << tags;
    for (const char* kind : {"E: ", "W: "}) {
        EXPECT_EQ(tags.rfind(kind, 0), std::string::npos) << tags;
        EXPECT_EQ(tags.find(std::string("\n") + kind), std::string::npos) << tags;
    }
}

}  // namespace
