// libFuzzer target: the configuration reader on a file of the fuzzer's bytes.
// The file lies in a folder of its own, made at the start and named by a
// short relative path, since the settings hold a path of 80 characters.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/state.h"

namespace {

const char FILE_NAME[] = "fuzz.ini";
std::string folder;  // the fuzzer's own, removed at the end
Settings startSettings;
ColourScheme startColours;

void check(bool holds) {
    if (!holds) std::abort();
}

bool writeFile(const uint8_t* data, size_t size) {
    int fd = open(FILE_NAME, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written <= 0) break;
        data += written;
        size -= size_t(written);
    }
    return close(fd) == 0 && size == 0;
}

void removeFolder() {
    unlink(FILE_NAME);
    rmdir(folder.c_str());
}

bool terminated(const char* text, size_t capacity) {
    return std::memchr(text, '\0', capacity) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = getenv("TMPDIR");
    folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvanel-fuzz-XXXXXX";
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
        std::perror("korvanel config fuzz: no folder of its own");
        std::exit(1);
    }
    std::atexit(removeFolder);
    startSettings = state.settings;
    startColours = state.colours;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    state.settings = startSettings;
    state.colours = startColours;
    std::snprintf(state.settings.configPath, sizeof state.settings.configPath, "%s", FILE_NAME);
    if (!writeFile(data, size)) std::abort();
    check(readConfiguration());
    const Settings& read = state.settings;
    check(terminated(read.openCommand, sizeof read.openCommand));
    for (const char* command : read.userCommands) check(terminated(command, SETTING_TEXT_SIZE));
    return 0;
}
