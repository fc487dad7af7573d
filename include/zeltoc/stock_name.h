/// @file
/// Result lists of the queries: names with the labels of their entries, or entry
/// indexes. Labels point into the TOC that filled the list, which must outlive it.
#pragma once

#include <cstdint>
#include <memory>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"

class ZEL_EXPORT ZELINSStockName {
  public:
    /// Count 0; returns the names array to append to.
    _TabcharNameLength* Reset() {
        nbName = 0;
        return names;
    }
    uint64_t* GetNbNameAddress() { return &nbName; }
    const char** GetTabLabel() { return labels; }
    uint64_t GetNbName() const { return nbName; }
    char* GetName(int i) { return names[i]; }
    const char* GetLabel(int i) const { return labels[i]; }
    static constexpr int Capacity() { return zel::kMaxNames; }

    uint64_t nbName;
    _TabcharNameLength names[zel::kMaxNames];
    const char* labels[zel::kMaxNames];
};

class ZEL_EXPORT ZELINSStockNameInst {
  public:
    explicit ZELINSStockNameInst(int slots);
    /// Copies own their arrays.
    ZELINSStockNameInst(const ZELINSStockNameInst& other);
    ZELINSStockNameInst& operator=(const ZELINSStockNameInst& other);
    virtual ~ZELINSStockNameInst();

    _TabcharNameLength* Reset() {
        nbName = 0;
        return names.get();
    }
    uint64_t* GetNbNameAddress() { return &nbName; }
    const char** GetTabLabel() { return labels.get(); }
    uint64_t GetNbName() const { return nbName; }
    char* GetName(int i) { return names[i]; }
    const char* GetLabel(int i) const { return labels[i]; }
    int Capacity() const { return capacity; }

  private:
    int capacity;
    uint64_t nbName;
    std::unique_ptr<_TabcharNameLength[]> names;
    std::unique_ptr<const char*[]> labels;
};

class ZEL_EXPORT ZELINSStockIndex {
  public:
    void Reset() { nbIndex = 0; }
    uint64_t GetNbIndex() const { return nbIndex; }
    int GetIndex(int i) const { return indexes[i]; }
    static constexpr int Capacity() { return zel::kMaxNames; }

    uint64_t nbIndex = 0;
    int indexes[zel::kMaxNames];
};
