#include "zeltoc/stock_name.h"

#include <algorithm>
#include <cstring>

namespace {

// Arrays of count slots, zero-filled; none when count is below 1.
void Allocate(int count, std::unique_ptr<_TabcharNameLength[]>& names,
              std::unique_ptr<const char*[]>& labels) {
    names.reset();
    labels.reset();
    if (count > 0) {
        names = std::make_unique<_TabcharNameLength[]>(static_cast<std::size_t>(count));
        labels = std::make_unique<const char*[]>(static_cast<std::size_t>(count));
    }
}

} // namespace

ZELINSStockNameInst::ZELINSStockNameInst(int slots) : capacity(0), nbName(0) {
    try {
        Allocate(slots, names, labels);
        capacity = names ? slots : 0;
    } catch (...) {
        // Without memory the list has no room: every filling stops at once.
        names.reset();
        labels.reset();
    }
}

// A copy holds arrays of its own with the same slots: the same names and label pointers.
ZELINSStockNameInst::ZELINSStockNameInst(const ZELINSStockNameInst& other)
    : ZELINSStockNameInst(other.capacity) {
    if (capacity == other.capacity) {
        nbName = other.nbName;
        const std::size_t slots = static_cast<std::size_t>(capacity);
        if (slots > 0) {
            std::memcpy(names.get(), other.names.get(), slots * sizeof(_TabcharNameLength));
            std::copy_n(other.labels.get(), slots, labels.get());
        }
    }
}

ZELINSStockNameInst& ZELINSStockNameInst::operator=(const ZELINSStockNameInst& other) {
    if (this != &other) {
        ZELINSStockNameInst copy(other);
        capacity = copy.capacity;
        nbName = copy.nbName;
        names = std::move(copy.names);
        labels = std::move(copy.labels);
    }
    return *this;
}

ZELINSStockNameInst::~ZELINSStockNameInst() = default;
