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

std::optional<HeldDirectories::Place> HeldDirectories::PlaceOf(const std::string& relative) const {
    const Split split = SplitLast(relative);
    if (!PlainName(split.leaf)) {
        return std::nullopt;
    }
    Place place;
    place.leaf = relative.c_str() + (split.leaf.data() - relative.data());
    if (split.dir.empty()) {
        place.dir = beneath_.descriptor();
        return place;
    }
    const auto held = held_.find(split.dir);
    if (held == held_.end()) {
        return std::nullopt;
    }
    if (held->second.found.status != Beneath::Status::Ok) {
        // Not there, outside, or refused: so is every path in it.
        place.failed = held->second.found;
        return place;
    }
    place.dir = held->second.fd.get();
    return place;
}

Beneath::Result HeldDirectories::Locate(const std::string& relative) const {
    const std::optional<Place> place = PlaceOf(relative);
    if (place && place->failed) {
        return *place->failed;
    }
    Beneath::Result result;
    if (place && place->dir >= 0) {
        const char* const leaf = place->leaf;
        struct stat st {};
        if (::fstatat(place->dir, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0) {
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
