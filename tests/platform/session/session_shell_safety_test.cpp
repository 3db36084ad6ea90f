// Host names full of shell characters reaching started programs: the built
// command is run for real, with /bin/sh in the test's folder, against a
// recording program of the test's own, to see that nothing else runs.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/host/hostfs.h"
#include "platform/session/session_command.h"
#include "tests/platform/host/hostfs_support.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

// Host names that would run something if a shell took them as text.
const char* const DANGEROUS_NAMES[] = {
    "a;: >pwned1",        "$(: >pwned2)",           "`: >pwned3`",   "it's here",
    "say \"hi\" >pwned4", "line\n: >pwned5",        "back\\slash & : >pwned6",
    "|| : >pwned7",       "*",                      "$HOME and ${PATH}",
};

class SessionShellSafety : public KorvanelTest {
protected:
    void SetUp() override {
        KorvanelTest::SetUp();
        // The recorder writes each argument it gets, NUL-terminated, as a
        // program with options would see it: "-..." as an option.
        makeFile("bin/mark",
                 "#!/bin/sh\n"
                 "for a in \"$@\"; do\n"
                 "  case \"$a\" in -*) printf 'option %s\\000' \"$a\" ;; *) printf 'name %s\\000' \"$a\" ;; esac\n"
                 "done >> \"$MARKLOG\"\n");
        chmod((root() + "/bin/mark").c_str(), 0755);
        makeDir("log");
    }

    // Makes the host files, each with a size of its own, and returns the
    // short name each got, by host name.
    std::map<std::string, std::string> makeNamed(const std::vector<std::string>& names) {
        for (size_t i = 0; i < names.size(); ++i) makeFile("c/" + names[i], std::string(i + 1, 'x'));
        std::map<std::string, std::string> shortNames;
        for (const ListedName& listed : searchAll("*.*", 0x37)) {
            if (listed.size >= 1 && listed.size <= names.size()) shortNames[names[listed.size - 1]] = listed.name;
        }
        EXPECT_EQ(shortNames.size(), names.size());
        return shortNames;
    }

    // A user command as the file manager starts it: the template, the name the
    // panel has for the entry, and the command expanded with that name.
    HostCommand buildUserCommand(const std::string& templateText, const std::string& entryName,
                                 USHORT expected = NO_ERROR) {
        std::string name = "cmd.exe", text = templateText, entry = entryName;
        std::string inputs = "/C " + templateText;
        STARTDATA data{};
        data.PgmName = name.data();
        data.PgmInputs = inputs.data();
        data.PgmTemplate = text.data();
        data.PgmEntryName = entry.data();
        HostCommand command;
        EXPECT_EQ(buildHostCommand(data, command), expected) << templateText;
        return command;
    }

    HostCommand build(const std::string& program, const std::string& inputs) {
        STARTDATA data{};
        std::string name = program;
        std::string text = inputs;
        data.PgmName = name.data();
        data.PgmInputs = text.data();
        HostCommand command;
        EXPECT_EQ(buildHostCommand(data, command), NO_ERROR) << inputs;
        return command;
    }

    // Runs the command as the session would, with only the test's own
    // programs on PATH, and returns what the recorder wrote.
    std::vector<std::string> run(const HostCommand& command) {
        std::string log = root() + "/log/marks";
        fs::remove(log);
        std::string path = root() + "/bin";
        int code = runHostCommand(command, [&] {
            setenv("PATH", path.c_str(), 1);
            setenv("MARKLOG", log.c_str(), 1);
        });
        EXPECT_EQ(code, 0);
        std::vector<std::string> marks;
        std::string data = exists("log/marks") ? readFile("log/marks") : "";
        for (size_t start = 0; start < data.size();) {
            size_t end = data.find('\0', start);
            if (end == std::string::npos) end = data.size();
            marks.push_back(data.substr(start, end - start));
            start = end + 1;
        }
        return marks;
    }

    // Whatever a name's text made run would have left a file "pwned..." below root().
    std::vector<std::string> strayFiles() {
        std::vector<std::string> stray;
        for (const auto& entry : treeSnapshot(root())) {
            if (fs::path(entry.first).filename().string().rfind("pwned", 0) == 0) stray.push_back(entry.first);
        }
        return stray;
    }

