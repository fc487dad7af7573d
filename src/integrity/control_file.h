// The control-file format: one installed file a line, ".\dir\file" and an optional checksum
// after one space, and the own line that fixes where the installation's root lies. Both
// separators, '\' and '/', count as separators of a line's path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zel::integrity {

// Whether an entry name names a control file, one file of the control directory: not empty,
// not "." or "..", and without a separator ('\\' or '/').
bool NamesControlFile(std::string_view name);

// A line as the control-file writer reads it.
struct WriterLine {
    // The last component (empty when there is no separator or the line ends in one), cut at
    // the space before its checksum.
    std::string_view name;
    bool hasCheckSum = false;
    // The checksum text is neither "0" nor a number other than zero.
    bool malformed = false;
};

WriterLine ParseWriterLine(std::string_view line);

// The writer's own line: its name is ownName and its directory part ends in "\control".
bool IsWriterOwnLine(std::string_view line, const WriterLine& parsed, std::string_view ownName);

// The reader's own-line depth of a control text for an entry: the separators of the first
// line that ends with "control", a separator and the entry name, minus 2; none without one.
std::optional<int> FindOwnLineDepth(std::string_view text, std::string_view entryName);
// The same, 0 when the text has no own line for the entry.
int OwnLineDepth(std::string_view text, std::string_view entryName);

// The directory the listed paths of a unit are resolved against: the installation directory
// less its last depth components, without a trailing separator. Empty when the depth climbs
// to the root or beyond it.
std::string BaseDirectory(std::string_view installDir, int depth);

// The key under which the service-pack merge compares a line: '/' read as '\', the text up to
// the first space (or without trailing line feeds), letters in lower case.
std::string MergeKey(std::string_view line);

} // namespace zel::integrity
