// Start-up and the main loop.
#include "program/startup.h"

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/state.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "panels/display.h"

namespace {

// Capacities of the pieces of the program path; configPath itself holds 79.
constexpr size_t DRIVE_PART = 3;       // letter, colon, terminator
constexpr size_t DIRECTORY_PART = 80;  // only configPath's capacity limits the whole
constexpr size_t NAME_PART = 9;        // 8 characters
constexpr size_t PROGRAM_PATH = 4096;

void writeStandardOutput(const char* text) {
    USHORT written = 0;
    state.lastReturnCode = DosWrite(STDOUT_HANDLE, text, USHORT(std::strlen(text)), &written);
}

void showBanner() {
    char title[] = "Korvanel";
    char credit[] = "written by the Korvanel authors";
    showWaitBox(title, credit);
}

void sleepDuringBanner() {
    state.lastReturnCode = DosSleep(2500);
    if (state.lastReturnCode != NO_ERROR) {
        char text[80];
        std::snprintf(text, sizeof text, "error putting to sleep = SYS%.4hu", state.lastReturnCode);
        writeStandardOutput(text);
        writeStandardOutput("\n");
        endProgram(1);
    }
}

// Copies at most count characters of text into a part of capacity bytes;
// false when they do not fit.
bool copyPart(char* part, size_t capacity, const char* text, size_t count) {
    if (count >= capacity) return false;
    std::memcpy(part, text, count);
    part[count] = '\0';
    return true;
}

// The program's own path with its extension replaced by ".ini": drive,
// directory (up to the last "\" or "/"), name (up to its last full stop) cut to
// 8 characters, then ".ini". False when it does not fit.
bool buildDefaultConfigPath(const char* programPath) {
    char drive[DRIVE_PART] = "";
    char directory[DIRECTORY_PART] = "";
    char name[NAME_PART] = "";

    const char* rest = programPath;
    if (rest[0] != '\0' && rest[1] == ':') {
        copyPart(drive, sizeof drive, rest, 2);
        rest += 2;
    }
    const char* lastSlash = nullptr;
    for (const char* p = rest; *p; ++p)
        if (*p == '\\' || *p == '/') lastSlash = p;
    const char* fileName = rest;
    if (lastSlash) {
        if (!copyPart(directory, sizeof directory, rest, size_t(lastSlash - rest + 1))) return false;
        fileName = lastSlash + 1;
    }
    // The name ends at the last full stop; the extension after it, whatever
    // it was, becomes ".ini".
    const char* dot = std::strrchr(fileName, '.');
    size_t nameLength = dot ? size_t(dot - fileName) : std::strlen(fileName);
    copyPart(name, sizeof name, fileName, nameLength < 8 ? nameLength : 8);

    int length = std::snprintf(state.settings.configPath, sizeof state.settings.configPath,
                               "%s%s%s.ini", drive, directory, name);
    return length >= 0 && size_t(length) < sizeof state.settings.configPath;
}

// A path that does not fit is refused rather than cut into another path.
void refuseConfigPath() {
    state.settings.configPath[0] = '\0';
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer, "configuration path too long");
    showMessage(state.messageBuffer, state.colours.errorColour);
}

}  // namespace

void resolveConfigPath(int argc, char** argv) {
    if (argc == 1) {
        char programPath[PROGRAM_PATH];
        state.lastReturnCode = DosGetModName(0, sizeof programPath, programPath);
        if (state.lastReturnCode != NO_ERROR) {
            state.settings.configPath[0] = '\0';
            reportError("program path error = SYS%.4hu", state.lastReturnCode);
            return;
        }
        if (!buildDefaultConfigPath(programPath)) {
            refuseConfigPath();
            return;
        }
    } else if (argc == 2) {
        if (std::strlen(argv[1]) >= sizeof state.settings.configPath) {
            refuseConfigPath();
            return;
        }
        std::snprintf(state.settings.configPath, sizeof state.settings.configPath, "%s", argv[1]);
    } else {
        writeStandardOutput("\nprogram started incorrectly - too many arguments\n");
        endProgram(0);
    }
    if (!readConfiguration()) reportUnreadableConfiguration();
}

void runMainLoop() {
    for (;;) {
        while (pollMouse() != 0) {
        }
        while (pollKeyboard() != 0) {
        }
        state.lastReturnCode = DosSleep(10);
        if (state.lastReturnCode != NO_ERROR) {
            std::snprintf(state.messageBuffer, sizeof state.messageBuffer,
                          "error putting to sleep = SYS%.4hu", state.lastReturnCode);
            showMessage(state.messageBuffer, 0x4F);
            endProgram(1);
        }
    }
}

void korvanelMain(int argc, char** argv) {
    // The defaults come before the banner so that the banner has its colours.
    initDefaults();
    showBanner();
    sleepDuringBanner();
    initMouse();
    resolveConfigPath(argc, argv);
    hideWaitBox();
    drawScreenFrame();
    refreshPanels();
    runMainLoop();
}
