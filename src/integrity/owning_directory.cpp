#include "integrity/owning_directory.h"

#include "platform/path.h"

namespace zel::integrity {

namespace {

std::string WithSeparator(std::string dir) {
    if (!dir.empty() && !zel::IsPathSeparator(dir.back())) {
        dir.push_back('/');
    }
    return dir;
}

// The directory as the system resolves it; a directory that is not there resolves to a
// path that cannot be opened, beneath which every file is missing.
std::string Resolved(const std::string& shown) {
    std::string native = zel::NativePath(shown);
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return zel::ResolvedPath(native.empty() ? std::string(".") : native);
}

} // namespace

OwningDirectory::OwningDirectory(std::string shown)
    : shown_(WithSeparator(std::move(shown))), beneath_(Resolved(shown_)) {}

std::string OwningDirectory::PathOf(std::string_view name) const {
    std::string path;
    path.reserve(shown_.size() + name.size());
    return path.append(shown_).append(name);
}

zel::Beneath::Result OwningDirectory::Open(std::string_view name, bool forReading,
                                           zel::UniqueFd& fd) const {
    return beneath_.Open(zel::NativePath(name), forReading, fd);
}

} // namespace zel::integrity
