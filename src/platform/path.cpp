#include "platform/path.h"

namespace zel {

std::string NativePath(std::string_view path) {
    std::string native(path);
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
    return native;
}

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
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

} // namespace zel
