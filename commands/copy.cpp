// Copy: the tagged entries of the active panel, or the entry under the bar, are
// copied into the other panel's directory, one platform call each.
#include "commands/command_support.h"
#include "commands/commands.h"

namespace {

// An existing target is replaced, but never one that an earlier entry of the
// same command was written to.
USHORT copyEntry(const char* source, const char* target, bool firstOfCommand) {
    return DosCopy(source, target, DCPY_EXISTING, COPY_OF_COMMAND | (firstOfCommand ? ULONG(COPY_COMMAND_BEGINS) : ULONG(0)));
}

const TransferKind COPY = {"copying files from %s", "copy %s error = SYS%.4hu", copyEntry};

}  // namespace

void copyEntries() { transferEntries(COPY); }
