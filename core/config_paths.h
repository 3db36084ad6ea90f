// Where the configuration file is looked for when no argument names one.
#pragma once

#include <cstddef>

// The places in the order of the search: the first whose file is there is
// the file in use.
enum class ConfigPlace { UserOwn, BesideProgram, Installed };
constexpr unsigned CONFIG_PLACE_COUNT = 3;

// As configPath: 79 characters and the terminator.
constexpr size_t CONFIG_PATH_SIZE = 80;

// The path of a place into path. False when the place has no path here (no
// HOME for the user's own, no program path) or the path does not fit.
//   UserOwn:       $XDG_CONFIG_HOME/korvanel/korvanel.ini, or
//                  $HOME/.config/korvanel/korvanel.ini when XDG_CONFIG_HOME is
//                  unset, empty or not an absolute path;
//   BesideProgram: the program's path with its extension made ".ini";
//   Installed:     korvanel.ini in the data folder, found from the folder of
//                  the program's real path (P/bin/korvanel: P/share/korvanel).
bool configPlacePath(ConfigPlace place, char* path, size_t capacity);

// The path of the first place whose file is there (of any kind: what is not
// a regular file is refused when it is read); false when none is.
bool findConfigFile(char* path, size_t capacity);
