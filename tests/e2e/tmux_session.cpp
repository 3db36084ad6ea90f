/*
 * Drives a private tmux server through the tmux command line and turns what its pane shows into
 * plain rows or coloured cells. Input and queries end in tmux(), which adds the private socket and
 * passes the words to runProgram() to spawn and wait for. The flag started_ is shared state: it
 * turns on output capture and makes the destructor kill the server, so a successful start() comes
 * before any query. Colours take the path from screen(true) through parseCapturedLine() and
 * walkCapturedLine(). The pane's program runs on its own time, so results are polled with
 * waitUntil().
 */
#include "tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs argv, waits for it and returns what it wrote to standard output. A
// command that starts the server must not capture: the server would hold the
// pipe open for ever.
std::string runProgram(const std::vector<std::string>& argv, int* status, bool capture = true) {
    // The pipe is made even without capture: the child then keeps no copy of the writing end, so
    // the read below ends at once with empty text.
    int out[2];
    if (pipe(out) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The actions run in the child in the order added, so out[1] is closed only after it was
    // copied to descriptor 1.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args = execWords(argv);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our own writing end must go before the read, which would otherwise wait for an end of file
    // that this descriptor holds back.
    close(out[1]);
    // Reading comes before waiting: a child that fills the pipe blocks until someone reads, and
    // would never exit if waitpid came first. This call also closes out[0].
    std::string text = readUntilClosed(out[0]);
    // A raw wait status, not an exit code; 0 still means a normal exit with code 0, and -1 stays
    // when nothing was spawned.
    int result = -1;
    if (spawned == 0) waitpid(pid, &result, 0);
    if (status) *status = result;
    return text;
}

// Applies the parameters of one SGR sequence to the current colours.
void applyGraphicRendition(const std::string& parameters, int& foreground, int& background) {
    std::vector<int> values = renditionValues(parameters);
    // For "1;31;44" the 1 matches nothing, 31 makes the foreground 1 and 44 the background 4. The
    // bright ranges land on 8 to 15, so 91 gives 9.
    for (size_t i = 0; i < values.size(); ++i) {
        int v = values[i];
        if (v == 0) foreground = background = -1;
        if (v >= 30 && v <= 37) foreground = v - 30;
        if (v >= 90 && v <= 97) foreground = v - 90 + 8;
        if (v == 39) foreground = -1;
        if (v >= 40 && v <= 47) background = v - 40;
        if (v >= 100 && v <= 107) background = v - 100 + 8;
        if (v == 49) background = -1;
        // The indexed form takes three values: "38;5;12" sets the foreground to 12. Skipping two
        // keeps the 5 and the 12 from being read as parameters of their own.
        if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
            (v == 38 ? foreground : background) = values[i + 2];
            i += 2;
        }
    }
}

}  // namespace

std::vector<int> renditionValues(const std::string& parameters) {
    std::vector<int> values;
    std::stringstream in(parameters);
    for (std::string part; std::getline(in, part, ';');)
        values.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
    // An empty string yields no parts at all, yet ESC[m is a reset, so it has to come out as a
    // single 0.
    if (values.empty()) values.push_back(0);
    return values;
}

void walkCapturedLine(const std::string& line,
                      const std::function<void(const std::string&)>& rendition,
                      const std::function<void(const std::string&)>& glyph) {
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            // A sequence runs up to its final byte, 0x40 to 0x7E. In "\x1b[1;31mA" the search
            // stops at the m at index 6, rendition gets "1;31", and the walk resumes at 7 with the
            // A.
            size_t end = i + 2;
            while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) ++end;
            if (end < line.size() && line[end] == 'm') rendition(line.substr(i + 2, end - i - 2));
            // For a sequence cut off by the end of the line this lies past the size, which ends
            // the loop.
            i = end + 1;
            continue;
        }
        // UTF-8 continuation bytes have the form 10xxxxxx, so they join the byte before them: 0xC3
        // 0xA9 is passed on as one glyph of length 2.
        size_t length = 1;
        while (i + length < line.size() &&
               (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80)
            ++length;
        glyph(line.substr(i, length));
        i += length;
    }
}

