// The directories of many paths beneath one directory, each looked up once and held open, so
// that whether a file is there costs one status call of its last name in its held directory.
// Each directory is opened beneath the directory like any path (Beneath::Open), so what is
// found through it lies beneath too; a last name that is a link is left to the full lookup.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/beneath.h"
#include "platform/regular_file.h"

namespace zel {

class HeldDirectories {
  public:
    explicit HeldDirectories(const Beneath& beneath) : beneath_(beneath) {}
    HeldDirectories(const HeldDirectories&) = delete;
    HeldDirectories& operator=(const HeldDirectories&) = delete;

    // Looks up and holds the directory of relative (separators '/'), once for any number of
    // paths in it. Called before any thread locates: holding changes what is held.
    void Hold(std::string_view relative);

    // Whether relative is there, as Beneath::Open(relative, false) tells it: through its
    // held directory when it was held and its last name is a plain name that is no link,
    // else by the full lookup. Safe from several threads at once.
    Beneath::Result Locate(const std::string& relative) const;

    // Where relative's last name lies: its held directory and that name, so that the caller
    // looks the name up there without following it (what it finds lies beneath too). A
    // directory whose lookup failed answers that result for every name in it. nullopt when
    // the directory is not held or the last name is not a plain name: the full lookup then.
    // Safe from several threads at once.
    struct Place {
        int dir = -1;
        // The tail of relative, and so ended by its NUL.
        const char* leaf = nullptr;
        // Set when the directory is not there, is outside, or was refused.
        std::optional<Beneath::Result> failed;
    };
    std::optional<Place> PlaceOf(const std::string& relative) const;

  private:
    struct Held {
        Beneath::Result found;
        UniqueFd fd;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };

    // The descriptors held at most: a process has a bounded number.
    static constexpr std::size_t kHeldMax = 512;

    const Beneath& beneath_;
    std::size_t descriptors_ = 0;
    std::unordered_map<std::string, Held, Hash, std::equal_to<>> held_;
};

} // namespace zel
