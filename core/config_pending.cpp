// Placeholder until the configuration file lands.
#include "core/config.h"

void readConfiguration() {}
void editConfiguration() {}
void reloadConfiguration() {}
