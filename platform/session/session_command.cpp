// What the old program names stand for on this host, and how the names of
// the argument string reach the program.
#include "platform/session/session_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/common/cp437.h"
#include "platform/host/hostfs.h"
#include "platform/session/user_template.h"

namespace {

const char PAUSE_SUFFIX[] = " & pause";

std::string lowerCased(std::string text) {
    for (char& c : text) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return text;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct Word {
    size_t start;
    size_t length;
};

std::vector<Word> wordsOf(const std::string& text) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        if (i > start) words.push_back(Word{start, i - start});
    }
    return words;
}

// The name as the program must get it: a name beginning with "-" would be
// taken for an option, so it is given as a path of the current directory.
std::string asFileArgument(const std::string& hostName, bool quote) {
    std::string name = quote ? shellQuoted(hostName) : hostName;
    return hostName[0] == '-' ? "./" + name : name;
}

// The host name a word stands for, when the word names an entry of the
// current directory by its short name ("./" before it allowed); a word that
// is itself a host name there stays as it is.
bool hostNameOfWord(const std::string& word, std::string& prefix, std::string& hostName) {
    prefix = word.rfind("./", 0) == 0 ? "./" : "";
    return hostfsHostNameFor(word.substr(prefix.size()), hostName);
}

// The text with every word that is a short name of an entry replaced by the
// entry's host name; the first skipFirst words stay. For a program started
// directly the words are split at blanks.
std::string translatePlainNames(const std::string& text, size_t skipFirst) {
    std::vector<Word> words = wordsOf(text);
    std::string result;
    size_t copied = 0;
    for (size_t i = skipFirst; i < words.size(); ++i) {
        std::string word = text.substr(words[i].start, words[i].length);
        std::string prefix, hostName;
        if (!hostNameOfWord(word, prefix, hostName)) continue;
        result += text.substr(copied, words[i].start - copied);
        result += prefix.empty() ? asFileArgument(hostName, false) : prefix + hostName;
        copied = words[i].start + words[i].length;
    }
    return result + text.substr(copied);
}

// A word of a shell command as the shell splits it: blanks inside quotes do
// not end it. plainValue is the word without its quotes when nothing in it
// but quoting is special to the shell (no $, backquote or backslash), so that
// replacing the whole word by a quoted host name keeps its meaning.
struct ShellWord {
    size_t start;
    size_t length;
    bool plain;
    std::string plainValue;
};

std::vector<ShellWord> shellWordsOf(const std::string& text) {
    std::vector<ShellWord> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i >= text.size()) break;
        ShellWord word{i, 0, true, ""};
        char quote = 0;
        for (; i < text.size() && (quote || !isSpace(text[i])); ++i) {
            char c = text[i];
            if (quote) {
                if (c == quote) {
                    quote = 0;
                } else {
                    if (quote == '"' && (c == '$' || c == '`' || c == '\\')) word.plain = false;
                    word.plainValue += c;
                }
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else {
                if (c == '$' || c == '`' || c == '\\') word.plain = false;
                word.plainValue += c;
            }
        }
        if (quote) word.plain = false;  // an unclosed quote: leave the rest to the shell
        word.length = i - word.start;
        words.push_back(word);
    }
    return words;
}

// The host name a typed word stands for: the word is exactly an entry's name
// as the panel shows it ("./" before it allowed). A word that begins with "-"
// is an option and stands for no entry, whatever entry is spelt so; written
// "./-..." it is a name.
bool hostNameOfTypedWord(const std::string& word, std::string& prefix, std::string& hostName) {
    if (word[0] == '-') return false;
    prefix = word.rfind("./", 0) == 0 ? "./" : "";
    return hostfsHostNameShownAs(word.substr(prefix.size()), hostName);
}

