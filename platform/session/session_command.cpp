// What the old program names stand for on this host, and how the names of
// the argument string reach the program.
#include "platform/session/session_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/host/hostfs.h"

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

bool isExecutableFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program a name stands for: a name with '/' is a path (relative ones
// from the session's folder), any other is looked for on PATH.
bool findProgram(const std::string& name, const std::string& folder, std::string& path) {
    if (name.empty()) return false;
    if (name.find('/') != std::string::npos) {
        path = name[0] == '/' ? name : folder + "/" + name;
        return isExecutableFile(path);
    }
    std::string search = environmentValue("PATH");
    if (search.empty()) search = "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= search.size()) {
        size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        std::string directory = search.substr(start, end - start);
        start = end + 1;
        if (directory.empty()) directory = folder;
        std::string candidate = directory + "/" + name;
        if (isExecutableFile(candidate)) {
            path = candidate;
            return true;
        }
    }
    return false;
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

// The text with every word that is a short name of an entry of the current
// directory (and not a host name there) replaced by the entry's host name,
// quoted for the shell when quote is set. The first skipFirst words stay.
std::string translateNames(const std::string& text, bool quote, size_t skipFirst) {
    std::vector<Word> words = wordsOf(text);
    std::string result;
    size_t copied = 0;
    for (size_t i = skipFirst; i < words.size(); ++i) {
        std::string word = text.substr(words[i].start, words[i].length);
        std::string hostName;
        if (!hostfsHostNameFor(word, hostName)) continue;
        result += text.substr(copied, words[i].start - copied);
        result += quote ? shellQuoted(hostName) : hostName;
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

USHORT buildShellCommand(const std::string& inputs, HostCommand& command) {
    std::string text = inputs;
    size_t first = text.find_first_not_of(" \t");
    text = first == std::string::npos ? std::string() : text.substr(first);
    std::string lead = lowerCased(text.substr(0, 2));
    if ((lead == "/c" || lead == "/k") && (text.size() == 2 || isSpace(text[2]))) {
        text = text.substr(text.size() > 2 ? 3 : 2);
    }
    size_t suffix = std::strlen(PAUSE_SUFFIX);
    if (text.size() >= suffix && lowerCased(text.substr(text.size() - suffix)) == PAUSE_SUFFIX) {
        text.resize(text.size() - suffix);
        command.pauseAfter = true;
    }
    command.argv = {userShell()};
    if (text.find_first_not_of(" \t") == std::string::npos && !command.pauseAfter) {
        return NO_ERROR;  // an interactive shell
    }
    std::vector<Word> words = wordsOf(text);
    std::string hostName;
    if (words.size() == 1) {
        std::string word = text.substr(words[0].start, words[0].length);
        bool named = hostfsHasHostEntry(word) ? (hostName = word, true) : hostfsHostNameFor(word, hostName);
        if (named && hasRunnableExtension(word)) {
            command.argv.insert(command.argv.end(), {"-c", "./" + shellQuoted(hostName)});
            return NO_ERROR;
        }
    }
    command.argv.insert(command.argv.end(), {"-c", translateNames(text, true, 1)});
    return NO_ERROR;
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
    std::string file = translateNames(argument, false, 0);
    if (!file.empty()) command.argv.push_back(file);
    return NO_ERROR;
}

}  // namespace

USHORT buildHostCommand(const STARTDATA& data, HostCommand& command) {
    command = HostCommand{};
    command.folder = hostfsCurrentFolder();
    std::string name = data.PgmName ? data.PgmName : "";
    std::string inputs = data.PgmInputs ? data.PgmInputs : "";
    std::string program = lowerCased(name);
    if (program == "cmd.exe" || program == "command.com") return buildShellCommand(inputs, command);
    if (program == "e.exe") return buildEditorCommand(inputs, command);
    std::string path;
    if (!findProgram(name, command.folder, path)) return ERROR_FILE_NOT_FOUND;
    command.argv = {path};
    std::string argument = translateNames(inputs, false, 0);
    if (!argument.empty()) command.argv.push_back(argument);
    return NO_ERROR;
}
