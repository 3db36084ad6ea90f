// The configuration file: user commands, switches and colours.
#pragma once

// Reads configPath into the settings; only the keys the file names change.
void readConfiguration();
// Opens the configuration file in the editor (F1, Help).
void editConfiguration();
// Reads the configuration file again (F10, Options).
void reloadConfiguration();