// The shell command with every word that names an entry as the panel shows
// it (quoted or not) replaced by the entry's host name in single quotes. A
// name inside a longer quoted word stays as typed: putting a host name there
// would let its characters close the user's quotes.
// In a template (ofTemplate), a "%" of a host name put in is written "%%", so
// that the expansion of the template gives it back as it is.
std::string translateShellNames(const std::string& text, size_t skipFirst, bool ofTemplate = false) {
    std::vector<ShellWord> words = shellWordsOf(text);
    std::string result;
    size_t copied = 0;
    for (size_t i = skipFirst; i < words.size(); ++i) {
        if (!words[i].plain || words[i].plainValue.empty()) continue;
        std::string prefix, hostName;
        if (!hostNameOfTypedWord(words[i].plainValue, prefix, hostName)) continue;
        result += text.substr(copied, words[i].start - copied);
        std::string name = prefix.empty() ? asFileArgument(hostName, true) : prefix + shellQuoted(hostName);
        for (char c : name) result += ofTemplate && c == '%' ? std::string("%%") : std::string(1, c);
        copied = words[i].start + words[i].length;
    }
    return result + text.substr(copied);
}

bool hasRunnableExtension(const std::string& word) {
    size_t dot = word.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = lowerCased(word.substr(dot + 1));
    return extension == "exe" || extension == "com" || extension == "cmd" || extension == "bat";
}

std::string userShell() {
    std::string shell = environmentValue("SHELL");
    return shell.empty() ? "/bin/sh" : shell;
}

// A trailing " & pause" asks for the pause after the command; it is taken off.
void takePauseSuffix(std::string& text, HostCommand& command) {
    size_t suffix = std::strlen(PAUSE_SUFFIX);
    if (text.size() >= suffix && lowerCased(text.substr(text.size() - suffix)) == PAUSE_SUFFIX) {
        text.resize(text.size() - suffix);
        command.pauseAfter = true;
    }
}

// The host name of the entry a user command was given, by the name the panel
// has for it; empty for no entry. False when no entry of the current
// directory has that name any more.
bool userCommandHostName(const std::string& entryName, std::string& hostName) {
    if (entryName.empty() || entryName == "..") {
        hostName = entryName;
        return true;
    }
    if (hostfsHostNameFor(entryName, hostName)) return true;
    hostName = entryName;
    return hostfsHasHostEntry(entryName);
}

// A user command: its template with the entry's host name put in for "%s",
// wherever it stands; the template's other words that name entries as the
// panel shows them become host names as on a typed line. A template that is
// only "%s" on a program or command file runs that file, as opening it does.
USHORT buildUserCommand(std::string text, const std::string& entryName, HostCommand& command) {
    takePauseSuffix(text, command);
    std::string hostName;
    if (!userCommandHostName(entryName, hostName)) return ERROR_FILE_NOT_FOUND;
    std::string expanded;
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    if (first != std::string::npos && text.substr(first, last - first + 1) == "%s" &&
        hasRunnableExtension(entryName)) {
        expanded = "./" + shellQuoted(hostName);
    } else if (USHORT error = expandUserTemplate(translateShellNames(text, 1, true), hostName, expanded)) {
        return error;
    }
    command.argv = {userShell(), "-c", expanded};
    return NO_ERROR;
}

USHORT buildShellCommand(const std::string& inputs, HostCommand& command) {
    std::string text = inputs;
    size_t first = text.find_first_not_of(" \t");
    text = first == std::string::npos ? std::string() : text.substr(first);
    std::string lead = lowerCased(text.substr(0, 2));
    bool commandGiven = false;
    if ((lead == "/c" || lead == "/k") && (text.size() == 2 || isSpace(text[2]))) {
        text = text.substr(text.size() > 2 ? 3 : 2);
        commandGiven = true;
    }
    takePauseSuffix(text, command);
    command.argv = {userShell()};
    if (text.find_first_not_of(" \t") == std::string::npos && !command.pauseAfter) {
        // "/C " with nothing after it runs an empty command, which ends at once;
        // without "/C" the shell is started for the user to type in.
        if (commandGiven) command.argv.insert(command.argv.end(), {"-c", ""});
        return NO_ERROR;
    }
    std::vector<Word> words = wordsOf(text);
    std::string hostName;
    if (words.size() == 1) {
        std::string word = text.substr(words[0].start, words[0].length);
        // The entry its short name means, else the entry of that very host name.
        bool named = hostfsHostNameFor(word, hostName) ||
                     (hostfsHasHostEntry(word) && (hostName = word, true));
        if (named && hasRunnableExtension(word)) {
            command.argv.insert(command.argv.end(), {"-c", "./" + shellQuoted(hostName)});
            return NO_ERROR;
        }
    }
    command.argv.insert(command.argv.end(), {"-c", translateShellNames(text, 1)});
    return NO_ERROR;
}

