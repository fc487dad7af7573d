// Path spelling on this system: callers may write '\' or '/', the file system sees '/'.
#pragma once

#include <string>
#include <string_view>

namespace zel {

// The path with every '\' turned into the native separator '/'.
std::string NativePath(std::string_view path);
// True for either spelling of a separator, '\' or '/'.
bool IsPathSeparator(char c);
// The text before the last separator of either kind ("" when none; "/" for a root file).
std::string DirName(std::string_view path);
// dir and leaf joined by the native separator (just leaf when dir is empty).
std::string JoinPath(std::string_view dir, std::string_view leaf);

} // namespace zel
