// The configuration file's calls. Opening never waits (O_NONBLOCK, so a FIFO
// without a writer opens at once and is then refused), only a regular file is
// read, and none larger than CONFIG_READ_LIMIT bytes: such a file is refused,
// and one that grows past the limit while it is read fails then (so no file
// can keep the program reading, and none is ever taken for a shorter one).
// The file is read a buffer at a time, never held whole.
#include "platform/config_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <linux/fs.h>
#include <string>

#include "platform/backend.h"
#include "platform/host/entry_status.h"
#include "platform/host/host_errors.h"

namespace {

// Reads configuration files line by line through a small fixed table of open files, and copies
// them by way of a temporary file. A handle is a table index plus one, so 0 is never valid, and an
// fd of -1 marks a free entry. CfgOpen claims an entry, CfgReadLine takes bytes from its buffer
// and has refill fetch more, and CfgClose frees it. CfgMakeCopy uses these same calls to read its
// source. The table has no lock, so the calls must not run on several threads at once.
struct OpenConfig {
    int fd = -1;
    unsigned long taken = 0;  // bytes read from the file so far
    bool ended = false;
    size_t next = 0;  // the unread part of buffer is [next, filled)
    size_t filled = 0;
    char buffer[4096];
};

// A few at once are plenty: reading and copying each hold one.
std::array<OpenConfig, 4> openConfigs;

// Gives nullptr for 0, for a number past the table and for an entry that is closed; handle 4 is
// the last entry, index 3.
OpenConfig* configFor(HCONFIG handle) {
    if (handle == 0 || handle > openConfigs.size()) return nullptr;
    OpenConfig& config = openConfigs[handle - 1];
    return config.fd >= 0 ? &config : nullptr;
}

USHORT openRegularFile(const char* path, int* fd) {
    int opened = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) return hostfs::errorFromErrno(errno);
    struct stat status;
    if (fstat(opened, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(opened);
        return ERROR_ACCESS_DENIED;
    }
    if (static_cast<unsigned long long>(status.st_size) > CONFIG_READ_LIMIT) {
        close(opened);
        return ERROR_CONFIG_TOO_LARGE;
    }
    *fd = opened;
    return NO_ERROR;
}

// Refills the buffer from the file. At the read limit one byte more is asked
// for: there is none in a file that is not too large.
USHORT refill(OpenConfig& config) {
    config.next = config.filled = 0;
    if (config.ended) return NO_ERROR;
    unsigned long room = CONFIG_READ_LIMIT - config.taken;
    size_t wanted = room < sizeof config.buffer ? size_t(room) : sizeof config.buffer;
    ssize_t count;
    do count = read(config.fd, config.buffer, wanted == 0 ? 1 : wanted);
    while (count < 0 && errno == EINTR);
    if (count < 0) return hostfs::errorFromErrno(errno);
    if (count > 0 && wanted == 0) return ERROR_CONFIG_TOO_LARGE;
    if (count == 0) config.ended = true;
    config.filled = size_t(count);
    config.taken += static_cast<unsigned long>(count);
    return NO_ERROR;
}

// Lines longer than 511 characters arrive in pieces and are joined here. Appending by count rather
// than up to a terminator keeps zero bytes in the text.
USHORT readWhole(HCONFIG handle, std::string& text) {
    char line[512];
    for (;;) {
        USHORT count = 0;
        if (USHORT error = CfgReadLine(handle, line, sizeof line, &count)) return error;
        if (count == 0) return NO_ERROR;
        text.append(line, count);
    }
}

USHORT makeMissingFolders(const std::string& target) {
    // Starts at 1 to pass over a leading slash: "/a/b/c" makes "/a" and "/a/b", and the last part
    // is left for the file.
    for (size_t slash = target.find('/', 1); slash != std::string::npos;
         slash = target.find('/', slash + 1)) {
        std::string folder = target.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return hostfs::errorFromErrno(errno);
    }
    return NO_ERROR;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t count = write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += size_t(count);
    }
    // Brings out write errors that the system had put off, before the file is given its final
    // name. On false, errno holds the reason for writeCopy.
    return fsync(fd) == 0;
}