    // A file's short name as the panel shows it, and a typed line names it.
    static std::string shownAsFile(std::string shortName) {
        for (char& c : shortName) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        return shortName;
    }

    // The settings the commands are built with, put back after the test.
    ScopedVariable shell_{"SHELL", "/bin/sh"};
    ScopedVariable path_{"PATH", std::getenv("PATH") ? std::getenv("PATH") : ""};
};

TEST_F(SessionShellSafety, EachNameReachesTheCommandAsOneWordAndNothingElseRuns) {
    std::vector<std::string> names(std::begin(DANGEROUS_NAMES), std::end(DANGEROUS_NAMES));
    auto shortNames = makeNamed(names);
    setenv("PATH", (root() + "/bin").c_str(), 1);
    std::string words;
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        words += " " + shownAsFile(shortNames[name]);
        expected.push_back("name " + name);
    }
    // Through the user's shell, and as the one argument of a program started directly.
    HostCommand shell = build("cmd.exe", "/C mark" + words);
    ASSERT_EQ(shell.argv.size(), 3u);
    EXPECT_EQ(shell.argv[0], "/bin/sh");
    EXPECT_EQ(run(shell), expected);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        HostCommand direct = build("mark", shortNames[name]);
        EXPECT_EQ(direct.argv, (std::vector<std::string>{root() + "/bin/mark", name}));
        EXPECT_EQ(run(direct), (std::vector<std::string>{"name " + name}));
    }
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
}

TEST_F(SessionShellSafety, ARunnableEntryWithShellCharactersRunsItselfOnly) {
    makeFile("c/go;: >pwned8.bat", "#!/bin/sh\nprintf 'name ran\\000' >> \"$MARKLOG\"\n");
    chmod((driveC() + "/go;: >pwned8.bat").c_str(), 0755);
    auto listed = searchNames("*.BAT");
    ASSERT_EQ(listed.size(), 1u);
    setenv("PATH", (root() + "/bin").c_str(), 1);
    HostCommand command = build("cmd.exe", "/C " + listed[0]);
    EXPECT_EQ(run(command), (std::vector<std::string>{"name ran"}));
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
}

TEST_F(SessionShellSafety, ANameInsideTheUsersQuotesNeverBecomesShellText) {
    auto shortNames = makeNamed({"a;: >pwned1", "$(: >pwned2)"});
    setenv("PATH", (root() + "/bin").c_str(), 1);
    const std::string inputs[] = {
        "/C mark 'see " + shortNames["a;: >pwned1"] + " here'",
        "/C mark \"see " + shortNames["$(: >pwned2)"] + " here\"",
    };
    for (const std::string& text : inputs) {
        SCOPED_TRACE(text);
        std::vector<std::string> marks = run(build("cmd.exe", text));
        // One argument, whether the name in it was translated or left as typed.
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].rfind("name see ", 0), 0u);
        EXPECT_EQ(strayFiles(), std::vector<std::string>{});
    }
}

// Typed as "./" and the name, or handed to a program as the entry opened.
TEST_F(SessionShellSafety, ANameBeginningWithADashReachesTheProgramAsAName) {
    auto shortNames = makeNamed({"-rf everything"});
    setenv("PATH", (root() + "/bin").c_str(), 1);
    const std::string alias = shortNames["-rf everything"];
    for (const HostCommand& command :
         {build("cmd.exe", "/C mark ./" + shownAsFile(alias)), build("mark", alias)}) {
        SCOPED_TRACE(command.argv.back());
        std::vector<std::string> marks = run(command);
        ASSERT_EQ(marks.size(), 1u);
        ASSERT_EQ(marks[0].rfind("name ", 0), 0u) << marks[0];
        EXPECT_TRUE(fs::equivalent(driveC() + "/" + marks[0].substr(5), driveC() + "/-rf everything"));
    }
}

