// Start-up and the main loop.
#include "program/startup.h"

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/config_paths.h"
#include "core/state.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "panels/display.h"

namespace {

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

// A path that does not fit is refused rather than cut into another path.
void refuseConfigPath() {
    state.settings.configPath[0] = '\0';
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer, "configuration path too long");
    showMessage(state.messageBuffer, state.colours.errorColour);
}

// Without an argument the first place of the search whose file is there is
// used; when none is, the file beside the program, which then gets the usual
// box. The program's path is asked for once; without it only the user's own
// file can be found, and its failure is reported as before. False when no
// path is left to read.
bool chooseConfigPath() {
    char programPath[PROGRAM_PATH_SIZE];
    state.lastReturnCode = DosGetModName(0, sizeof programPath, programPath);
    USHORT programPathError = state.lastReturnCode;
    const char* known = programPathError == NO_ERROR ? programPath : nullptr;
    if (findConfigFile(known, state.settings.configPath, sizeof state.settings.configPath))
        return true;
    if (!known) {
        state.settings.configPath[0] = '\0';
        reportError("program path error = SYS%.4hu", programPathError);
        return false;
    }
    if (!besideProgramConfigPath(programPath, state.settings.configPath,
                                 sizeof state.settings.configPath)) {
        refuseConfigPath();
        return false;
    }
    return true;
}

}  // namespace

void resolveConfigPath(int argc, char** argv) {
    state.settings.configFromArgument = argc == 2;
    if (argc == 1) {
        if (!chooseConfigPath()) return;
    } else if (argc == 2) {
        if (std::strlen(argv[1]) >= sizeof state.settings.configPath) {
            refuseConfigPath();
            return;
        }
        std::snprintf(state.settings.configPath, sizeof state.settings.configPath, "%s", argv[1]);
    } else {
        writeStandardOutput("\nprogram started incorrectly - too many arguments\n");
        // A refusal that nobody could read must not look like a clean end.
        endProgram(state.lastReturnCode == NO_ERROR ? 0 : 1);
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
            endAfterFatalError();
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