// The walk goes from left to right, so each glyph copies the colours as the sequences before it
// left them. The caller's variables keep the last colours for the next line.
std::vector<ScreenCell> parseCapturedLine(const std::string& line, int& foreground,
                                          int& background) {
    std::vector<ScreenCell> cells;
    walkCapturedLine(
        line,
        [&](const std::string& parameters) {
            applyGraphicRendition(parameters, foreground, background);
        },
        [&](const std::string& glyph) {
            cells.push_back(ScreenCell{glyph, foreground, background});
        });
    return cells;
}

std::string trimmedRight(const std::string& text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

std::string shellWord(const std::string& text) {
    std::string word = "'";
    // Nothing can be escaped inside single quotes, so it's becomes 'it'\''s'.
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::vector<char*> execWords(const std::vector<std::string>& words) {
    std::vector<char*> pointers;
    // The pointers lead into the caller's strings, with no copy made; the cast only meets the
    // parameter type of exec, which does not write to the words.
    for (const std::string& word : words) pointers.push_back(const_cast<char*>(word.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

std::string readUntilClosed(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    close(fd);
    return text;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool processEnded(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    // No stat entry can be read for a process that is gone.
    if (!std::getline(stat, text)) return true;
    // The name in parentheses may itself hold blanks and parentheses, so the last one counts. In
    // "42 (a) b) Z 1" it is at index 8, and the state letter is two further on, at 10.
    size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TmuxSession::TmuxSession() {
    // mkdtemp writes the chosen name over the X characters in place, so it needs a modifiable
    // string.
    std::string pattern = (fs::temp_directory_path() / "korvanel-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data())) folder_ = pattern;
    socket_ = folder_ + "/tmux.sock";
    fs::create_directories(driveFolder());
    fs::create_directories(folder_ + "/home");
    fs::create_directories(folder_ + "/tmp");
}

TmuxSession::~TmuxSession() {
    // The server goes first, since its socket and the home of its programs lie in the folder
    // removed next.
    if (started_) tmux({"kill-server"});
    if (!folder_.empty()) fs::remove_all(folder_);
}

std::string TmuxSession::tmux(const std::vector<std::string>& arguments, int* status) {
    // The socket keeps this server apart from one the user may be running, and the empty
    // configuration keeps the user's settings out.
    std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProgram(argv, status, started_);
}

bool TmuxSession::start(const std::vector<std::string>& argv, unsigned width, unsigned height) {
    // clang-format off
    std::vector<std::string> args = {
        "new-session", "-d", "-s", "main",
        "-x", std::to_string(width), "-y", std::to_string(height), "--",
        "env", "-u", "ENV", "-u", "TMUX_PANE", "-u", "XDG_RUNTIME_DIR", "-u", "XDG_CONFIG_HOME",
        "HOME=" + folder_ + "/home", "TMPDIR=" + folder_ + "/tmp",
        "KORVANEL_DRIVES=C=" + driveFolder(), "TERM=tmux-256color", "KORVANEL_SESSION=tmux",
        "KORVANEL_COLOURS=palette", "PS1=$ "};
    // clang-format on
    // The palette numbers, so that the colours read back are the attribute's
    // 16 whatever COLORTERM the tests inherit; a test of the other depths
    // sets KORVANEL_COLOURS= (empty, no setting).
    args.insert(args.end(), environment_.begin(), environment_.end());
    // The env command takes assignments in order, the last one winning, so settings from
    // setEnvironment() override the defaults above. The program's words must follow them all.
    args.insert(args.end(), argv.begin(), argv.end());
    // Begins as a failure because runProgram() leaves it alone when it cannot make its pipe.
    int status = -1;
    tmux(args, &status);  // not captured: started_ is still false
    started_ = status == 0;
    // The first window stays when its program ends, so that its last screen
    // can be read; windows opened by sessions close as usual.
    if (started_) tmux({"set-option", "-w", "-t", "main:0", "remain-on-exit", "on"});
    return started_;
}

bool TmuxSession::startProgram(unsigned width, unsigned height,
                               const std::vector<std::string>& arguments) {
    // The word after the script becomes $0 and the drive folder $1; after the shift, "$@" is the
    // program with its arguments. Passing them as parameters spares any quoting, and exec puts the
    // program in the shell's place, so panePid() is the program itself.
    std::vector<std::string> argv = {"sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh",
                                     driveFolder(), KORVANEL_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return start(argv, width, height);
}

bool TmuxSession::startShell(unsigned width, unsigned height) {
    // Here the pane's process is the interactive shell, and a program started from it is found by
    // childOfPane().
    return start({"sh", "-c", "cd \"$1\" && exec sh", "sh", driveFolder()}, width, height);
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "main"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void TmuxSession::typeText(const std::string& text) {
    // With -l the text is not looked up as key names: "Enter" types five letters.
    tmux({"send-keys", "-t", "main", "-l", text});
}

void TmuxSession::sendBytes(const std::string& bytes) {
    std::vector<std::string> args = {"send-keys", "-t", "main", "-H"};
    // The unsigned type matters: a negative char would be widened and print as ffffffc3 instead of
    // c3.
    for (unsigned char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", c);
        args.push_back(hex);
    }
    tmux(args);
}

void TmuxSession::pasteBytes(const std::string& bytes) {
    std::string file = folder_ + "/paste.bin";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before tmux loads it.
    std::ofstream(file, std::ios::binary) << bytes;
    tmux({"load-buffer", "-b", "paste", file});
    // -r keeps line feeds from being turned into carriage returns, and -d deletes the buffer after
    // the paste.
    tmux({"paste-buffer", "-r", "-d", "-b", "paste", "-t", "main"});
    fs::remove(file);
}

void TmuxSession::sendMouse(unsigned button, unsigned row, unsigned col, bool release) {
    // SGR reports count from 1 and give the column first: button 0 at row 2, column 5 is sent as
    // "\x1b[<0;6;3M". The final letter tells a press (M) from a release (m).
    sendBytes("\x1b[<" + std::to_string(button) + ";" + std::to_string(col + 1) + ";" +
              std::to_string(row + 1) + (release ? "m" : "M"));
}

void TmuxSession::resize(unsigned width, unsigned height) {
    tmux(
        {"resize-window", "-t", "main", "-x", std::to_string(width), "-y", std::to_string(height)});
}

void TmuxSession::recordOutput(const std::string& file) {
    if (file.empty()) {
        // Without a command, pipe-pane closes the pipe that is open.
        tmux({"pipe-pane", "-t", "main"});
        return;
    }
    // tmux runs this with a shell; the path is of our own folder, made by
    // mkdtemp, so it holds no quote.
    tmux({"pipe-pane", "-O", "-t", "main", "exec cat >> '" + folder_ + "/" + file + "'"});
}

std::string TmuxSession::screen(bool escapes) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "main"};
    if (escapes) args.push_back("-e");
    return tmux(args);
}

std::vector<std::string> TmuxSession::rows() {
    std::vector<std::string> lines;
    std::istringstream in(screen());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::vector<ScreenCell>> TmuxSession::cells() {
    std::vector<std::vector<ScreenCell>> screenCells;
    std::istringstream in(screen(true));
    // Declared outside the loop because a colour set on one row can hold on the next without being
    // sent again.
    int foreground = -1, background = -1;
    for (std::string line; std::getline(in, line);)
        screenCells.push_back(parseCapturedLine(line, foreground, background));
    return screenCells;
}

std::string TmuxSession::paneFormat(const std::string& format) {
    std::string text = tmux({"display-message", "-p", "-t", "main", format});
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

int TmuxSession::panePid() {
    std::string pid = paneFormat("#{pane_pid}");
    return pid.empty() ? -1 : std::atoi(pid.c_str());
}

int TmuxSession::childOfPane() {
    int pid = panePid();
    if (pid <= 0) return -1;
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    int child = -1;
    // The file lists process numbers parted by blanks; the read takes the first, and fails when
    // there is no child.
    return children >> child ? child : -1;
}

bool TmuxSession::waitUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Tested before the deadline, so the condition runs at least once, even with a deadline of
        // zero.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::waitForText(const std::string& text, std::chrono::milliseconds deadline) {
    // The screen is searched as one string with its line breaks, so text that wraps onto a second
    // row is not found.
    return waitUntil([&] { return screen().find(text) != std::string::npos; }, deadline);
}

bool TmuxSession::waitForNoText(const std::string& text, std::chrono::milliseconds deadline) {
    // This also holds when the text has not appeared yet, so a caller expecting it to vanish
    // should first wait for it with waitForText().
    return waitUntil([&] { return screen().find(text) == std::string::npos; }, deadline);
}