// Each "%s" of a template becomes the host name wherever it stands, one shell
// word with what surrounds it, "./" before it only where it begins the word
// and starts with "-"; nothing of the name runs, and no short name is passed.
TEST_F(SessionShellSafety, TemplatesGetTheHostNameWhereverPercentSStands) {
    std::vector<std::string> names = {"Mixed Case Long Name.jpeg", ".hidden", "-dash"};
    names.insert(names.end(), std::begin(DANGEROUS_NAMES), std::end(DANGEROUS_NAMES));
    auto shortNames = makeNamed(names);
    setenv("PATH", (root() + "/bin").c_str(), 1);
    struct TemplateCase {
        const char* templateText;
        // The arguments mark gets: "@" stands for the host name, "!" for the
        // host name with "./" before it when it begins with "-".
        std::vector<std::string> arguments;
    };
    const TemplateCase cases[] = {
        {"mark %s", {"!"}},
        {"mark %s %s.bak", {"!", "!.bak"}},
        {"mark file=%s --name=%s x%sy", {"file=@", "--name=@", "x@y"}},
        {"mark \"%s\" '%s' \"\"%s", {"!", "!", "!"}},
        {"mark \"see %s here\" 'see %s here'", {"see @ here", "see @ here"}},
        {"mark \"$HOME\"%s", {"HOME@"}},
        {"mark $%s \"$%s\"", {"$@", "$@"}},
        {"mark \\%s", {"!"}},
        {"mark %s%s", {"!@"}},
        {"mark 100%% %s", {"100%", "!"}},
        {"mark \"$(printf '%%s' %s)\"", {"!"}},
        {"mark $(mark %s; mark '%s')", {"!", "!"}},
        {"mark one # %s", {"one"}},
        {"mark \"\"#%s ''#%s", {"#@", "#@"}},  // no comment: the word began with its quotes
    };
    // The shells users have: the POSIX one, and bash where it is installed.
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
        if (access(shell, X_OK) != 0) continue;
        setenv("SHELL", shell, 1);
        SCOPED_TRACE(shell);
        for (const std::string& name : names) {
            for (const TemplateCase& c : cases) {
                SCOPED_TRACE(c.templateText + std::string(" with ") + name);
                std::string templateText = c.templateText;
                if (templateText == "mark \"$HOME\"%s") setenv("HOME", "HOME", 1);
                std::vector<std::string> expected;
                for (std::string argument : c.arguments) {
                    std::string filled;
                    for (char ch : argument) {
                        if (ch == '@') filled += name;
                        else if (ch == '!') filled += (name[0] == '-' ? "./" : "") + name;
                        else filled += ch;
                    }
                    expected.push_back((filled[0] == '-' ? "option " : "name ") + filled);
                }
                HostCommand command = buildUserCommand(templateText, shownAsFile(shortNames[name]));
                ASSERT_EQ(command.argv.size(), 3u);
                if (shownAsFile(shortNames[name]) != name) {
                    EXPECT_EQ(command.argv[2].find(shownAsFile(shortNames[name])), std::string::npos)
                        << "the short name is passed: " << command.argv[2];
                }
                EXPECT_EQ(run(command), expected) << command.argv[2];
            }
        }
    }
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
}

