// Help: the configuration file opens in the editor.
#include "commands/commands.h"
#include "core/state.h"
#include "dialogs/boxes.h"
#include "launch/sessions.h"

void editConfiguration() {
    char firstLine[] = "please wait";
    char secondLine[] = "loading configuration file...";
    showWaitBox(firstLine, secondLine);
    DosSleep(1000);
    startProgram("e.exe", state.settings.configPath);
    hideWaitBox();
}
