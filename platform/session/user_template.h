// A user command's template with an entry's host name put in for "%s".
#pragma once

#include <string>

#include "platform/os2.h"

// Expands a user command template for a POSIX shell: "%%" gives "%", and
// every "%s" the host name, quoted for the place where it stands (outside
// quotes, inside single or double quotes, inside "$(...)"), so that whatever
// characters the name holds it stays the text of the one shell word it is
// part of. Where the name begins a word and starts with "-", "./" comes
// before it, so that it cannot be taken for an option. An empty host name (no
// entry selected) puts in nothing. Inside backquotes the quoting a name needs
// depends on how deep it stands, and inside $'...' on whether the shell reads
// its escapes, so a "%s" there is refused with 87 (invalid parameter);
// otherwise 0.
USHORT expandUserTemplate(const std::string& templateText, const std::string& hostName,
                          std::string& command);