// The words of a template beside "%s" are read as a typed line's; a "%s" in
// backquotes is refused; a template without an entry, or whose entry has
// gone, is handled without guessing; " & pause" at its end asks for the pause.
TEST_F(SessionShellSafety, TemplatesWithoutAnEntryOrInBackquotes) {
    auto shortNames = makeNamed({"My Notes.txt", "50%s off.txt"});
    setenv("PATH", (root() + "/bin").c_str(), 1);
    std::string notes = shownAsFile(shortNames["My Notes.txt"]);
    std::string percent = shownAsFile(shortNames["50%s off.txt"]);
    EXPECT_EQ(run(buildUserCommand("mark " + percent + " %s", notes)),
              (std::vector<std::string>{"name 50%s off.txt", "name My Notes.txt"}));
    EXPECT_EQ(run(buildUserCommand("mark x%sy", "")), (std::vector<std::string>{"name xy"}));
    EXPECT_EQ(run(buildUserCommand("mark %s .. & pause", "..")), (std::vector<std::string>{"name ..", "name .."}));
    EXPECT_TRUE(buildUserCommand("mark %s & pause", notes).pauseAfter);
    buildUserCommand("mark `echo %s`", notes, ERROR_INVALID_PARAMETER);
    buildUserCommand("mark \"`echo %s`\"", notes, ERROR_INVALID_PARAMETER);
    buildUserCommand("mark $'%s'", notes, ERROR_INVALID_PARAMETER);
    // Past an arithmetic expansion, a here-document or a case inside "$(...)"
    // the shell's reading cannot be told: no name goes in there.
    for (const char* unsure : {"mark $((%s + 1))", "mark $((1)) %s", "mark <<END\n%s\nEND",
                               "mark \"$(case a in a) mark %s;; esac)\"",
                               "mark $(case a in a) :;; esac) %s"}) {
        SCOPED_TRACE(unsure);
        buildUserCommand(unsure, notes, ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(run(buildUserCommand("mark $(mark cases) %s", notes)),
              (std::vector<std::string>{"name cases", "name My Notes.txt"}));
    // After a closed $'...' (read as the shell reads it) the name goes in again.
    std::vector<std::string> afterEscapes = run(buildUserCommand("mark $'x' %s", notes));
    ASSERT_EQ(afterEscapes.size(), 2u);
    EXPECT_EQ(afterEscapes[1], "name My Notes.txt");
    EXPECT_EQ(run(buildUserCommand("mark `echo x` %s", notes)),
              (std::vector<std::string>{"name x", "name My Notes.txt"}));
    // A name gone since the listing still means its own host name, never another.
    fs::remove(driveC() + "/My Notes.txt");
    makeFile("c/mynote~1.txt");
    EXPECT_EQ(run(buildUserCommand("mark %s", notes)), (std::vector<std::string>{"name My Notes.txt"}));
    buildUserCommand("mark %s", "nosuch~1.txt", ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
}

// A typed word stands for an entry only when it is the entry's name as the
// panel shows it; an option stays an option, whatever entry is spelt like it.
TEST_F(SessionShellSafety, TypedWordsNameEntriesOnlyAsShownAndOptionsStayOptions) {
    for (const char* name : {"-r", "-dash", "--help", "ReadMe.txt"}) makeFile("c/" + std::string(name));
    makeDir("c/Sub");
    setenv("PATH", (root() + "/bin").c_str(), 1);
    struct TypedCase {
        const char* line;
        std::vector<std::string> marks;
    };
    const TypedCase cases[] = {
        {"mark -R SUB", {"option -R", "name Sub"}},
        {"mark -r", {"option -r"}},
        {"mark -DASH -dash", {"option -DASH", "option -dash"}},
        {"mark --help", {"option --help"}},
        {"mark ./-dash ./--help", {"name ./-dash", "name ./--help"}},
        {"mark readme.txt 'readme.txt' ./readme.txt", {"name ReadMe.txt", "name ReadMe.txt", "name ./ReadMe.txt"}},
        {"mark README.TXT ReadMe.TXT", {"name README.TXT", "name ReadMe.TXT"}},
        {"mark SUB sub", {"name Sub", "name sub"}},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(build("cmd.exe", std::string("/C ") + c.line + " & pause")), c.marks);
    }
}

// A host file spelt like another entry's alias appears after the panel read
// the folder: the word still means the entry the panel shows under it.
TEST_F(SessionShellSafety, AWordReachesTheEntryItsShortNameMeansInThePanel) {
    auto shortNames = makeNamed({"My Documents"});
    ASSERT_EQ(shortNames["My Documents"], "MYDOCU~1");
    makeFile("c/mydocu~1", "another file");  // appears after the panel read the folder
    std::vector<std::string> listed = searchNames("*.*");
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, (std::vector<std::string>{"MYDOCU~1", "MYDOCU~2"}));
    ASSERT_EQ(sizeByInfo("MYDOCU~1"), 1u);  // the file calls reach "My Documents"
    setenv("PATH", (root() + "/bin").c_str(), 1);
    EXPECT_EQ(run(build("cmd.exe", "/C mark mydocu~1")), (std::vector<std::string>{"name My Documents"}));
    EXPECT_EQ(run(build("cmd.exe", "/C mark mydocu~2")), (std::vector<std::string>{"name mydocu~1"}));
    EXPECT_EQ(run(build("mark", "MYDOCU~1")), (std::vector<std::string>{"name My Documents"}));
}

}  // namespace
