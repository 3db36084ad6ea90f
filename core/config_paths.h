// Where the configuration file is looked for when no argument names one, in
// the order of the search: the user's own, the file beside the program, the
// one installed with it. The first that is there is the file in use.
#pragma once

#include <cstddef>

// As configPath: 79 characters and the terminator.
constexpr size_t CONFIG_PATH_SIZE = 80;
// Room for the program's own path, as DosGetModName gives it.
constexpr size_t PROGRAM_PATH_SIZE = 4096;

// Each puts the place's path into path and is false when the place has no
// path here or its path does not fit capacity.

// $XDG_CONFIG_HOME/korvanel/korvanel.ini, or $HOME/.config/korvanel/korvanel.ini
// when XDG_CONFIG_HOME is unset, empty or not an absolute path; none without HOME.
bool userConfigPath(char* path, size_t capacity);
// The program's path with its extension replaced by ".ini": drive, directory
// (up to the last "\" or "/"), name (up to its last full stop) cut to 8
// characters, then ".ini".
bool besideProgramConfigPath(const char* programPath, char* path, size_t capacity);
// korvanel.ini in the data folder installed with the program, found from the
// folder of the program's real path: P/bin/korvanel has P/share/korvanel.
bool installedConfigPath(const char* programPath, char* path, size_t capacity);

// Whether anything is there (of any kind: what is not a regular file is
// refused when it is read, with the usual box).
bool configFileIsThere(const char* path);

// The path of the first place of the search whose file is there; false when
// none is. Without the program's path (null) only the user's own is looked at.
bool findConfigFile(const char* programPath, char* path, size_t capacity);
