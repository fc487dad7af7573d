// A line of a control text as the check reads it: its path and checksum, and where the path
// leads beneath the unit's base directory, told without opening anything for reading.
#pragma once

#include <string>
#include <string_view>

#include "integrity/element_core.h"
#include "zeltoc/unit_files.h"

namespace zel::integrity {

struct ListedLine {
    // The path as the line writes it: the text before its first space.
    std::string_view written;
    bool hasCheckSum = false;
    // The text after that space.
    std::string_view checkSum;
    // The path less one leading ".", with native separators, as it hangs below the base.
    std::string listed;
};

ListedLine ParseListedLine(std::string_view line);
// The same into parsed, whose path keeps its storage from one line to the next.
void ParseListedLine(std::string_view line, ListedLine& parsed);

// Whether the listed path (of ParseListedLine) is there beneath base. A path glued to the
// base directory's name, or leading out of it, is outside and never looked at.
ZELListedFileState LocateListed(const UnitBase& base, const std::string& listed);

} // namespace zel::integrity
