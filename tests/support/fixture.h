// The base of the behaviour tests: the test backend, a fresh ProgramState with
// its defaults, and a temporary folder that holds the drives.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/os2.h"
#include "platform/test/test_backend.h"

namespace tb = testbackend;

// Clears ProgramState to its zero start state (it is too large for the stack).
void clearProgramState();

class KorvanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary folder of this test; every file the test touches is below it.
    const std::string& root() const { return root_; }
    // The folder of drive C: (root()/c), made by SetUp and configured as the only drive.
    std::string driveC() const { return root_ + "/c"; }

    // Replaces the drive table ("C=<folder>;D=<folder>"), starting in startFolder.
    void configureDrives(const std::string& table, const std::string& startFolder);

    // Files and folders below root(); parents are made as needed.
    void makeDir(const std::string& path);
    void makeFile(const std::string& path, const std::string& content = "");
    void setModified(const std::string& path, int year, int month, int day, int hour, int minute,
                     int second = 0);
    bool exists(const std::string& path) const;
    std::string readFile(const std::string& path) const;

    // Runs korvanelMain with these arguments (after the program name) on the
    // program thread until it first waits for input or ends.
    void runKorvanel(const std::vector<std::string>& arguments = {});

    // The screen row as text, and the attributes of a row.
    static std::string row(unsigned r) { return tb::rowText(r); }
    static std::string attributes(unsigned r) { return tb::rowAttributes(r); }
    // Every row, its text followed by its attributes: what a test compares to
    // see that nothing on the screen changed.
    static std::vector<std::string> screenRows() {
        std::vector<std::string> rows;
        for (unsigned r = 0; r < SCREEN_ROWS; ++r) rows.push_back(row(r) + attributes(r));
        return rows;
    }

private:
    std::string root_;
    // HOME and XDG_CONFIG_HOME as they were before the test (nullopt: unset).
    std::optional<std::string> savedHome_, savedConfigHome_;
    std::vector<std::string> argumentStorage_;
    std::vector<char*> argv_;
};

// The current folder of a drive (0: the current drive) as DosQCurDir gives
// it, or "<error>" when it fails.
inline std::string currentDirectory(USHORT drive = 0) {
    char buffer[256];
    USHORT length = sizeof buffer;
    if (DosQCurDir(drive, buffer, &length) != NO_ERROR) return "<error>";
    return buffer;
}

// Runs body on the test's thread and returns the exit code it ended with, or -1.
template <typename Body>
int exitCodeOf(Body body) {
    try {
        body();
    } catch (const tb::ProgramExit& exit) {
        return exit.code;
    }
    return -1;
}
