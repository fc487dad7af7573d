// The plan value of every planner, and the explanation of a plan made from it.

#include "zeltoc/plan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "media/plan_engine.h"
#include "platform/current_error.h"
#include "toc/fields.h"
#include "zeltoc/media_toc.h"
#include "zeltoc/plan_reason.h"

namespace zel {

// The size and GA planners share RunPasses, which gets the whole input and so can still tell them
// apart by input.planner. Both GetPlan and ZELExplainPlan come through here, so a plan and its
// explanation are worked out by the same code.
ZELINSPlan MakePlan(const ZELINSMediaToc& media, const PlanInput& input) {
    switch (input.planner) {
    case ZELINS_PLANNER_SIZE:
    case ZELINS_PLANNER_GA:
        return RunPasses(media, input);
    case ZELINS_PLANNER_SPK:
        return RunServicePack(media, input);
    case ZELINS_PLANNER_HFX:
        return RunHotFix(media, input);
    }
    // A value outside the four cases matches none of them and gets a plan with only its planner
    // filled in.
    ZELINSPlan unknown;
    unknown.planner = input.planner;
    return unknown;
}

} // namespace zel

ZELResult<ZELINSPlan> ZELINSMediaToc::GetPlan(const ZELINSPlanRequest& request) const {
    try {
        zel::PlanInput input;
        input.planner = request.planner;
        input.strings = &request.names;
        input.nbNames = request.names.size();
        input.type = request.type;
        input.inst = request.inst;
        if (request.planner == ZELINS_PLANNER_SIZE) {
            input.mediaSizeFlag = request.mediaSizeFlag;
            input.onMedia = request.onMedia;
        }
        return zel::MakePlan(*this, input);
    } catch (...) {
        return zel::CurrentError("ZELINSMediaToc::GetPlan");
    }
}

namespace {

// This list has to match the cases of MakePlan: a planner added only there would work through
// GetPlan but be turned away by ZELExplainPlan.
bool KnownPlanner(ZELINSPlanner planner) {
    return planner == ZELINS_PLANNER_SIZE || planner == ZELINS_PLANNER_GA ||
           planner == ZELINS_PLANNER_SPK || planner == ZELINS_PLANNER_HFX;
}

zel::PlanInput ExplainedInput(ZELINSPlanner planner, const _TabcharNameLength* names,
                              uint64_t nbNames, ZELINSType type, int mediaSizeFlag, int withOnMedia,
                              const ZELINSInstToc* inst) {
    zel::PlanInput input;
    input.planner = planner;
    input.fields = names;
    input.nbNames = nbNames;
    input.type = type;
    input.inst = inst;
    if (planner == ZELINS_PLANNER_SIZE) {
        input.mediaSizeFlag = mediaSizeFlag;
        input.onMedia = withOnMedia != 0;
    }
    return input;
}

} // namespace

uint64_t ZELExplainPlan(const ZELINSMediaToc* media, ZELINSPlanner planner,
                        const _TabcharNameLength* names, uint64_t nbNames, ZELINSType type,
                        int mediaSizeFlag, int withOnMedia, const ZELINSInstToc* inst,
                        uint64_t* nbReasons, ZELINSPlanReason** reasons,
                        ZELUnicodeString* message) {
    // A failure here leaves the caller's outputs untouched. Past this test they are zeroed first,
    // so a later failure leaves 0 and null.
    if (!media || !nbReasons || !reasons || !KnownPlanner(planner)) {
        return ZELINS_PLAN_FAILED;
    }
    *nbReasons = 0;
    *reasons = nullptr;
    try {
        // The one-name planners take their name from the request's first field.
        const bool oneName = planner == ZELINS_PLANNER_SPK || planner == ZELINS_PLANNER_HFX;
        if (oneName && (nbNames != 1 || !names)) {
            return ZELINS_PLAN_FAILED;
        }
        const ZELINSPlan plan =
            zel::MakePlan(*media, ExplainedInput(planner, names, nbNames, type, mediaSizeFlag,
                                                 withOnMedia, inst));
        // Messages are handed over before the status is looked at, so a refused plan still tells
        // its reason.
        if (message) {
            zel::ApplyMessages(plan, *message);
        }
        // After Refuse, plan.total is ZELINS_PLAN_FAILED, so returning it reports the failure
        // without records.
        if (plan.status != ZELINS_PLAN_PLANNED) {
            return plan.total;
        }
        const std::size_t n = plan.units.size();
        // The array belongs to the unique_ptr until release passes it to the caller. With n at 0,
        // new[] still gives a non-null pointer, so an empty plan is not taken for a lack of
        // memory.
        std::unique_ptr<ZELINSPlanReason[]> records(new (std::nothrow) ZELINSPlanReason[n]);
        if (!records) {
            return ZELINS_PLAN_FAILED;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const ZELINSPlanUnit& unit = plan.units[i];
            zel::CopyName(records[i].name, unit.name);
            records[i].kind = unit.reason;
            zel::CopyName(records[i].from, unit.from);
            zel::CopyName(records[i].condition, unit.condition);
        }
        *nbReasons = n;
        *reasons = records.release();
        return plan.total;
    } catch (...) {
        return ZELINS_PLAN_FAILED;
    }
}
