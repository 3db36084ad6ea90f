// Copy: the tagged entries of the active panel, or the entry under the bar, are
// copied into the other panel's directory, one platform call each.
#include "commands/command_support.h"
#include "commands/commands.h"

namespace {

// An existing target is replaced.
USHORT copyEntry(const char* source, const char* target) {
    return DosCopy(source, target, DCPY_EXISTING, 0);
}

const TransferKind COPY = {"copying files from %s", "copy %s error = SYS%.4hu", copyEntry};

}  // namespace

void copyEntries() { transferEntries(COPY); }
