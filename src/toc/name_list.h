// Filling a caller's name list the way every package query does: each name once, in the
// order first added, never past the list's capacity; then sorted and labelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "zeltoc/limits.h"
#include "zeltoc/platform/unicode_string.h"
#include "zeltoc/unit_toc.h"

namespace zel {

class NameListFiller {
  public:
    enum class Added { kAdded, kHeld, kFull };

    // names and count as a list's Reset() and GetNbNameAddress() give them; the count is
    // set to 0. A capacity below 1 (or a null array) takes no name.
    NameListFiller(_TabcharNameLength* names, uint64_t* count, int capacity);
    // Resets list (a ZELINSStockName or ZELINSStockNameInst) and fills it.
    template <class List>
    explicit NameListFiller(List& list)
        : NameListFiller(list.Reset(), list.GetNbNameAddress(), list.Capacity()) {}

    // Appends name (read as a name field: at most 47 characters) unless the list holds it;
    // kFull, with nothing written, when it is absent and the list has no room left.
    Added Add(const char* name);
    // True once a name was refused because the list was full.
    bool Overflowed() const { return overflowed_; }
    uint64_t Count() const { return *count_; }
    const char* Name(std::size_t i) const { return names_[i]; }

    // Byte order of the names, ascending or descending (a FIX list).
    void Sort(bool descending);
    // Stores into labels[i] the label of the entry that find(name i) answers (a
    // const ZELINSUnitToc*, null when there is none). Answers the first name without
    // an entry, whose label is left unset, or null when every name got its label.
    template <class Find> const char* Label(const char** labels, Find find) const {
        for (uint64_t i = 0; i < *count_; ++i) {
            const ZELINSUnitToc* entry = find(static_cast<const char*>(names_[i]));
            if (!entry) {
                return names_[i];
            }
            labels[i] = entry->GetLabel();
        }
        return nullptr;
    }
    // Empties the list (count 0), as a failed query leaves it.
    void Clear() { *count_ = 0; }

  private:
    _TabcharNameLength* names_;
    uint64_t* count_;
    uint64_t capacity_;
    bool overflowed_ = false;
    std::unordered_set<std::string> held_;
};

// The message of a list that reached its limit, key "<area>.Error_limit":
// "<owner>::<area>: the list is full at <limit> <what>, further <what> are left out\n".
ZELUnicodeString ListFullMessage(const char* owner, const char* area, int limit, const char* what);

} // namespace zel