std::string fromStartFolder(const std::string& path) {
    if (path[0] == '/') return path;
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) return path;
    return std::string(folder) + "/" + path;
}

USHORT buildEditorCommand(const std::string& argument, HostCommand& command) {
    std::string editor = environmentValue("VISUAL");
    if (editor.find_first_not_of(" \t") == std::string::npos) editor = environmentValue("EDITOR");
    std::string path;
    if (editor.find_first_not_of(" \t") == std::string::npos) {
        if (!findProgram("editor", command.folder, path) && !findProgram("vi", command.folder, path)) {
            return ERROR_FILE_NOT_FOUND;
        }
        command.argv = {path};
    } else if (editor.find_first_of(" \t") != std::string::npos) {
        // An editor setting with options of its own is the user's shell text;
        // the file still reaches it as one argument of its own.
        command.argv = {"/bin/sh", "-c", editor + " \"$@\"", "sh"};
    } else {
        if (!findProgram(editor, command.folder, path)) return ERROR_FILE_NOT_FOUND;
        command.argv = {path};
    }
    // The editor is given the configuration path, which means a file relative
    // to the folder the program started in (the process's own working
    // directory, which never moves), not to the panel's folder the editor runs in.
    if (!argument.empty()) command.argv.push_back(fromStartFolder(argument));
    return NO_ERROR;
}

}  // namespace

USHORT buildHostCommand(const STARTDATA& data, HostCommand& command) {
    command = HostCommand{};
    command.folder = hostfsCurrentFolder();
    // Text typed on the screen is CP437; the host's programs take UTF-8.
    std::string name = utf8FromCp437(data.PgmName ? data.PgmName : "");
    std::string inputs = utf8FromCp437(data.PgmInputs ? data.PgmInputs : "");
    std::string program = lowerCased(name);
    if (program == "cmd.exe" || program == "command.com") {
        if (data.PgmTemplate)
            return buildUserCommand(utf8FromCp437(data.PgmTemplate),
                                    utf8FromCp437(data.PgmEntryName ? data.PgmEntryName : ""), command);
        return buildShellCommand(inputs, command);
    }
    if (program == "e.exe") return buildEditorCommand(inputs, command);
    std::string path;
    if (!findProgram(name, command.folder, path)) return ERROR_FILE_NOT_FOUND;
    command.argv = {path};
    std::string argument = translatePlainNames(inputs, 0);
    // An entry whose own host name begins with "-" would be taken for an option.
    if (argument[0] == '-' && hostfsHasHostEntry(argument)) argument = "./" + argument;
    if (!argument.empty()) command.argv.push_back(argument);
    return NO_ERROR;
}

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string programSearchPath() {
    const char* path = std::getenv("PATH");
    return path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
}

bool findProgram(const std::string& name, const std::string& folder, std::string& path) {
    return resolveProgram(name, folder, programSearchPath(), path);
}

bool resolveProgram(const std::string& name, const std::string& folder, const std::string& path,
                    std::string& resolved) {
    if (name.empty()) return false;
    auto inFolder = [&](const std::string& p) { return p[0] == '/' ? p : folder + "/" + p; };
    if (name.find('/') != std::string::npos) {
        resolved = inFolder(name);
        return isExecutableFile(resolved);
    }
    size_t start = 0;
    for (;;) {
        size_t end = path.find(':', start);
        std::string directory = path.substr(start, end == std::string::npos ? end : end - start);
        std::string candidate = inFolder(directory.empty() ? "." : directory) + "/" + name;
        if (isExecutableFile(candidate)) {
            resolved = candidate;
            return true;
        }
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// Single quotes for the shell: the text reaches the program as one word,
// whatever characters it holds.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}
