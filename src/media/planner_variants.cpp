// The planners of the three kinds of delivery: a GA level (the passes of the engine under
// GetSizeGA's rules), one service pack, and one hot fix.

#include <algorithm>
#include <cstring>

#include "media/planner.h"
#include "platform/message.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/media_toc.h"

namespace zel {

namespace {

// The planner's name goes into the fallback text only; the catalog key is the same for each
// caller.
ZELUnicodeString MsgErrorAlloc(const char* planner) {
    return Message("GetSize.ErrorAlloc", {},
                   Format("ZELINSMediaToc::%s : Allocation failed", planner));
}

} // namespace

// Runs the engine under the GA rules, with the engine's messages going to the caller's string,
// then hands the finished plan to the caller's arrays. The result is the byte total, or
// kPlanFailed.
uint64_t PlanEngine::GetSizeGA(const ZELINSMediaToc& media, const _TabcharNameLength* names,
                               uint64_t nbNames, ZELINSType type, uint64_t* nbToInstall,
                               _TabcharNameLength*& tabName, ZELUnicodeString& message,
                               const ZELINSInstToc* inst, char** tabMedia,
                               PlanAllocator& allocator) {
    // Captures message by reference, so the trace shows the text as it stands at the failure,
    // including anything appended just before the call.
    const auto fail = [&media, &message]() {
        media.Trace("ZELINSMediaToc::GetSizeGA Erreur = %s\n", message.ConvertToChar());
        media.Trace("%s", "ZELINSMediaToc::GetSizeGA ----END  KO \n");
        return kPlanFailed;
    };
    // An exception, such as running out of memory while the plan is built, becomes kPlanFailed and
    // does not reach the caller.
    try {
        media.Trace("%s", "ZELINSMediaToc::GetSizeGA: BEGIN \n");
        media.Trace("ZELINSMediaToc::GetSizeGA nbtoscan= %llu\n",
                    static_cast<unsigned long long>(nbNames));
        PlanRequest request;
        request.rules = PlanRules::GA;
        request.names = names;
        request.nbNames = nbNames;
        request.type = type;
        request.inst = inst;
        const PlanOutcome plan = PlanEngine(media, request, PlanMessages::To(&message)).Run();
        // An empty plan is a failure here too, but it sets the count to 0 first. The other
        // failures leave the count as the caller had it.
        if (plan.status == PlanStatus::Nothing) {
            if (nbToInstall) {
                *nbToInstall = 0;
            }
            return fail();
        }
        if (plan.status != PlanStatus::Planned) {
            return fail();
        }
        // The two nulls stand for the on-media list, which this planner does not offer. HandOut
        // leaves nothing allocated on a fault, so there is nothing to free before failing.
        if (HandOut(plan, nbToInstall, tabName, tabMedia, nullptr, nullptr, allocator) !=
            HandOutFault::None) {
            message.Append(MsgErrorAlloc("GetSizeGA"));
            return fail();
        }
        media.Trace("ZELINSMediaToc::GetSizeGA %d products to install\n ",
                    static_cast<int>(plan.units.size()));
        for (const PlannedUnit& unit : plan.units) {
            media.Trace("%s ", unit.name.c_str());
        }
        media.Trace("\nZELINSMediaToc::GetSizeGA total = %llu bytes \n",
                    static_cast<unsigned long long>(plan.total));
        media.Trace("%s", "ZELINSMediaToc::GetSizeGA ----END \n");
        // May be 0 when the planned units have no size, so callers must compare with kPlanFailed
        // and not test for zero.
        return plan.total;
    } catch (...) {
        return kPlanFailed;
    }
}

// Plans the service pack first, then goes once through its if-requisite pairs. Any refusal returns
// the untouched failed outcome, never a partial plan.
PlanOutcome PlanEngine::RunServicePack(const ZELINSMediaToc& media, const std::string& name,
                                       ZELINSType type, const ZELINSInstToc* inst,
                                       ZELUnicodeString& message) {
    PlanOutcome failed;
    // Without an installed list no pair can be judged, so the plan is refused, with no message.
    if (!inst) {
        return failed;
    }
    // IsInstalled answers 0 for an installed unit. This message replaces the caller's text, while
    // the later ones are appended to it.
    if (inst->IsInstalled(name.c_str(), type) == 0) {
        message = MsgAlreadyInstalled(name, type);
        return failed;
    }
    const int index = media.GetIndex(name.c_str(), type);
    const ZELINSMediaPrefix* prefix = media.GetPrefix(index);
    if (!prefix) {
        message.Append(MsgPrereqNotfound(name, type));
        return failed;
    }
    OrderedList<int> toInstall;
    std::unordered_map<int, PlanReason> reasons;
    // The default reason is ZELINS_REASON_REQUESTED, with no carrier and no condition.
    toInstall.Add(prefix->seq);
    reasons.emplace(prefix->seq, PlanReason{});

    // Indexing is allowed only because the null prefix test above has already turned away a name
    // that the media does not hold.
    const ZELINSUnitToc& unit = media.entries[static_cast<std::size_t>(index)];
    PairList pairs;
    for (int i = 0; i < unit.GetNbIfreq(); ++i) {
        if (pairs.Size() >= static_cast<std::size_t>(kMaxNames)) {
            message.Append(MsgErrorNbToInstall());
            return failed;
        }
        pairs.Add(Pair{unit.GetIfreq(i), name});
    }
    // Only the pairs of the service pack itself: nothing the added units need is examined.
    for (const Pair& pair : pairs.Items()) {
        const std::string condition = NameOf(pair.pair->condition);
        const std::string required = NameOf(pair.pair->required);
        // A pair is due only when its condition is installed and its required unit is not. With
        // results 0 for the condition and 1 for the required unit, the unit is planned; with 1 and
        // 1, or 0 and 0, the pair is skipped.
        if (inst->IsInstalled(condition.c_str(), type) != 0 ||
            inst->IsInstalled(required.c_str(), type) == 0) {
            continue;
        }
        const ZELINSMediaPrefix* found = media.GetPrefix(media.GetIndex(required.c_str(), type));
        if (!found) {
            message.Append(MsgPrereqNotfound(required, type));
            return failed;
        }
        // Tested before adding, so the list never grows past kMaxNames.
        if (toInstall.Size() >= static_cast<std::size_t>(kMaxNames)) {
            message.Append(MsgErrorNbToInstall());
            return failed;
        }
        // Two pairs may lead to the same sequence number. It is then planned once and keeps the
        // reason of the first pair.
        if (toInstall.Add(found->seq)) {
            reasons.emplace(found->seq, PlanReason{ZELINS_REASON_IFREQ_INSTALLED, name, condition});
        }
    }

    PlanOutcome plan;
    plan.status = PlanStatus::Planned;
    // Collect sorts the numbers, so the service pack need not come first in the units. The false
    // makes the total count sizes, not media sizes.
    plan.units = Collect(media, toInstall.Items(), reasons, false, plan.total);
    return plan;
}

uint64_t PlanEngine::GetSizeSPK(const ZELINSMediaToc& media, const char* name, ZELINSType type,
                                uint64_t* nbToInstall, _TabcharNameLength*& tabName,
                                ZELUnicodeString& message, const ZELINSInstToc* inst,
                                char** tabMedia, PlanAllocator& allocator) {
    try {
        // Must come before the call below, which builds a std::string from name; doing that from a
        // null pointer is undefined.
        if (!name) {
            return kPlanFailed;
        }
        const PlanOutcome plan = RunServicePack(media, name, type, inst, message);
        // RunServicePack has already written its message, if it has one, so nothing is added here.
        if (plan.status != PlanStatus::Planned) {
            return kPlanFailed;
        }
        if (HandOut(plan, nbToInstall, tabName, tabMedia, nullptr, nullptr, allocator) !=
            HandOutFault::None) {
            message.Append(MsgErrorAlloc("GetSizeSPK"));
            return kPlanFailed;
        }
        return plan.total;
    } catch (...) {
        return kPlanFailed;
    }
}

// Only looks up a size: the installed list is not consulted and no arrays are produced.
uint64_t PlanEngine::GetSizeHFX(const ZELINSMediaToc& media, const char* name, ZELINSType type,
                                ZELUnicodeString& message) {
    try {
        media.Trace("%s", "ZELINSMediaToc::GetSizeHFX: BEGIN \n");
        media.Trace("ZELINSMediaToc::GetSizeHFX HFXName = %s\n", name ? name : "");
        // A null name takes the same path as an unknown one and is reported as not found, with an
        // empty name.
        const ZELINSMediaPrefix* prefix =
            name ? media.GetPrefix(media.GetIndex(name, type)) : nullptr;
        if (!prefix) {
            message.Append(MsgPrereqNotfound(name ? name : "", type));
            return kPlanFailed;
        }
        // The entry that carries the number: the same one unless an earlier line has it.
        const ZELINSUnitToc* entry = media.GetEntry(media.GetIndexI(prefix->seq));
        if (!entry) {
            return kPlanFailed;
        }
        media.Trace("\nZELINSMediaToc::GetSizeHFX total = %llu bytes \n",
                    static_cast<unsigned long long>(entry->GetSize()));
        media.Trace("%s", "ZELINSMediaToc::GetSizeHFX ----END \n");
        return entry->GetSize();
    } catch (...) {
        return kPlanFailed;
    }
}

} // namespace zel

