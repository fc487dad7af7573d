// Names and paths in the text output: a tree, an inventory or a medium may hold any byte in
// them, and the administrator's terminal must not take one for a command.
#pragma once

#include <string>
#include <string_view>

namespace zeltoc_cli {

// The text with every control byte written \xHH, as `ls -b` does: the C0 controls, DEL, and
// the C1 controls, whether written in UTF-8 (\xc2\x9b) or as a byte of their own that starts
// no UTF-8 sequence. Every other byte, UTF-8 and single-byte letters alike, goes through as it
// is. keepLineFeeds: line feeds stay (a text of several lines), the rest is escaped the same.
std::string EscapeControls(std::string_view text, bool keepLineFeeds = false);
// The same appended to out, which keeps its storage from one use to the next.
void AppendEscaped(std::string& out, std::string_view text, bool keepLineFeeds = false);

} // namespace zeltoc_cli
