// Find: the whole current drive, from its root down, searched for a name
// pattern; every match is shown with its path and the user decides whether
// the search goes on. Symbolic links are never entered, so a link cycle cannot
// trap the search.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "commands/command_support.h"
#include "commands/commands.h"
#include "core/text.h"
#include "dialogs/boxes.h"
#include "dialogs/report.h"
#include "panels/cursor.h"
#include "panels/entry.h"

namespace {

char inputPrompt[] = "enter file name ...";
char waitFirstLine[] = "please wait";
char waitSecondLine[] = "whilst searching...";
char continueLine[] = "continue the search? Y / N";

constexpr uint16_t PATTERN_LENGTH = 13;

// "\" and the current directory: at most WALK_DEPTH - 1 short names of up to
// 12 characters, each led by a backslash, and the terminator. Short names can
// be longer than the host names they stand for, so no host path length bounds
// this text; sized by the walk's own depth, a deep directory is never a reason
// to end. The shown path is cut to messageBuffer.
constexpr unsigned DIRECTORY_TEXT_SIZE = WALK_DEPTH * FILE_NAME_SIZE + 1;
static_assert(DIRECTORY_TEXT_SIZE <= 0xFFFF, "the length handed to DosQCurDir is 16 bits");
char directoryText[DIRECTORY_TEXT_SIZE];

enum class LevelStart { Walking, NothingToWalk, Stop };

// False, after reporting why, when the current directory cannot be told.
bool readDirectoryText() {
    directoryText[0] = '\\';
    USHORT length = USHORT(DIRECTORY_TEXT_SIZE - 1);
    state.lastReturnCode = DosQCurDir(0, directoryText + 1, &length);
    if (state.lastReturnCode != NO_ERROR) {
        reportError("directory error = SYS%.4hu", state.lastReturnCode);
        return false;
    }
    directoryText[DIRECTORY_TEXT_SIZE - 1] = '\0';
    return true;
}

// A name pattern cannot match a name with a path in it; such a pattern would
// search other directories than the one the match is shown in.
bool patternNamesPath(const char* pattern) { return std::strpbrk(pattern, "\\/:") != nullptr; }

// Errors with which a search turns down the pattern itself: what the user
// typed then simply matches nothing.
bool patternRejected(USHORT result) {
    return result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND ||
           result == ERROR_INVALID_PARAMETER || result == ERROR_INVALID_NAME;
}

// The match's path in messageBuffer: "\DIR\NAME", cut when it does not fit
// (only the first 40 characters are shown anyway).
void formatMatchPath(const char* name) {
    size_t length = std::strlen(directoryText);
    const char* separator = length > 0 && directoryText[length - 1] == '\\' ? "" : "\\";
    size_t at = 0;
    for (const char* part : {static_cast<const char*>(directoryText), separator, name})
        for (; *part != '\0' && at + 1 < sizeof state.messageBuffer; ++part)
            state.messageBuffer[at++] = *part;
    state.messageBuffer[at] = '\0';
}

// Shows the matches of the current directory. Returns true when the search
// stops: the user declined to go on, or the directory could not be searched
// (reported; the search then stops as at a directory that cannot be entered).
bool showMatches(const char* pattern, uint16_t* count) {
    if (!readDirectoryText()) return true;
    if (patternNamesPath(pattern)) return false;
    WalkLevel search;
    // Beyond the old search: an entry matches by its host name too, so that a
    // file can be found by the name the host knows it by.
    USHORT result = openLevelSearch(search, pattern, state.settings.listAttributes, FIND_HOST_NAMES);
    if (result == ERROR_NO_MORE_FILES || patternRejected(result)) return false;
    if (result != NO_ERROR) {
        reportError(OPEN_SEARCH_ERROR, result);
        return true;
    }
    bool declined = false;
    do {
        ++*count;
        formatMatchPath(search.found.achName);
        declined = askQuestion(state.messageBuffer, continueLine) != 'Y';
    } while (!declined && nextLevelEntry(search) == NO_ERROR);
    closeLevelSearch(search);
    return declined;
}

// A level's own matches, then the opening of its walk over subdirectories.
// The walk looks only at names and kinds, so its search reads no statuses. A
// walk that cannot be opened is reported and stops the search, as a directory
// that cannot be entered does.
LevelStart startLevel(const char* pattern, uint16_t* count, unsigned depth) {
    if (showMatches(pattern, count)) return LevelStart::Stop;
    USHORT result = openLevelSearch(walkLevels[depth], ALL_NAMES, state.settings.treeAttributes,
                                    FIND_KINDS_ONLY | FIND_WALK);
    if (result == ERROR_NO_MORE_FILES) return LevelStart::NothingToWalk;
    if (result != NO_ERROR) {
        reportError(OPEN_SEARCH_ERROR, result);
        return LevelStart::Stop;
    }
    return LevelStart::Walking;
}

// A stop ends every level at once: their walks are closed, innermost first,
// and no level changes back to its parent.
uint16_t stopSearch(unsigned openLevels) {
    while (openLevels > 0) closeLevelSearch(walkLevels[--openLevels]);
    return 1;
}

}  // namespace

// Each directory's own matches first, then its subdirectories one by one, each
// searched completely before the next. The stack of levels stands in for
// recursion; each level keeps its walk open while the levels below it run.
uint16_t searchTree(const char* pattern, uint16_t* count) {
    unsigned depth = 0;
    LevelStart start = startLevel(pattern, count, 0);
    if (start == LevelStart::Stop) return 1;
    if (start == LevelStart::NothingToWalk) return 0;
    for (;;) {
        const FILEFINDBUF& found = walkLevels[depth].found;
        if (isEnterableDirectory(found)) {
            if (!enterFoundDirectory(depth)) return stopSearch(depth + 1);
            ++depth;
            start = startLevel(pattern, count, depth);
            if (start == LevelStart::Stop) return stopSearch(depth);
            if (start == LevelStart::Walking) continue;
            returnToParent();
            --depth;
        }
        while (nextLevelEntry(walkLevels[depth]) != NO_ERROR) {
            closeLevelSearch(walkLevels[depth]);
            if (depth == 0) return 0;
            returnToParent();
            --depth;
        }
    }
}

void findFiles() {
    PanelSide side = state.activeSide;
    uint16_t count = 0;
    char pattern[PATTERN_LENGTH + 1];
    inputLine(inputPrompt, pattern, PATTERN_LENGTH);
    raiseLetters(pattern);

    showWaitBox(waitFirstLine, waitSecondLine);
    state.lastReturnCode = DosChDir("\\", 0);
    if (state.lastReturnCode != NO_ERROR) {
        reportError(SUBDIRECTORY_ERROR, state.lastReturnCode);
        hideWaitBox();
        return;
    }
    searchTree(pattern, &count);
    state.lastReturnCode = DosChDir(state.panels[side].path, 0);
    if (state.lastReturnCode != NO_ERROR) reportFatal(SUBDIRECTORY_ERROR, state.lastReturnCode);

    hideWaitBox();
    std::snprintf(state.messageBuffer, sizeof state.messageBuffer,
                  "total number of file(s) found = %u", unsigned(count));
    showMessage(state.messageBuffer, state.colours.infoColour);
    redrawPanel(side);
}