// Public entry point that supplies the default allocator. The allocator holds no state and can end
// with the call, while the arrays it made stay with the caller.
uint64_t ZELINSMediaToc::GetSizeGA(const _TabcharNameLength* names, uint64_t nbNames,
                                   ZELINSType type, uint64_t* nbToInstall,
                                   _TabcharNameLength*& tabName, ZELUnicodeString& message,
                                   ZELINSInstToc* inst, char** tabMedia) {
    zel::PlanAllocator allocator;
    return zel::PlanEngine::GetSizeGA(*this, names, nbNames, type, nbToInstall, tabName, message,
                                      inst, tabMedia, allocator);
}

uint64_t ZELINSMediaToc::GetSizeSPK(const char* name, ZELINSType type, uint64_t* nbToInstall,
                                    _TabcharNameLength*& tabName, ZELUnicodeString& message,
                                    ZELINSInstToc* inst, char** tabMedia) {
    zel::PlanAllocator allocator;
    return zel::PlanEngine::GetSizeSPK(*this, name, type, nbToInstall, tabName, message, inst,
                                       tabMedia, allocator);
}

// Needs no allocator, as the size is the only output besides the message.
uint64_t ZELINSMediaToc::GetSizeHFX(const char* name, ZELINSType type, ZELUnicodeString& message) {
    return zel::PlanEngine::GetSizeHFX(*this, name, type, message);
}
