// Graphviz DOT texts: any name or label as a quoted DOT string.
#pragma once

#include <string>
#include <string_view>

namespace zeltoc_cli {

// The text as a DOT quoted string, usable as an ID or as a label: quotes and backslashes
// are escaped, so that a name holding them stays one ID and reads as written in a label
// (a lone backslash would start an escape such as \N or \l there); a line feed becomes
// the label's line break \n, so that a statement stays on one line.
std::string DotQuoted(std::string_view text);

} // namespace zeltoc_cli
