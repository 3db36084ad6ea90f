// Where the configuration file is looked for: the user's own place from the
// environment, the file beside the program, the installed one, and their order.
#include <cstdlib>
#include <optional>
#include <string>

#include "core/config_paths.h"
#include "tests/support/fixture.h"

namespace {

// An environment setting set, emptied or unset (nullopt) for the life of the
// object; what it was is put back afterwards.
class ScopedSetting {
public:
    ScopedSetting(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedSetting() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

std::optional<std::string> userPath() {
    char path[CONFIG_PATH_SIZE];
    if (!userConfigPath(path, sizeof path)) return std::nullopt;
    return std::string(path);
}

std::optional<std::string> installedPath(const std::string& program) {
    char path[CONFIG_PATH_SIZE];
    if (!installedConfigPath(program.c_str(), path, sizeof path)) return std::nullopt;
    return std::string(path);
}

using ConfigPathsTest = KorvanelTest;

TEST_F(ConfigPathsTest, TheUsersOwnComesFromXdgConfigHomeElseFromHome) {
    struct Case {
        std::optional<std::string> configHome;
        std::optional<std::string> home;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/ann", "/cfg/korvanel/korvanel.ini"},
        {std::nullopt, "/home/ann", "/home/ann/.config/korvanel/korvanel.ini"},
        {"", "/home/ann", "/home/ann/.config/korvanel/korvanel.ini"},
        // A relative setting is not a place of its own: the base directory rules ignore it.
        {"cfg", "/home/ann", "/home/ann/.config/korvanel/korvanel.ini"},
        {"/cfg", std::nullopt, "/cfg/korvanel/korvanel.ini"},
        {std::nullopt, std::nullopt, std::nullopt},
        {"", "", std::nullopt},
        // 79 characters fit, 80 do not.
        {"/" + std::string(56, 'x'), "/h", "/" + std::string(56, 'x') + "/korvanel/korvanel.ini"},
        {"/" + std::string(57, 'x'), "/h", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configHome.value_or("(unset)") + " " + c.home.value_or("(unset)"));
        ScopedSetting configHome("XDG_CONFIG_HOME", c.configHome);
        ScopedSetting home("HOME", c.home);
        EXPECT_EQ(userPath(), c.expected);
    }
}

TEST_F(ConfigPathsTest, TheInstalledOneIsFoundFromTheProgramsFolder) {
    EXPECT_EQ(installedPath("/opt/kv/bin/korvanel"), "/opt/kv/share/korvanel/korvanel.ini");
    EXPECT_EQ(installedPath("/usr/bin/korvanel"), "/usr/share/korvanel/korvanel.ini");
    EXPECT_EQ(installedPath("/korvanel"), std::nullopt);  // no folder above the program's
    EXPECT_EQ(installedPath("korvanel"), std::nullopt);   // not a real path
    EXPECT_EQ(installedPath("/" + std::string(70, 'p') + "/bin/korvanel"), std::nullopt);
}

TEST_F(ConfigPathsTest, TheFirstPlaceWhoseFileIsThereWins) {
    // The program in root()/prefix/bin; the user's own in root()/xdg.
    ScopedSetting configHome("XDG_CONFIG_HOME", root() + "/xdg");
    std::string program = root() + "/prefix/bin/korvanel";
    std::string own = root() + "/xdg/korvanel/korvanel.ini";
    std::string beside = root() + "/prefix/bin/korvanel.ini";
    std::string installed = root() + "/prefix/share/korvanel/korvanel.ini";
    auto found = [&](const char* programPath) -> std::optional<std::string> {
        char path[CONFIG_PATH_SIZE];
        if (!findConfigFile(programPath, path, sizeof path)) return std::nullopt;
        return std::string(path);
    };
    EXPECT_EQ(found(program.c_str()), std::nullopt);
    makeFile("prefix/share/korvanel/korvanel.ini");
    EXPECT_EQ(found(program.c_str()), installed);
    makeFile("prefix/bin/korvanel.ini");
    EXPECT_EQ(found(program.c_str()), beside);
    EXPECT_EQ(found(nullptr), std::nullopt);  // without the program's path
    makeDir("xdg/korvanel/korvanel.ini");     // anything there counts, even a folder
    EXPECT_EQ(found(program.c_str()), own);
    EXPECT_EQ(found(nullptr), own);
}

}  // namespace
