// What every planner shares: its messages, the unit values read from the planned entries,
// and the checked sum of their sizes.

#include <algorithm>
#include <stdexcept>

#include "media/plan_engine.h"
#include "platform/message.h"
#include "toc/fields.h"
#include "zeltoc/media_toc.h"
#include "zeltoc/toc.h"

namespace zel {

const char* const kNothingToInstall = " ZELInsMediaToc =  Nothing to install\n";

// The text is resolved here, once, while the key and parameters stay beside it in the message.
// defaultText must already have its parameters filled in.
ZELINSPlanMessage CatalogMessage(const char* key, std::initializer_list<std::string> params,
                                 const std::string& defaultText) {
    ZELINSPlanMessage message;
    message.key = key;
    message.params.assign(params.begin(), params.end());
    message.text = Message(key, params, defaultText).str();
    return message;
}

ZELINSPlanMessage MsgAlreadyInstalled(const std::string& name, ZELINSType type) {
    const char* typeName = TypeNameOf(type);
    return CatalogMessage("GetSize.Msg_AlreadyInstalled", {name, typeName},
                          Format("%s %s : already installed software\n", name.c_str(), typeName));
}

ZELINSPlanMessage MsgPrereqNotfound(const std::string& name, ZELINSType type) {
    const char* typeName = TypeNameOf(type);
    return CatalogMessage("GetSize.Msg2_PrereqNotfound", {name, typeName},
                          Format("Prerequisite %s %s is not found\n", name.c_str(), typeName));
}

ZELINSPlanMessage MsgErrorNbToInstall() {
    return CatalogMessage("GetSize.Error_nbtoinstall", {},
                          "ZELINSMediaToc::GetSize: internal error nbtoinstall");
}

// The key is the same for each planner, and the planner's name travels as a parameter: "GetSize"
// gives "ZELINSMediaToc::GetSize: the total size is too large to be counted".
ZELINSPlanMessage MsgTotalTooLarge(const char* planner) {
    return CatalogMessage(
        "GetSize.Error_TotalTooLarge", {planner},
        Format("ZELINSMediaToc::%s: the total size is too large to be counted\n", planner));
}

// A plan that replaces the message overwrites what target held, while the others append their
// messages in order and keep the earlier text.
void ApplyMessages(const ZELINSPlan& plan, ZELUnicodeString& target) {
    if (plan.replacesMessage) {
        target = ZELUnicodeString(plan.MessageText());
        return;
    }
    for (const ZELINSPlanMessage& message : plan.messages) {
        target.Append(ZELUnicodeString(message.text));
    }
}

// When fields is set it wins over strings. Nothing checks the range, so i must stay below nbNames.
std::string PlanInput::Name(uint64_t i) const {
    return fields ? NameOf(fields[i]) : (*strings)[static_cast<std::size_t>(i)];
}

// Joins the entry and the prefix that stand at the same index. A missing one throws, which GetPlan
// turns into a refused plan and ZELExplainPlan into ZELINS_PLAN_FAILED.
ZELINSPlanUnit UnitOf(const ZELINSMediaToc& media, int index, const PlanReason& reason) {
    const ZELINSUnitToc* entry = media.GetEntry(index);
    const ZELINSMediaPrefix* prefix = media.GetPrefix(index);
    if (!entry || !prefix) {
        throw std::logic_error("a planned unit without its entry");
    }
    ZELINSPlanUnit unit;
    unit.name = NameOf(entry->GetName());
    unit.type = entry->GetType();
    unit.pkg = entry->GetPkg();
    // A std::string cannot be built from a null pointer, so an entry without a label gets an empty
    // one.
    unit.label = entry->GetLabel() ? entry->GetLabel() : "";
    unit.mark = prefix->mark;
    unit.seq = prefix->seq;
    unit.size = entry->GetSize();
    unit.mediaSize = prefix->mediaSize;
    unit.reason = reason.kind;
    unit.from = reason.from;
    unit.condition = reason.condition;
    return unit;
}

// Sorts by sequence number, not by position on the medium. Indexes 7, 2, 5 with numbers 10, 12, 10
// come out as 5, 7, 2: the equal numbers fall back on the lower index, which keeps the result the
// same from run to run.
std::vector<int> InInstallationOrder(const ZELINSMediaToc& media, std::vector<int> indexes) {
    const auto seqOf = [&media](int index) {
        const ZELINSMediaPrefix* prefix = media.GetPrefix(index);
        if (!prefix) {
            throw std::logic_error("a planned unit without its prefix");
        }
        return prefix->seq;
    };
    std::sort(indexes.begin(), indexes.end(), [&seqOf](int a, int b) {
        const int seqA = seqOf(a);
        const int seqB = seqOf(b);
        return seqA != seqB ? seqA < seqB : a < b;
    });
    return indexes;
}

// Fills plan.units in installation order and adds up one of the two sizes, chosen by byMediaSize.
// The plan becomes planned only after the last unit has been added; on false it has been refused.
bool CollectUnits(const ZELINSMediaToc& media, const std::vector<int>& indexes,
                  const std::unordered_map<int, PlanReason>& reasons, bool byMediaSize,
                  const char* planner, ZELINSPlan& plan) {
    plan.units.clear();
    plan.units.reserve(indexes.size());
    uint64_t sum = 0;
    for (const int index : InInstallationOrder(media, indexes)) {
        const auto reason = reasons.find(index);
        // An index without a recorded reason is still planned, with a default PlanReason.
        ZELINSPlanUnit unit =
            UnitOf(media, index, reason != reasons.end() ? reason->second : PlanReason{});
        // The builtin reports a sum that does not fit in 64 bits instead of letting it wrap:
        // 18446744073709551610 plus 10 would otherwise count as 4.
        if (__builtin_add_overflow(sum, byMediaSize ? unit.mediaSize : unit.size, &sum)) {
            Refuse(plan, MsgTotalTooLarge(planner));
            return false;
        }
        plan.units.push_back(std::move(unit));
    }
    plan.status = ZELINS_PLAN_PLANNED;
    plan.sum = sum;
    plan.total = sum;
    return true;
}

// Units gathered so far are thrown away, so a refused plan never shows a partial list. Messages
// stay, since they may explain the refusal.
void Refuse(ZELINSPlan& plan) {
    plan.status = ZELINS_PLAN_REFUSED;
    plan.total = ZELINS_PLAN_FAILED;
    plan.sum = 0;
    plan.units.clear();
    plan.onMedia.clear();
}

// The message goes after those already in the plan.
void Refuse(ZELINSPlan& plan, ZELINSPlanMessage message) {
    Refuse(plan);
    plan.messages.push_back(std::move(message));
}

} // namespace zel
