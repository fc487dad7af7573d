// A line of a control text as the check reads it: its path and checksum, and where the path
// leads beneath the unit's base directory, told without opening anything for reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "integrity/element_core.h"
#include "platform/held_directories.h"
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

// The directory of a line's path as the line writes it, either separator ("" for none): two
// lines whose directories are written alike have their files in one directory, so that the
// directory is held once without parsing every line.
std::string_view WrittenDirectory(std::string_view line);
// The same into parsed, whose path keeps its storage from one line to the next.
void ParseListedLine(std::string_view line, ListedLine& parsed);

// A listed path (of ParseListedLine) opened beneath base: where it stands, with the
// system's error of a file there that could not be opened for reading, or of a lookup the
// system refused (unreadable: there or not, it cannot be told), and the size of a file
// opened for reading.
struct OpenedListed {
    ZELListedFileState state = ZELLISTED_MISSING;
    int error = 0;
    std::uint64_t size = 0;
};

// Opens the listed path beneath base, for reading (fd then holds the file, a regular one)
// or as a mere handle. A path glued to the base directory's name, or leading out of it, is
// outside and never looked at, so its answer is the same whether what lies there exists.
// A refused open is followed by the test of whether the file is there, beneath base too.
// held: the directories of base held open, through which a presence is told (not when
// forReading); fd then stays empty.
OpenedListed OpenListed(const UnitBase& base, const std::string& listed, bool forReading,
                        zel::UniqueFd& fd, const zel::HeldDirectories* held = nullptr);

// Whether the listed path is there beneath base, without opening it for reading.
ZELListedFileState LocateListed(const UnitBase& base, const std::string& listed);

} // namespace zel::integrity
