// Path spelling on this system: callers may write '\' or '/', the file system sees '/'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zel {

// The path with every '\' turned into the native separator '/'.
std::string NativePath(std::string_view path);
// The same in place.
void MakeNative(std::string& path);
// True for either spelling of a separator, '\' or '/'.
bool IsPathSeparator(char c);
// The position of the last separator of either kind, or npos.
std::size_t LastSeparator(std::string_view path);
// The number of separators of either kind in text.
int CountSeparators(std::string_view text);
// The text before the last separator of either kind ("" when none; "/" for a root file).
std::string DirName(std::string_view path);
// dir and leaf joined by the native separator (just leaf when dir is empty).
std::string JoinPath(std::string_view dir, std::string_view leaf);
// The items of a list of directories, in order, split at any of separators; the empty items
// between two separators (or at an end) name no directory and are left out.
std::vector<std::string_view> SplitPathList(std::string_view list, std::string_view separators);

} // namespace zel
