// Help: the user's own configuration file opens in the editor. The first
// time, when it is not there yet, it is made as a copy of the file in use;
// from then on it is the file in use, as the search at start-up would find.
#include <cstring>

#include "commands/commands.h"
#include "core/config_paths.h"
#include "core/state.h"
#include "core/text.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "launch/sessions.h"
#include "platform/config_files.h"

namespace {

// Whether the folder that holds path is there.
bool folderIsThere(const char* path) {
    char folder[CONFIG_PATH_SIZE];
    copyBounded(folder, sizeof folder, path);
    char* lastSlash = std::strrchr(folder, '/');
    if (!lastSlash || lastSlash == folder) return true;
    *lastSlash = '\0';
    return configFileIsThere(folder);
}

// Makes the user's own file the file in use, copying the file in use there
// first when it is not there yet. A file named as the argument stays the
// file in use, and so does any file when the user has no place of their own
// (no HOME). False, after the box, when the user's own cannot be made: no
// folder for it. A file in use that cannot be read gives no copy, but the
// folder is made, and the editor makes the file when the user saves it.
bool useOwnConfiguration() {
    char own[CONFIG_PATH_SIZE];
    if (state.settings.configFromArgument || !userConfigPath(own, sizeof own)) return true;
    if (!configFileIsThere(own)) {
        state.lastReturnCode = CfgMakeCopy(state.settings.configPath, own);
        if (state.lastReturnCode != NO_ERROR && !folderIsThere(own)) {
            reportUnusableConfiguration(own);
            return false;
        }
    }
    copyBounded(state.settings.configPath, sizeof state.settings.configPath, own);
    return true;
}

}  // namespace

void editConfiguration() {
    char firstLine[] = "please wait";
    char secondLine[] = "loading configuration file...";
    showWaitBox(firstLine, secondLine);
    DosSleep(1000);
    if (useOwnConfiguration()) startProgram("e.exe", state.settings.configPath);
    hideWaitBox();
}
