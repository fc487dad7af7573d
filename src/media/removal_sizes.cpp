// Size queries on a list of unit names, without planning: the size of what removing them
// frees, and the largest unit.

#include <algorithm>
#include <cstring>
#include <string>

#include "media/plan_engine.h"
#include "toc/fields.h"
#include "zeltoc/media_toc.h"

namespace {

constexpr int kRemovalSlots = 8;

// A total that does not fit, or that would read as the failure value: told in the
// information message, never wrapped.
uint64_t TooLarge(uint64_t& maxSize) {
    maxSize = 0;
    try {
        ZELINSToc::sAppendInfoMsg(
            ZELUnicodeString(zel::MsgTotalTooLarge("GetSizeFilesToRemove").text));
    } catch (...) {
        // Out of memory: the result alone tells it.
    }
    return ZELINS_PLAN_FAILED;
}

} // namespace

uint64_t ZELINSMediaToc::GetSizeFilesToRemove(int excludeMask, uint64_t nbNames,
                                              const _TabcharNameLength* names,
                                              uint64_t& maxSize) const {
    maxSize = 0;
    if (nbNames > static_cast<uint64_t>(zel::kMaxNames) || (nbNames != 0 && !names)) {
        return 0;
    }
    uint64_t total = 0;
    for (uint64_t i = 0; i < nbNames; ++i) {
        const ZELINSUnitToc* unit = GetEntry(GetIndexAnyType(zel::NameOf(names[i]).c_str()));
        if (!unit) {
            continue;
        }
        uint64_t contribution = 0;
        for (int slot = 0; slot < kRemovalSlots; ++slot) {
            if ((excludeMask & (1 << slot)) == 0 &&
                __builtin_add_overflow(contribution, unit->GetSizeSlot(slot), &contribution)) {
                return TooLarge(maxSize);
            }
        }
        if (__builtin_add_overflow(total, contribution, &total)) {
            return TooLarge(maxSize);
        }
        maxSize = std::max(maxSize, contribution);
    }
    if (total == ZELINS_PLAN_FAILED) {
        return TooLarge(maxSize);
    }
    // No unit, or a single one that counts: there is no "largest of several" to tell.
    if (total == maxSize) {
        maxSize = 0;
    }
    return total;
}

uint64_t ZELINSMediaToc::GetMaxSizeCaf(uint64_t nbNames, const _TabcharNameLength* names) const {
    if (nbNames == 0 || nbNames > static_cast<uint64_t>(zel::kMaxNames) || !names) {
        return 0;
    }
    uint64_t largest = 0;
    for (uint64_t i = 0; i < nbNames; ++i) {
        const ZELINSUnitToc* unit = GetEntry(GetIndexAnyType(zel::NameOf(names[i]).c_str()));
        if (unit) {
            largest = std::max(largest, unit->GetSize());
        }
    }
    return largest;
}
