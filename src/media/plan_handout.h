// The hand-out of a plan value to the planners' caller-owned outputs: GetSize's names,
// marks and on-media list, and those of GetSizeGA and GetSizeSPK.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zeltoc/limits.h"
#include "zeltoc/plan.h"

class ZELINSMediaToc;
class ZELINSInstToc;
class ZELUnicodeString;

namespace zel {

// Makes the arrays that a caller receives; the tests put one in that fails on demand.
class PlanAllocator {
  public:
    virtual ~PlanAllocator() = default;
    // new[]; null on failure.
    virtual _TabcharNameLength* Names(std::size_t n);
    virtual char* Marks(std::size_t n);
    // malloc; null on failure.
    virtual void* Block(std::size_t bytes);
};

// The planners with the allocator of their outputs.
uint64_t PlanGetSize(const ZELINSMediaToc& media, const _TabcharNameLength* names, uint64_t nbNames,
                     ZELINSType type, int mediaSizeFlag, uint64_t* nbToInstall,
                     _TabcharNameLength*& tabName, const ZELINSInstToc* inst, char** tabMedia,
                     uint64_t* nbOnMedia, char*** tabOnMedia, PlanAllocator& allocator);
uint64_t PlanGetSizeGA(const ZELINSMediaToc& media, const _TabcharNameLength* names,
                       uint64_t nbNames, ZELINSType type, uint64_t* nbToInstall,
                       _TabcharNameLength*& tabName, ZELUnicodeString& message,
                       const ZELINSInstToc* inst, char** tabMedia, PlanAllocator& allocator);
uint64_t PlanGetSizeSPK(const ZELINSMediaToc& media, const char* name, ZELINSType type,
                        uint64_t* nbToInstall, _TabcharNameLength*& tabName,
                        ZELUnicodeString& message, const ZELINSInstToc* inst, char** tabMedia,
                        PlanAllocator& allocator);

} // namespace zel
