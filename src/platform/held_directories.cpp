#include "platform/held_directories.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace zel {

namespace {

// relative less its leading separators, cut before its last name: the directory ("" for the
// directory beneath which it lies) and the name.
struct Split {
    std::string_view dir;
    std::string_view leaf;
};

Split SplitLast(std::string_view relative) {
    const std::size_t start = relative.find_first_not_of('/');
    relative = start == std::string_view::npos ? std::string_view() : relative.substr(start);
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string_view::npos) {
        return {std::string_view(), relative};
    }
    return {relative.substr(0, slash), relative.substr(slash + 1)};
}

// A name that the held directory's status call answers alone: no "." or "..", not empty (a
// trailing separator asks for a directory).
bool PlainName(std::string_view leaf) {
    return !leaf.empty() && leaf != "." && leaf != "..";
}

} // namespace

void HeldDirectories::Hold(std::string_view relative) {
    const Split split = SplitLast(relative);
    if (split.dir.empty() || !PlainName(split.leaf) || held_.find(split.dir) != held_.end()) {
        return;
    }
    // Past the bound, or out of descriptors, a directory is left to the full lookup of each
    // path in it.
    if (descriptors_ >= kHeldMax) {
        return;
    }
    Held held;
    held.found = beneath_.Open(std::string(split.dir), false, held.fd);
    if (held.found.status == Beneath::Status::Failed &&
        (held.found.error == EMFILE || held.found.error == ENFILE)) {
        return;
    }
    descriptors_ += held.fd ? 1 : 0;
    held_.emplace(std::string(split.dir), std::move(held));
}

Beneath::Result HeldDirectories::Locate(const std::string& relative) const {
    const Split split = SplitLast(relative);
    int dir = -1;
    if (PlainName(split.leaf)) {
        if (split.dir.empty()) {
            dir = beneath_.descriptor();
        } else if (const auto held = held_.find(split.dir); held != held_.end()) {
            if (held->second.found.status != Beneath::Status::Ok) {
                // Not there, outside, or refused: so is every path in it.
                return held->second.found;
            }
            dir = held->second.fd.get();
        }
    }
    Beneath::Result result;
    if (dir >= 0) {
        // The name is the tail of relative, and so ended by its NUL.
        const char* const leaf = relative.c_str() + (split.leaf.data() - relative.data());
        struct stat st {};
        if (::fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                result.status = Beneath::Status::Ok;
                return result;
            }
        } else {
            const int error = errno;
            if (error == ENOENT || error == ENOTDIR) {
                result.status = Beneath::Status::NotFound;
                return result;
            }
            result.error = error;
            return result;
        }
    }
    // A link, or a path whose directory is not held: the full lookup follows it beneath.
    UniqueFd fd;
    return beneath_.Open(relative, false, fd);
}

} // namespace zel
