// Pieces shared by the file commands: the texts of the tree walks, the stack
// of levels the walks keep, and the transfer of Copy and Move. The entry under
// the bar and the tags come from the panels.
#pragma once

#include <cstdint>

#include "core/state.h"
#include "panels/cursor.h"
#include "panels/tags.h"

constexpr char OPEN_SEARCH_ERROR[] = "error opening directory search = SYS%.4hu";
constexpr char CLOSE_SEARCH_ERROR[] = "error closing directory search = SYS%.4hu";
constexpr char SUBDIRECTORY_ERROR[] = "invalid subdirectory = SYS%.4hu";
constexpr char ALL_NAMES[] = "*.*";
constexpr char PARENT_DIRECTORY[] = "..";

// One level of a tree walk: its own open search and the record it last found,
// and the name by which the level's directory was entered from its parent.
struct WalkLevel {
    HDIR handle;
    FILEFINDBUF found;
    char enteredName[13];
};

// Every level of a walk lives in this one stack, so a walk needs no recursion
// and no allocation. A directory below the deepest level is treated as one
// that cannot be entered (error 111): reported, and the level that found it
// ends there, as Find's whole search does. (The host's own limit of open
// files may be reached first: each level holds host descriptors while the
// levels below it run.)
constexpr unsigned WALK_DEPTH = 2048;
extern WalkLevel walkLevels[WALK_DEPTH];

// Opens a new search of the current directory into level; searchFlags goes to
// the search's reserved doubleword (FIND_WALK for the searches of a tree
// walk; FIND_KINDS_ONLY too for a walk that needs no dates or sizes). The
// result is in state.lastReturnCode and is returned.
USHORT openLevelSearch(WalkLevel& level, const char* pattern, USHORT attributes,
                       ULONG searchFlags = 0);
// The next entry of the level's search; the result is stored and returned.
USHORT nextLevelEntry(WalkLevel& level);
// Closes the level's search; a failure is reported and ends the program.
void closeLevelSearch(WalkLevel& level);

// Whether a found directory entry is one the walks go into: a directory, not a
// symbolic link, whose name does not begin with a full stop.
bool isEnterableDirectory(const FILEFINDBUF& found);

// Changes into name without following a symbolic link; a failure is stored
// and reported as an invalid subdirectory. False when it failed.
bool enterDirectory(const char* name);
// Enters the directory that level depth of a walk found; one too deep for the
// stack of levels is refused like one that cannot be entered (error 111).
bool enterFoundDirectory(unsigned depth);
// Changes back to the parent; a failure is reported and ends the program.
void returnToParent();

// Whether the panel entry of that name is a symbolic link; its status is filled in.
bool panelEntryIsLink(const char* name, FILESTATUS* status);

// Goes down from level depth into the directory it found and opens the new
// level's search for every entry (listAttributes, with searchFlags). Returns
// false, after reporting why, when the directory cannot be entered, or when
// its search cannot be opened: the walk is back in the level's directory then,
// and treats the directory as one it cannot enter.
bool descendFromLevel(unsigned depth, ULONG searchFlags = FIND_WALK);

// What a walk does with what it finds, with the caller's context.
struct TreeWalkActions {
    // A file, or a symbolic link (never entered).
    void (*onFile)(const FILEFINDBUF& found, void* context);
    // After the walk has come back from an emptied or counted directory; may be null.
    void (*afterDirectory)(const char* name, void* context);
    void* context;
    // For every level's search: FIND_WALK, and FIND_DELETES_FILES too when
    // onFile deletes the file.
    ULONG searchFlags = FIND_WALK;
};

// Walks everything below the current directory depth first, in the order the
// searches deliver the entries; each level keeps its search open while the
// levels below it run. A directory whose name begins with a full stop is
// passed by; one that cannot be entered, or whose search cannot be opened (any
// error: the walk never ends the program), ends its parent's level there (the
// rest of that directory stays as it is). False, after reporting why, when
// the current directory's own search cannot be opened: nothing was walked.
bool walkTree(const TreeWalkActions& actions);

// The same walk with two callables: onFile(const FILEFINDBUF&) and
// afterDirectory(const char* name).
template <typename OnFile, typename AfterDirectory>
bool walkTree(OnFile&& onFile, AfterDirectory&& afterDirectory, ULONG searchFlags = FIND_WALK) {
    struct Callables {
        OnFile& onFile;
        AfterDirectory& afterDirectory;
    } callables{onFile, afterDirectory};
    // const, so that this call takes the walk above and not this template again.
    const TreeWalkActions actions{
        [](const FILEFINDBUF& found, void* context) {
            static_cast<Callables*>(context)->onFile(found);
        },
        [](const char* name, void* context) {
            static_cast<Callables*>(context)->afterDirectory(name);
        },
        &callables, searchFlags};
    return walkTree(actions);
}

// A walk that only looks at files: afterDirectory does nothing.
template <typename OnFile>
bool walkTree(OnFile&& onFile) {
    return walkTree(onFile, [](const char*) {});
}

// What makes Copy or Move: the texts of its box and its errors, and the one
// platform call that transfers an entry (firstOfCommand: the command's first).
struct TransferKind {
    const char* firstWaitLine;  // a format for the active panel's path
    const char* errorText;      // a format for the name and the error number
    USHORT (*transfer)(const char* source, const char* target, bool firstOfCommand);
};

// The tagged entries of the active panel, or the entry under the bar, go into
// the other panel's directory one by one; a failing entry is reported and the
// others still go. Both panels are read again afterwards.
void transferEntries(const TransferKind& kind);
