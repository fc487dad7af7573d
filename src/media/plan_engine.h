// The planners as functions from a request to a plan value (zeltoc/plan.h).
//
// GetSize and GetSizeGA run the same passes over the scan list under two rule sets
// (RunPasses); the service-pack and hot-fix planners are small ones of their own. Every
// planner first makes the whole plan as a value; the hand-out (plan_handout.h) and the
// explanation then turn that one value into the callers' outputs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "zeltoc/limits.h"
#include "zeltoc/plan.h"
#include "zeltoc/unit_toc.h"

class ZELINSMediaToc;
class ZELINSInstToc;
class ZELUnicodeString;

namespace zel {

extern const char* const kNothingToInstall;

// A message of the catalog "ZELWFToc" as a value; defaultText is already formatted.
ZELINSPlanMessage CatalogMessage(const char* key, std::initializer_list<std::string> params,
                                 const std::string& defaultText);
ZELINSPlanMessage MsgAlreadyInstalled(const std::string& name, ZELINSType type);
ZELINSPlanMessage MsgPrereqNotfound(const std::string& name, ZELINSType type);
ZELINSPlanMessage MsgErrorNbToInstall();
// A total that does not fit, or that would read as the failure value; planner is the
// function's name ("GetSize", "GetSizeGA", ...).
ZELINSPlanMessage MsgTotalTooLarge(const char* planner);

// Puts the plan's messages into a caller's message string as the planner does.
void ApplyMessages(const ZELINSPlan& plan, ZELUnicodeString& target);

// A request as the planners take it: the names either in the caller's 48-byte fields or
// as strings (neither: a count with no names).
struct PlanInput {
    ZELINSPlanner planner = ZELINS_PLANNER_SIZE;
    const _TabcharNameLength* fields = nullptr;
    const std::vector<std::string>* strings = nullptr;
    uint64_t nbNames = 0;
    ZELINSType type = ZELINS_code;
    int mediaSizeFlag = 0;
    // Keep the on-media list (GetSize with nbOnMedia given).
    bool onMedia = false;
    const ZELINSInstToc* inst = nullptr;
    // Print GetSizeGA's pass traces.
    bool traces = false;

    bool HasNames() const { return nbNames == 0 || fields || strings; }
    // Name i, 0 <= i < nbNames, with HasNames().
    std::string Name(uint64_t i) const;
};

// Why a unit is planned, before it is read into its unit value.
struct PlanReason {
    ZELINSPlanReasonKind kind = ZELINS_REASON_REQUESTED;
    std::string from;
    std::string condition;
};

// The plan of input.planner.
ZELINSPlan MakePlan(const ZELINSMediaToc& media, const PlanInput& input);
// GetSize's and GetSizeGA's passes.
ZELINSPlan RunPasses(const ZELINSMediaToc& media, const PlanInput& input);
// GetSizeSPK's plan: the service pack and the units its pairs call for.
ZELINSPlan RunServicePack(const ZELINSMediaToc& media, const PlanInput& input);
// GetSizeHFX's answer: the size of one hot fix.
ZELINSPlan RunHotFix(const ZELINSMediaToc& media, const PlanInput& input);

// What the engines share once they know which entries they plan.

// The unit value of medium entry index.
ZELINSPlanUnit UnitOf(const ZELINSMediaToc& media, int index, const PlanReason& reason);
// The given entries in installation order: ascending sequence numbers, a shared number
// in line order.
std::vector<int> InInstallationOrder(const ZELINSMediaToc& media, std::vector<int> indexes);
// Fills plan.units and plan.sum from the planned entries (reasons by entry index) and
// marks the plan planned; false, with the plan refused for planner, when the sum would
// not fit. byMediaSize counts the media sizes.
bool CollectUnits(const ZELINSMediaToc& media, const std::vector<int>& indexes,
                  const std::unordered_map<int, PlanReason>& reasons, bool byMediaSize,
                  const char* planner, ZELINSPlan& plan);
// Ends the plan as refused, keeping the messages given so far and adding message.
void Refuse(ZELINSPlan& plan, ZELINSPlanMessage message);
void Refuse(ZELINSPlan& plan);

} // namespace zel
