// Entries by the names the panels show: a file's short name in lower case, a
// directory's as it is. A word typed on the command line stands for an entry
// only when it is written exactly so.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/host/hostfs.h"
#include "platform/host/paths.h"
#include "platform/host/name_text.h"

namespace hostfs {
namespace {

// The short name as the listing shows the entry: a directory (or a link to
// one, which is listed as one) keeps it, a file's is lower-cased (É to é too).
std::string shownName(int folder, const NameLookup& found) {
    struct stat status;
    bool directory = fstatat(folder, found.hostName.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode);
    return directory ? found.shortName : smallLettered(found.shortName);
}

}  // namespace
}  // namespace hostfs

bool hostfsHostNameShownAs(const std::string& word, std::string& hostName) {
    using namespace hostfs;
    // Only a plain name of the current directory: no drive, no folder, not "." or "..".
    if (word.empty() || word == "." || word == ".." || word.find_first_of("/\\:") != std::string::npos)
        return false;
    // The word is UTF-8 already: only the current directory is resolved.
    ResolvedPath path = resolveParent(".");
    if (path.error) return false;
    NameLookup found = lookupName(folderFd(path), word, folderTableSlot(path));
    if (found.error || found.hostName == word) return false;
    if (shownName(folderFd(path), found) != word) return false;
    hostName = found.hostName;
    return true;
}
