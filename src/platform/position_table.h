// An open-addressing table of positions into a sequence the caller keeps (names, entries,
// groups of keys): the table holds no key, only where each stands, and finds one by a hash
// and a test of whether a position holds the sought key, both from the caller. Every loader
// and lookup that files things by name or number uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zel {

class PositionTable {
  public:
    // What Find answers for a key that no position holds.
    static constexpr std::size_t kAbsent = ~std::size_t{0};

    // Empties the table and gives it room for count positions, so that filing them grows
    // nothing.
    void Reset(std::size_t count) {
        std::size_t size = 16;
        while (size < 2 * count) {
            size *= 2;
        }
        slots_.assign(size, Slot{});
        held_ = 0;
    }
    // Empties the table and gives its memory back.
    void Clear() {
        std::vector<Slot>().swap(slots_);
        held_ = 0;
    }
    // The number of positions filed.
    std::size_t Size() const { return held_; }

    // The position whose key is the sought one (same(position) true), or kAbsent.
    template <class Same> std::size_t Find(std::uint64_t hash, Same same) const {
        if (slots_.empty()) {
            return kAbsent;
        }
        const Slot& slot = slots_[Probe(hash, same)];
        return slot.held == 0 ? kAbsent : slot.held - 1;
    }

    // Files position under the sought key unless a position already holds it; answers the
    // position that holds the key afterwards (position itself when it was filed). Positions
    // stand below 2^31.
    template <class Same> std::size_t Insert(std::uint64_t hash, Same same, std::size_t position) {
        if (slots_.empty()) {
            Reset(0);
        }
        std::size_t at = Probe(hash, same);
        if (slots_[at].held != 0) {
            return slots_[at].held - 1;
        }
        // At most half full: a probe stays short and always ends at a free slot.
        if (2 * (held_ + 1) > slots_.size()) {
            Grow();
            at = Probe(hash, same);
        }
        slots_[at] =
            Slot{static_cast<std::uint32_t>(position + 1), static_cast<std::uint32_t>(hash)};
        ++held_;
        return position;
    }

  private:
    // held: 1 + the position, 0 for a free slot. tag: the hash's low bits, which place the
    // position (the table is never 2^32 slots long) and spare most calls of same.
    struct Slot {
        std::uint32_t held = 0;
        std::uint32_t tag = 0;
    };

    // The slot holding the sought key, or the free slot where it would go.
    template <class Same> std::size_t Probe(std::uint64_t hash, Same& same) const {
        const std::size_t mask = slots_.size() - 1;
        const auto tag = static_cast<std::uint32_t>(hash);
        for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.held == 0 || (slot.tag == tag && same(std::size_t{slot.held - 1}))) {
                return at;
            }
        }
    }

    void Grow() {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.held == 0) {
                continue;
            }
            std::size_t at = slot.tag & mask;
            while (slots_[at].held != 0) {
                at = (at + 1) & mask;
            }
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t held_ = 0;
};

} // namespace zel
