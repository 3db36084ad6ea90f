// Options: the configuration file is read again.
#include "commands/commands.h"
#include "core/config.h"
#include "core/state.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"

void reloadConfiguration() {
    char firstLine[] = "please wait";
    char secondLine[] = "reading configuration file...";
    showWaitBox(firstLine, secondLine);
    DosSleep(1000);
    // Defaults are not set again first, so a key removed from the file keeps the value it had
    // before.
    if (!readConfiguration()) reportUnreadableConfiguration();
    hideWaitBox();
}
