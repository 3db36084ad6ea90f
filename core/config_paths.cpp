// Where the configuration file is looked for: the user's own, beside the
// program, and the one installed with it.
#include "core/config_paths.h"

#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "platform/config_files.h"

namespace {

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

// Copies count characters of text into a part of capacity bytes; false when
// they do not fit.
bool copyPart(char* part, size_t capacity, const char* text, size_t count) {
    if (count >= capacity) return false;
    std::memcpy(part, text, count);
    part[count] = '\0';
    return true;
}

}  // namespace

// A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules
// say, and HOME is used instead.
bool userConfigPath(char* path, size_t capacity) {
    const char* configHome = settingValue("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/')
        return fitted(std::snprintf(path, capacity, "%s/korvanel/%s", configHome, CONFIG_FILE_NAME),
                      capacity);
    const char* home = settingValue("HOME");
    if (!home) return false;
    return fitted(std::snprintf(path, capacity, "%s/.config/korvanel/%s", home, CONFIG_FILE_NAME),
                  capacity);
}

bool besideProgramConfigPath(const char* programPath, char* path, size_t capacity) {
    char drive[DRIVE_PART] = "";
    char directory[DIRECTORY_PART] = "";
    char name[NAME_PART] = "";

    const char* rest = programPath;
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
    // The name ends at the last full stop; the extension after it, whatever
    // it was, becomes ".ini".
    const char* dot = std::strrchr(fileName, '.');
    size_t nameLength = dot ? size_t(dot - fileName) : std::strlen(fileName);
    copyPart(name, sizeof name, fileName, nameLength < 8 ? nameLength : 8);
    return fitted(std::snprintf(path, capacity, "%s%s%s.ini", drive, directory, name), capacity);
}

// KORVANEL_DATA_FROM_BIN (set by the build) leads from the installed
// program's folder to its data folder. The program's real path holds no "."
// or ".." and no link, so each leading "../" takes one folder off its end.
bool installedConfigPath(const char* programPath, char* path, size_t capacity) {
    char folder[PROGRAM_PATH_SIZE];
    if (programPath[0] != '/' || !copyPart(folder, sizeof folder, programPath, std::strlen(programPath)))
        return false;
    *std::strrchr(folder, '/') = '\0';
    const char* relative = KORVANEL_DATA_FROM_BIN;
    while (std::strncmp(relative, "../", 3) == 0 || std::strcmp(relative, "..") == 0) {
        char* end = std::strrchr(folder, '/');
        if (!end) return false;
        *end = '\0';
        relative += relative[2] == '/' ? 3 : 2;
    }
    if (relative[0] == '\0')
        return fitted(std::snprintf(path, capacity, "%s/%s", folder, CONFIG_FILE_NAME), capacity);
    return fitted(
        std::snprintf(path, capacity, "%s/%s/%s", folder, relative, CONFIG_FILE_NAME), capacity);
}

bool configFileIsThere(const char* path) {
    state.lastReturnCode = CfgQueryPath(path);
    return state.lastReturnCode == NO_ERROR;
}

bool findConfigFile(const char* programPath, char* path, size_t capacity) {
    if (userConfigPath(path, capacity) && configFileIsThere(path)) return true;
    if (!programPath) return false;
    if (besideProgramConfigPath(programPath, path, capacity) && configFileIsThere(path)) return true;
    return installedConfigPath(programPath, path, capacity) && configFileIsThere(path);
}
