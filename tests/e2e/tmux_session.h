// A private tmux server in a temporary folder, for running the real program
// in a real terminal: start it, type, inject mouse reports, read the screen.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// One cell of the captured screen: its glyph (UTF-8) and colours as ANSI
// colour numbers (0 to 15; -1 for the terminal's default).
struct ScreenCell {
    std::string glyph;
    int foreground = -1;
    int background = -1;
};

class TmuxSession {
public:
    // Makes the temporary folder (with a drive folder "c" and a home folder)
    // but starts nothing yet.
    TmuxSession();
    // Kills the server and removes the folder.
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    const std::string& folder() const { return folder_; }
    std::string driveFolder() const { return folder_ + "/c"; }

    // Starts the server with one window of the given size running argv, with
    // HOME and TMPDIR in the folder (and XDG_CONFIG_HOME unset, so the user's
    // own configuration is looked for there too), KORVANEL_DRIVES (C: =
    // driveFolder()), TERM, KORVANEL_SESSION=tmux, KORVANEL_COLOURS=palette
    // and a plain prompt set, and then the settings of setEnvironment.
    bool start(const std::vector<std::string>& argv, unsigned width = 80, unsigned height = 25);
    // A "NAME=value" setting for the programs that start() runs.
    void setEnvironment(const std::string& setting) { environment_.push_back(setting); }
    // The program itself, started in driveFolder(), with these arguments.
    bool startProgram(unsigned width = 80, unsigned height = 25,
                      const std::vector<std::string>& arguments = {});
    // A POSIX shell, to start the program from and to see the terminal after it.
    bool startShell(unsigned width = 80, unsigned height = 25);

    // tmux key names ("Enter", "Up", "M-F1", ...).
    void sendKeys(const std::vector<std::string>& keys);
    // Text typed as it is.
    void typeText(const std::string& text);
    // Raw bytes, as the terminal would send them (mouse reports, for instance).
    void sendBytes(const std::string& bytes);
    // Many raw bytes at once, as a paste into the terminal gives them
    // (through a tmux buffer, with no bracketing and no change of line ends).
    void pasteBytes(const std::string& bytes);
    // An SGR mouse report for a cell (row and column from 0).
    void sendMouse(unsigned button, unsigned row, unsigned col, bool release = false);
    void resize(unsigned width, unsigned height);
    // Copies from now on all that the pane's program writes into a file of
    // the folder; "" stops it.
    void recordOutput(const std::string& file);

    // The screen as text, one line per row; with escapes, the colours too.
    std::string screen(bool escapes = false);
    std::vector<std::string> rows();
    // The screen cell by cell, with colours.
    std::vector<std::vector<ScreenCell>> cells();
    // A tmux format of the pane, such as "#{mouse_any_flag}".
    std::string paneFormat(const std::string& format);
    // The process that the pane runs, and its first child (the program
    // started from the shell), or -1.
    int panePid();
    int childOfPane();

    // Waits until the condition holds, or the deadline passes; false then.
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds deadline = std::chrono::milliseconds(8000));
    bool waitForText(const std::string& text,
                     std::chrono::milliseconds deadline = std::chrono::milliseconds(8000));
    bool waitForNoText(const std::string& text,
                       std::chrono::milliseconds deadline = std::chrono::milliseconds(8000));

    // Runs tmux with these arguments on the private server; its output.
    std::string tmux(const std::vector<std::string>& arguments, int* status = nullptr);

private:
    std::string folder_;
    std::string socket_;
    bool started_ = false;
    std::vector<std::string> environment_;
};

// Walks one captured line ("capture-pane -e" output) in order: rendition is
// given the parameters of each SGR sequence, glyph each character (UTF-8);
// other sequences are passed over.
void walkCapturedLine(const std::string& line,
                      const std::function<void(const std::string&)>& rendition,
                      const std::function<void(const std::string&)>& glyph);

// The numbers of an SGR sequence's parameters ("1;;33": 1, 0, 33); none
// stands for a 0.
std::vector<int> renditionValues(const std::string& parameters);

// The cells of one captured line; the colours carry over from one line to
// the next.
std::vector<ScreenCell> parseCapturedLine(const std::string& line, int& foreground,
                                          int& background);

// The text of a row with the trailing blanks taken off.
std::string trimmedRight(const std::string& text);
// The text as one word of a line typed into sh (a path with blanks or quotes,
// say): in single quotes, each single quote in it closed, escaped and reopened.
std::string shellWord(const std::string& text);

// The words as the null-ended array of pointers that exec and posix_spawn
// take; valid while the words are.
std::vector<char*> execWords(const std::vector<std::string>& words);

// All that can be read from fd until every writer has closed it; fd is
// closed then.
std::string readUntilClosed(int fd);

// The whole text of a file; empty when it cannot be read.
std::string fileText(const std::string& path);

// Whether a process that is not our child has ended: gone, or a zombie its
// parent (the pane's shell) has not reaped yet.
bool processEnded(int pid);
