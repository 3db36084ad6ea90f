// Where the configuration file is looked for: the user's own, beside the
// program, and the one installed with it.
#include "core/config_paths.h"

#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "platform/config_files.h"

namespace {

constexpr size_t PROGRAM_PATH = 4096;
// Capacities of the pieces of the path beside the program.
constexpr size_t DRIVE_PART = 3;       // letter, colon, terminator
constexpr size_t DIRECTORY_PART = 80;  // only the whole path's capacity limits it
constexpr size_t NAME_PART = 9;        // 8 characters

const char CONFIG_FILE_NAME[] = "korvanel.ini";

// The value of an environment setting, or null when it is unset or empty.
const char* settingValue(const char* name) {
    const char* value = nullptr;
    state.lastReturnCode = DosScanEnv(name, &value);
    if (state.lastReturnCode != NO_ERROR || value == nullptr || value[0] == '\0') return nullptr;
    return value;
}

// True when the formatted text fitted the buffer.
bool fitted(int length, size_t capacity) { return length >= 0 && size_t(length) < capacity; }

// A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules
// say, and HOME is used instead.
bool userOwnPath(char* path, size_t capacity) {
    const char* configHome = settingValue("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/')
        return fitted(std::snprintf(path, capacity, "%s/korvanel/%s", configHome, CONFIG_FILE_NAME),
                      capacity);
    const char* home = settingValue("HOME");
    if (!home) return false;
    return fitted(std::snprintf(path, capacity, "%s/.config/korvanel/%s", home, CONFIG_FILE_NAME),
                  capacity);
}

bool programPath(char* path, size_t capacity) {
    state.lastReturnCode = DosGetModName(0, USHORT(capacity), path);
    return state.lastReturnCode == NO_ERROR;
}

// Copies count characters of text into a part of capacity bytes; false when
// they do not fit.
bool copyPart(char* part, size_t capacity, const char* text, size_t count) {
    if (count >= capacity) return false;
    std::memcpy(part, text, count);
    part[count] = '\0';
    return true;
}

// The program's path with its extension replaced by ".ini": drive, directory
// (up to the last "\" or "/"), name (up to its last full stop) cut to 8
// characters, then ".ini".
bool besideProgramPath(char* path, size_t capacity) {
    char program[PROGRAM_PATH];
    if (!programPath(program, sizeof program)) return false;
    char drive[DRIVE_PART] = "";
    char directory[DIRECTORY_PART] = "";
    char name[NAME_PART] = "";

    const char* rest = program;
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
    const char* dot = std::strrchr(fileName, '.');
    size_t nameLength = dot ? size_t(dot - fileName) : std::strlen(fileName);
    copyPart(name, sizeof name, fileName, nameLength < 8 ? nameLength : 8);
    return fitted(std::snprintf(path, capacity, "%s%s%s.ini", drive, directory, name), capacity);
}

// KORVANEL_DATA_FROM_BIN (set by the build) leads from the installed
// program's folder to its data folder. The program's real path holds no "."
// or ".." and no link, so each leading "../" takes one folder off its end.
bool installedPath(char* path, size_t capacity) {
    char folder[PROGRAM_PATH];
    if (!programPath(folder, sizeof folder) || folder[0] != '/') return false;
    char* end = std::strrchr(folder, '/');
    *end = '\0';
    const char* relative = KORVANEL_DATA_FROM_BIN;
    while (std::strncmp(relative, "../", 3) == 0 || std::strcmp(relative, "..") == 0) {
        end = std::strrchr(folder, '/');
        if (!end) return false;
        *end = '\0';
        relative += relative[2] == '/' ? 3 : 2;
    }
    if (relative[0] == '\0')
        return fitted(std::snprintf(path, capacity, "%s/%s", folder, CONFIG_FILE_NAME), capacity);
    return fitted(
        std::snprintf(path, capacity, "%s/%s/%s", folder, relative, CONFIG_FILE_NAME), capacity);
}

bool isThere(const char* path) {
    state.lastReturnCode = CfgQueryPath(path);
    return state.lastReturnCode == NO_ERROR;
}

}  // namespace

bool configPlacePath(ConfigPlace place, char* path, size_t capacity) {
    switch (place) {
        case ConfigPlace::UserOwn: return userOwnPath(path, capacity);
        case ConfigPlace::BesideProgram: return besideProgramPath(path, capacity);
        case ConfigPlace::Installed: return installedPath(path, capacity);
    }
    return false;
}

bool findConfigFile(char* path, size_t capacity) {
    const ConfigPlace order[CONFIG_PLACE_COUNT] = {ConfigPlace::UserOwn, ConfigPlace::BesideProgram,
                                                   ConfigPlace::Installed};
    for (ConfigPlace place : order)
        if (configPlacePath(place, path, capacity) && isThere(path)) return true;
    return false;
}
