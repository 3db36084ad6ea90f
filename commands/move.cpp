// Move: the tagged entries of the active panel, or the entry under the bar, are
// moved into the other panel's directory, one platform call each.
#include "commands/command_support.h"
#include "commands/commands.h"

namespace {

USHORT moveEntry(const char* source, const char* target, bool) { return DosMove(source, target, 0); }

const TransferKind MOVE = {"moving files from %s", "move %s error = SYS%.4hu", moveEntry};

}  // namespace

void moveEntries() { transferEntries(MOVE); }
