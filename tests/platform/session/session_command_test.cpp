// Host programs built from session records: shells, the pause, the editor,
// programs found on PATH, and how entry names reach them.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/host/hostfs.h"
#include "platform/session/session_command.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

const char* const SAVED_VARIABLES[] = {"SHELL", "VISUAL", "EDITOR", "PATH"};

class SessionCommand : public KorvanelTest {
protected:
    void SetUp() override {
        KorvanelTest::SetUp();
        for (const char* name : SAVED_VARIABLES) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        for (const char* program : {"viewer", "edit", "editor", "vi", "vis"}) makeProgram("bin", program);
        makeProgram("bin-vi", "vi");
        makeDir("bin-none");
        makeProgram("c", "local-tool");
        for (const char* name : {"My Documents", "readme.txt", "a;rm -rf x", "it's here", "Prog.EXE",
                                 "$(reboot).exe", "notes.markdown", "-v"}) {
            makeFile("c/" + std::string(name));
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) {
                setenv(SAVED_VARIABLES[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(SAVED_VARIABLES[i]);
            }
        }
        KorvanelTest::TearDown();
    }
    void makeProgram(const std::string& folder, const std::string& name) {
        makeFile(folder + "/" + name, "#!/bin/sh\n");
        chmod((root() + "/" + folder + "/" + name).c_str(), 0755);
    }
    static void setOrUnset(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(SessionCommand, RecordsBecomeHostPrograms) {
    const std::string bin = root() + "/bin";
    const std::string c = driveC();
    struct Case {
        const char* name;
        const char* inputs;
        const char* shell;   // $SHELL, nullptr for unset
        const char* visual;  // $VISUAL
        const char* editor;  // $EDITOR
        const char* path;    // folder below root() that is PATH
        USHORT result;
        std::vector<std::string> argv;  // "@" stands for root()
        bool pause;
    };
    const Case cases[] = {
        // Shells.
        {"cmd.exe", "/C ls -la", "/bin/customsh", nullptr, nullptr, "bin", 0, {"/bin/customsh", "-c", "ls -la"}, false},
        {"CMD.EXE", "/C ls", nullptr, nullptr, nullptr, "bin", 0, {"/bin/sh", "-c", "ls"}, false},
        {"command.com", "/c make all", "/bin/sh", nullptr, nullptr, "bin", 0, {"/bin/sh", "-c", "make all"}, false},
        {"cmd.exe", "/C ls -l & pause", "/bin/sh", nullptr, nullptr, "bin", 0, {"/bin/sh", "-c", "ls -l"}, true},
        {"cmd.exe", "", "/bin/sh", nullptr, nullptr, "bin", 0, {"/bin/sh"}, false},
        // An empty user command: the shell runs nothing and ends at once.
        {"cmd.exe", "/C ", "/bin/sh", nullptr, nullptr, "bin", 0, {"/bin/sh", "-c", ""}, false},
        // Names of entries as the panel shows them become host names, quoted;
        // host names, other spellings and other words stay.
        {"cmd.exe", "/C cat mydocu~1 readme.txt README.TXT MYDOCU~1", "/bin/sh", nullptr, nullptr, "bin", 0,
         {"/bin/sh", "-c", "cat 'My Documents' readme.txt README.TXT MYDOCU~1"}, false},
        {"cmd.exe", "/C wc  notes~1.mar  -l & pause", "/bin/sh", nullptr, nullptr, "bin", 0,
         {"/bin/sh", "-c", "wc  'notes.markdown'  -l"}, true},
        {"cmd.exe", "/C rm arm-rf~1", "/bin/sh", nullptr, nullptr, "bin", 0,
         {"/bin/sh", "-c", "rm 'a;rm -rf x'"}, false},
        {"cmd.exe", "/C cat itsher~1", "/bin/sh", nullptr, nullptr, "bin", 0,
         {"/bin/sh", "-c", "cat 'it'\\''s here'"}, false},
        // A whole word in the user's quotes is a name too; a name inside a longer
        // quoted text stays as typed, so the host name cannot close the quotes.
        {"cmd.exe", "/C less \"arm-rf~1\" 'mydocu~1'", "/bin/sh", nullptr, nullptr, "bin", 0,
         {"/bin/sh", "-c", "less 'a;rm -rf x' 'My Documents'"}, false},
        {"cmd.exe", "/C echo 'see arm-rf~1 here' \"$HOME/mydocu~1\"", "/bin/sh", nullptr, nullptr, "bin", 0,
         {"/bin/sh", "-c", "echo 'see arm-rf~1 here' \"$HOME/mydocu~1\""}, false},
        // A name beginning with "-" reaches the program as a path, never as an option.
        {"cmd.exe", "/C cat ./-v", "/bin/sh", nullptr, nullptr, "bin", 0, {"/bin/sh", "-c", "cat ./-v"}, false},
        {"viewer", "-v", nullptr, nullptr, nullptr, "bin", 0, {"@/bin/viewer", "./-v"}, false},
        // The first word is a command name, unless it alone runs an entry of the folder.
        {"cmd.exe", "/C mydocu~1 x", "/bin/sh", nullptr, nullptr, "bin", 0, {"/bin/sh", "-c", "mydocu~1 x"}, false},
        {"cmd.exe", "/C prog.exe", "/bin/sh", nullptr, nullptr, "bin", 0, {"/bin/sh", "-c", "./'Prog.EXE'"}, false},
        {"cmd.exe", "/C Prog.EXE", "/bin/sh", nullptr, nullptr, "bin", 0, {"/bin/sh", "-c", "./'Prog.EXE'"}, false},
        {"cmd.exe", "/C reboot~1.exe", "/bin/sh", nullptr, nullptr, "bin", 0, {"/bin/sh", "-c", "./'$(reboot).exe'"}, false},
        {"cmd.exe", "/C prog.exe -v", "/bin/sh", nullptr, nullptr, "bin", 0, {"/bin/sh", "-c", "prog.exe -v"}, false},
        {"cmd.exe", "/C setup.bat", "/bin/sh", nullptr, nullptr, "bin", 0, {"/bin/sh", "-c", "setup.bat"}, false},
        // The editor.
        {"e.exe", "/etc/korvanel.ini", nullptr, "vis", "edit", "bin", 0, {"@/bin/vis", "/etc/korvanel.ini"}, false},
        // A relative configuration path means the file in the folder the program started in.
        {"e.exe", "mydocu~1", nullptr, nullptr, "edit", "bin", 0, {"@/bin/edit", "%/mydocu~1"}, false},
        {"e.exe", "x.ini", nullptr, nullptr, nullptr, "bin", 0, {"@/bin/editor", "%/x.ini"}, false},
        {"e.exe", "x.ini", nullptr, "", "", "bin-vi", 0, {"@/bin-vi/vi", "%/x.ini"}, false},
        {"e.exe", "x.ini", nullptr, nullptr, nullptr, "bin-none", ERROR_FILE_NOT_FOUND, {}, false},
        {"e.exe", "x.ini", nullptr, nullptr, "nosuchedit", "bin", ERROR_FILE_NOT_FOUND, {}, false},
        {"e.exe", "x.ini", nullptr, "emacs -nw", nullptr, "bin", 0,
         {"/bin/sh", "-c", "emacs -nw \"$@\"", "sh", "%/x.ini"}, false},
        // Typed text is CP437 on the screen and UTF-8 for the host.
        {"cmd.exe", "/C echo \x82t\x82", "/bin/sh", nullptr, nullptr, "bin", 0,
         {"/bin/sh", "-c", "echo \xC3\xA9t\xC3\xA9"}, false},
        // Other programs, found on PATH, with the argument string as one argument.
        {"viewer", "readme.txt", nullptr, nullptr, nullptr, "bin", 0, {"@/bin/viewer", "readme.txt"}, false},
        {"viewer", "mydocu~1", nullptr, nullptr, nullptr, "bin", 0, {"@/bin/viewer", "My Documents"}, false},
        {"viewer", "arm-rf~1", nullptr, nullptr, nullptr, "bin", 0, {"@/bin/viewer", "a;rm -rf x"}, false},
        {"viewer", "-a mydocu~1", nullptr, nullptr, nullptr, "bin", 0, {"@/bin/viewer", "-a My Documents"}, false},
        {"viewer", "", nullptr, nullptr, nullptr, "bin", 0, {"@/bin/viewer"}, false},
        {"./local-tool", "x", nullptr, nullptr, nullptr, "bin", 0, {"@/c/./local-tool", "x"}, false},
        {"@/bin/viewer", "x", nullptr, nullptr, nullptr, "bin-none", 0, {"@/bin/viewer", "x"}, false},
        {"nosuch", "x", nullptr, nullptr, nullptr, "bin", ERROR_FILE_NOT_FOUND, {}, false},
        {"viewer", "x", nullptr, nullptr, nullptr, "bin-none", ERROR_FILE_NOT_FOUND, {}, false},
        {"@/bin/missing", "x", nullptr, nullptr, nullptr, "bin", ERROR_FILE_NOT_FOUND, {}, false},
    };
    auto expand = [&](std::string text) {
        if (!text.empty() && text[0] == '@') text = root() + text.substr(1);
        if (!text.empty() && text[0] == '%') text = std::filesystem::current_path().string() + text.substr(1);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.inputs);
        setOrUnset("SHELL", c.shell);
        setOrUnset("VISUAL", c.visual);
        setOrUnset("EDITOR", c.editor);
        setenv("PATH", (root() + "/" + c.path).c_str(), 1);
        std::string name = expand(c.name);
        std::string inputs = c.inputs;
        STARTDATA data{};
        data.PgmName = name.data();
        data.PgmInputs = inputs.data();
        HostCommand command;
        EXPECT_EQ(buildHostCommand(data, command), c.result);
        if (c.result != NO_ERROR) continue;
        std::vector<std::string> expected;
        for (const std::string& word : c.argv) expected.push_back(expand(word));
        EXPECT_EQ(command.argv, expected);
        EXPECT_EQ(command.pauseAfter, c.pause);
        EXPECT_EQ(command.folder, driveC());
    }
}

TEST_F(SessionCommand, TheProgramRunsInTheCurrentDirectoryWithItsNames) {
    makeFile("c/My Folder/Inner Notes.txt");
    ASSERT_EQ(DosChDir("MYFOLD~1", 0), NO_ERROR);
    setenv("SHELL", "/bin/sh", 1);
    std::string name = "cmd.exe";
    std::string inputs = "/C cat innern~1.txt mydocu~1";
    STARTDATA data{};
    data.PgmName = name.data();
    data.PgmInputs = inputs.data();
    HostCommand command;
    ASSERT_EQ(buildHostCommand(data, command), NO_ERROR);
    EXPECT_EQ(command.folder, driveC() + "/My Folder");
    // MYDOCU~1 names nothing here, so it stays as typed.
    EXPECT_EQ(command.argv, (std::vector<std::string>{"/bin/sh", "-c", "cat 'Inner Notes.txt' mydocu~1"}));
}

}  // namespace
