// The plan values compare field by field. Defaulted here rather than in the header, so that
// C++17 callers can include it.
#include "zeltoc/plan.h"

bool ZELINSPlanMessage::operator==(const ZELINSPlanMessage&) const = default;
bool ZELINSPlanUnit::operator==(const ZELINSPlanUnit&) const = default;
bool ZELINSPlan::operator==(const ZELINSPlan&) const = default;