// Puts the finished temporary file in place under the target's name, unless
// something is there by now: a hard link, or a rename that never replaces.
USHORT placeWithoutReplacing(const std::string& temporary, const std::string& target) {
    // EEXIST counts as success, because a target that appeared meanwhile is to be kept.
    if (link(temporary.c_str(), target.c_str()) == 0 || errno == EEXIST) return NO_ERROR;
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(),
                RENAME_NOREPLACE) == 0 || errno == EEXIST)
        return NO_ERROR;
#endif
    return hostfs::errorFromErrno(errno);
}

USHORT writeCopy(const std::string& text, const std::string& target) {
    size_t slash = target.rfind('/');
    // The temporary file lies in the target's own folder, because neither a link nor a rename can
    // cross file systems.
    std::string temporary =
        (slash == std::string::npos ? std::string(".") : target.substr(0, slash)) +
        "/.korvanel-config-XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return hostfs::errorFromErrno(errno);
    bool written = fchmod(fd, 0600) == 0 && writeAll(fd, text);
    // Saved at once, since close may overwrite errno.
    int writeError = errno;
    if (close(fd) != 0 && written) {
        written = false;
        writeError = errno;
    }
    USHORT result = written ? placeWithoutReplacing(temporary, target)
                            : hostfs::errorFromErrno(writeError);
    // After a link this removes only the spare name. After a rename the name is already gone, and
    // the failure is ignored.
    unlink(temporary.c_str());
    return result;
}

}  // namespace

USHORT CfgOpen(const CHAR* pszPath, HCONFIG* phcfg) {
    if (USHORT fault = platformFault("CfgOpen")) return fault;
    for (size_t i = 0; i < openConfigs.size(); ++i) {
        if (openConfigs[i].fd >= 0) continue;
        int fd = -1;
        // A failed open returns before the entry is touched, so it stays free.
        if (USHORT error = openRegularFile(pszPath, &fd)) return error;
        openConfigs[i] = OpenConfig{};
        openConfigs[i].fd = fd;
        *phcfg = HCONFIG(i + 1);
        return NO_ERROR;
    }
    return ERROR_TOO_MANY_OPEN_FILES;
}

USHORT CfgReadLine(HCONFIG hcfg, CHAR* pchLine, USHORT cbLine, USHORT* pcbRead) {
    if (USHORT fault = platformFault("CfgReadLine")) return fault;
    OpenConfig* config = configFor(hcfg);
    if (!config) return ERROR_INVALID_HANDLE;
    if (cbLine == 0) return ERROR_BUFFER_OVERFLOW;
    USHORT count = 0;
    // Keeps one byte for the terminator: a cbLine of 512 gives at most 511 characters.
    while (count + 1 < cbLine) {
        if (config->next == config->filled) {
            if (USHORT error = refill(*config)) return error;
            if (config->filled == 0) break;
        }
        char c = config->buffer[config->next++];
        pchLine[count++] = c;
        if (c == '\n') break;
    }
    pchLine[count] = '\0';
    *pcbRead = count;
    return NO_ERROR;
}

USHORT CfgClose(HCONFIG hcfg) {
    OpenConfig* config = configFor(hcfg);
    if (!config) return ERROR_INVALID_HANDLE;
    close(config->fd);
    config->fd = -1;
    return NO_ERROR;
}

USHORT CfgQueryPath(const CHAR* pszPath) {
    if (USHORT fault = platformFault("CfgQueryPath")) return fault;
    struct stat status;
    // Follows links, so a link that leads nowhere counts as not there.
    if (stat(pszPath, &status) == 0) return NO_ERROR;
    return hostfs::errorFromErrno(errno);
}

USHORT CfgMakeCopy(const CHAR* pszSource, const CHAR* pszTarget) {
    if (USHORT fault = platformFault("CfgMakeCopy")) return fault;
    std::string target = pszTarget;
    struct stat status;
    // Does not follow links, so even a link that leads nowhere counts as an existing target and is
    // left alone.
    if (lstat(pszTarget, &status) == 0) return NO_ERROR;
    if (USHORT error = makeMissingFolders(target)) return error;
    HCONFIG source = 0;
    if (USHORT error = CfgOpen(pszSource, &source)) return error;
    std::string text;
    USHORT readError = readWhole(source, text);
    // Closed before the error is looked at, so the table entry is given back either way.
    CfgClose(source);
    if (readError) return readError;
    return writeCopy(text, target);
}
