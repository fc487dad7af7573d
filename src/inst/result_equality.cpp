// The result values of the inventory queries compare field by field. Defaulted here rather
// than in the headers, so that C++17 callers can include them.
#include "zeltoc/inventory_diff.h"
#include "zeltoc/reverse_deps.h"

bool ZELINSNeed::operator==(const ZELINSNeed&) const = default;
bool ZELINSLoadBreak::operator==(const ZELINSLoadBreak&) const = default;
bool ZELINSRemovalCheck::operator==(const ZELINSRemovalCheck&) const = default;
bool ZELINSUnitSummary::operator==(const ZELINSUnitSummary&) const = default;
bool ZELINSUnitDifference::operator==(const ZELINSUnitDifference&) const = default;
bool ZELINSInventoryDiff::operator==(const ZELINSInventoryDiff&) const = default;
