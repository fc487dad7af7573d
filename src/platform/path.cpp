#include "platform/path.h"

namespace zel {

std::string NativePath(std::string_view path) {
    std::string native(path);
    MakeNative(native);
    return native;
}

void MakeNative(std::string& path) {
    // Every byte stored, whether it changes or not: a loop without a branch, which the
    // compiler turns into vector code.
    for (char& c : path) {
        c = c == '\\' ? '/' : c;
    }
}

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

std::size_t LastSeparator(std::string_view path) {
    return path.find_last_of("\\/");
}

int CountSeparators(std::string_view text) {
    int count = 0;
    for (const char c : text) {
        if (IsPathSeparator(c)) {
            ++count;
        }
    }
    return count;
}

std::string DirName(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsPathSeparator(path[i - 1])) {
            // A file right under the root keeps the root as its directory.
            return std::string(path.substr(0, i == 1 ? 1 : i - 1));
        }
    }
    return std::string();
}

std::string JoinPath(std::string_view dir, std::string_view leaf) {
    if (dir.empty()) {
        return std::string(leaf);
    }
    std::string joined(dir);
    if (!IsPathSeparator(joined.back())) {
        joined.push_back('/');
    }
    joined.append(leaf);
    return joined;
}

std::vector<std::string_view> SplitPathList(std::string_view list, std::string_view separators) {
    std::vector<std::string_view> items;
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t end = list.find_first_of(separators, from);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        if (end > from) {
            items.push_back(list.substr(from, end - from));
        }
        from = end + 1;
    }
    return items;
}

} // namespace zel
