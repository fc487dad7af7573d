// The planners of one delivery: a service pack (the pack and the units its pairs call for
// on the installation) and a hot fix (its size).

#include <unordered_set>

#include "media/media_toc_impl.h"
#include "media/plan_engine.h"
#include "toc/fields.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/media_toc.h"

namespace zel {

namespace {

// Builds the plan for one named service pack or hot fix as a plain value, without touching a
// caller's outputs. Both planners look the name up on the medium and refuse the plan when it is
// absent, or when the total equals ZELINS_PLAN_FAILED, which callers would read as failure. The
// service pack also consults the installation: the pairs that apply add entry indexes, which
// CollectUnits turns into units.
constexpr std::size_t kMaxList = static_cast<std::size_t>(kMaxNames);

// The pack's pairs, each once by its two names, in list order.
std::vector<const ZELINSIfreq*> DistinctPairs(const ZELINSUnitToc& unit) {
    std::vector<const ZELINSIfreq*> pairs;
    std::unordered_set<std::string> keys;
    for (int i = 0; i < unit.GetNbIfreq(); ++i) {
        const ZELINSIfreq* pair = unit.GetIfreq(i);
        // The zero byte keeps the two names apart: without it the pairs AB/C and A/BC would both
        // give the key ABC, and the second would be lost.
        std::string key = NameOf(pair->condition);
        key.push_back('\0');
        key += NameOf(pair->required);
        if (keys.insert(std::move(key)).second) {
            pairs.push_back(pair);
        }
    }
    return pairs;
}

} // namespace

ZELINSPlan RunServicePack(const ZELINSMediaToc& media, const PlanInput& input) {
    ZELINSPlan plan;
    plan.planner = ZELINS_PLANNER_SPK;
    const ZELINSInstToc* inst = input.inst;
    if (!inst || input.nbNames != 1 || !input.HasNames()) {
        return plan;
    }
    const std::string name = input.Name(0);
    const ZELINSType type = input.type;
    if (inst->IsInstalled(name.c_str(), type) == 0) {
        plan.messages.push_back(MsgAlreadyInstalled(name, type));
        plan.replacesMessage = true;
        return plan;
    }
    const int index = ZELINSMediaToc::Impl::GetIndex(media, name.c_str(), type);
    const ZELINSUnitToc* unit = media.GetEntry(index);
    if (!unit) {
        Refuse(plan, MsgPrereqNotfound(name, type));
        return plan;
    }
    // The pack's own index goes into both containers first, so a pair that requires the pack
    // itself cannot plan it twice.
    std::vector<int> toInstall{index};
    std::unordered_map<int, PlanReason> reasons{{index, PlanReason{}}};

    const std::vector<const ZELINSIfreq*> pairs = DistinctPairs(*unit);
    if (pairs.size() > kMaxList) {
        Refuse(plan, MsgErrorNbToInstall());
        return plan;
    }
    // Only the pairs of the service pack itself: nothing the added units need is examined.
    for (const ZELINSIfreq* pair : pairs) {
        const std::string condition = NameOf(pair->condition);
        const std::string required = NameOf(pair->required);
        // IsInstalled answers 0 for an installed unit. A pair counts only when its condition is
        // installed and its required unit is not.
        if (inst->IsInstalled(condition.c_str(), type) != 0 ||
            inst->IsInstalled(required.c_str(), type) == 0) {
            continue;
        }
        const int found = ZELINSMediaToc::Impl::GetIndex(media, required.c_str(), type);
        if (!media.GetEntry(found)) {
            Refuse(plan, MsgPrereqNotfound(required, type));
            return plan;
        }
        if (toInstall.size() >= kMaxList) {
            Refuse(plan, MsgErrorNbToInstall());
            return plan;
        }
        // The map doubles as the duplicate test: when two pairs with different conditions require
        // the same unit, the first gives the reason and the index enters toInstall once.
        if (reasons.emplace(found, PlanReason{ZELINS_REASON_IFREQ_INSTALLED, name, condition})
                .second) {
            toInstall.push_back(found);
        }
    }
    CollectUnits(media, toInstall, reasons, false, "GetSizeSPK", plan);
    // CollectUnits has already refused a sum that does not fit, so the status test keeps a second
    // message from being added.
    if (plan.total == ZELINS_PLAN_FAILED && plan.status == ZELINS_PLAN_PLANNED) {
        Refuse(plan, MsgTotalTooLarge("GetSizeSPK"));
    }
    return plan;
}

ZELINSPlan RunHotFix(const ZELINSMediaToc& media, const PlanInput& input) {
    ZELINSPlan plan;
    plan.planner = ZELINS_PLANNER_HFX;
    if (input.nbNames != 1 || !input.HasNames()) {
        return plan;
    }
    const std::string name = input.Name(0);
    const int index = ZELINSMediaToc::Impl::GetIndex(media, name.c_str(), input.type);
    const ZELINSMediaPrefix* prefix = media.GetPrefix(index);
    if (!prefix) {
        Refuse(plan, MsgPrereqNotfound(name, input.type));
        if (index < 0) {
            plan.status = ZELINS_PLAN_NOT_ON_MEDIA;
        }
        return plan;
    }
    // The size of the entry that carries the number: the same one unless an earlier line
    // has it.
    const ZELINSUnitToc* counted =
        media.GetEntry(ZELINSMediaToc::Impl::GetIndexI(media, prefix->seq));
    if (!counted) {
        return plan;
    }
    ZELINSPlanUnit unit = UnitOf(media, index, PlanReason{});
    unit.size = counted->GetSize();
    if (unit.size == ZELINS_PLAN_FAILED) {
        Refuse(plan, MsgTotalTooLarge("GetSizeHFX"));
        return plan;
    }
    plan.status = ZELINS_PLAN_PLANNED;
    plan.sum = unit.size;
    plan.total = unit.size;
    plan.units.push_back(std::move(unit));
    return plan;
}

} // namespace zel
