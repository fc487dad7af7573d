/// @file
/// Result lists of the queries: names with the labels of their entries, or entry
/// indexes. Labels point into the TOC that filled the list, which must outlive it.
#pragma once

#include <cstdint>
#include <memory>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"

/// A list of up to zel::kMaxNames names with their labels, in fixed arrays (about 200 KiB:
/// allocate it rather than put it on a small stack). The queries replace its content; the
/// caller reads GetNbName() names. Its count is not set until a query or Reset() sets it.
/// Threads (this list and the two below): different lists may be filled on several
/// threads at once; one list is filled or read by one thread at a time.
class ZEL_EXPORT ZELINSStockName {
  public:
    /// Count 0; returns the names array to append to.
    _TabcharNameLength* Reset() {
        nbName = 0;
        return names;
    }
    /// Where the count is, for a filler that appends to names.
    uint64_t* GetNbNameAddress() { return &nbName; }
    /// The labels array, one a name; a label is null when its entry has none.
    const char** GetTabLabel() { return labels; }
    /// The number of names held.
    uint64_t GetNbName() const { return nbName; }
    /// Name i; i must be below GetNbName() (not checked).
    char* GetName(int i) { return names[i]; }
    /// The label of name i, owned by the TOC that filled the list; i below GetNbName().
    const char* GetLabel(int i) const { return labels[i]; }
    /// The number of names the list can hold: zel::kMaxNames.
    static constexpr int Capacity() { return zel::kMaxNames; }

    uint64_t nbName;                          ///< the number of names held
    _TabcharNameLength names[zel::kMaxNames]; ///< the names, NUL-terminated
    const char* labels[zel::kMaxNames];       ///< their labels (see GetLabel())
};

/// A name list of the size its maker chooses, on the heap: the lists of an installed
/// inventory's queries. The same interface as ZELINSStockName.
class ZEL_EXPORT ZELINSStockNameInst {
  public:
    /// Room for slots names, count 0. Without memory for them the capacity is 0 and every
    /// filling stops at once.
    explicit ZELINSStockNameInst(int slots);
    /// Copies own their arrays.
    ZELINSStockNameInst(const ZELINSStockNameInst& other);
    /// Replaces this list by a copy of other, arrays of its own.
    ZELINSStockNameInst& operator=(const ZELINSStockNameInst& other);
    virtual ~ZELINSStockNameInst();

    /// Count 0; returns the names array to append to (null when the capacity is 0).
    _TabcharNameLength* Reset() {
        nbName = 0;
        return names.get();
    }
    /// Where the count is, for a filler that appends to the names.
    uint64_t* GetNbNameAddress() { return &nbName; }
    /// The labels array, one a name.
    const char** GetTabLabel() { return labels.get(); }
    /// The number of names held.
    uint64_t GetNbName() const { return nbName; }
    /// Name i; i must be below GetNbName() (not checked).
    char* GetName(int i) { return names[i]; }
    /// The label of name i, owned by the TOC that filled the list; i below GetNbName().
    const char* GetLabel(int i) const { return labels[i]; }
    /// The number of names the list can hold.
    int Capacity() const { return capacity; }

  private:
    int capacity;
    uint64_t nbName;
    std::unique_ptr<_TabcharNameLength[]> names;
    std::unique_ptr<const char*[]> labels;
};

/// A list of up to zel::kMaxNames entry positions (of the TOC that filled it).
class ZEL_EXPORT ZELINSStockIndex {
  public:
    /// Count 0.
    void Reset() { nbIndex = 0; }
    /// The number of positions held.
    uint64_t GetNbIndex() const { return nbIndex; }
    /// Position i; i must be below GetNbIndex() (not checked).
    int GetIndex(int i) const { return indexes[i]; }
    /// The number of positions the list can hold: zel::kMaxNames.
    static constexpr int Capacity() { return zel::kMaxNames; }

    uint64_t nbIndex = 0;        ///< the number of positions held
    int indexes[zel::kMaxNames]; ///< the positions, from 0
};
