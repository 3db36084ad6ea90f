// The configuration file: user commands, switches and colours.
#pragma once

// Reads configPath into the settings; only the keys the file names change.
// False when the file cannot be opened or read; the caller reports it.
bool readConfiguration();
