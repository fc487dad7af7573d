// The private part of an inventory: its six name tables, kept out of the class layout so that
// their form can change without changing it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/position_table.h"
#include "zeltoc/inst_toc.h"

namespace zel {

// Names in order of first appearance, with a table of their positions for membership. Out of
// the exported class, so that its functions are none of the library's symbols.
struct NameTable {
    std::vector<std::array<char, zel::kNameField>> names;
    // For the table of an entry type, while the inventory loads: the entry of each name (a
    // name is held once a type, and the entries' names come before any extra product's).
    std::vector<int> entryOf;
    zel::PositionTable positions;

    // The position of name (the caller's whole text) in names, or PositionTable::kAbsent.
    std::size_t Find(std::string_view name) const;
    bool Contains(const char* name) const;
    // 1 added at the end, 0 already held, -1 full (kMaxNames names).
    int Add(const char* name);
    // The entry of that name while the inventory loads, or -1.
    int EntryOf(std::string_view name) const;
    // Files names anew after they were reordered.
    void Reindex();
    void Clear();
};

} // namespace zel

struct ZELINSInstToc::Impl {
    zel::NameTable tables[zel::kTypeCount];
};
