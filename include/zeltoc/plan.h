/// @file
/// A plan as a value: what one planner run decided, whole.
///
/// ZELINSMediaToc::GetPlan runs a planner once (GetSize, GetSizeGA, GetSizeSPK or
/// GetSizeHFX, with their rules) and answers the plan: the units in installation order,
/// each with what the medium says of it and why it is in the plan, the totals as the
/// planner counts them, GetSize's on-media list, and the planner's messages as values.
/// The planners' own outputs (GetSize's arrays, ZELExplainPlan's records) are made from
/// this value, so they never disagree with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zeltoc/media_toc.h"
#include "zeltoc/plan_reason.h"
#include "zeltoc/unit_toc.h"

class ZELINSInstToc;

/// What became of a plan.
enum ZELINSPlanStatus : int {
    ZELINS_PLAN_PLANNED = 0, ///< units to install (their sizes may all be 0)
    /// Nothing to install. GetSizeGA answers its empty plan as a failure all the same (the
    /// total is then all bits set), but nothing was refused.
    ZELINS_PLAN_NOTHING = 1,
    ZELINS_PLAN_REFUSED = 2, ///< the planner refused the request; its messages say why
    /// The hot-fix planner's unit is not on the medium with that type: refused, with the
    /// planner's own message.
    ZELINS_PLAN_NOT_ON_MEDIA = 3
};

/// The total a planner answers when it refuses or fails: all bits set. No planned total
/// takes this value (a sum that would reach it refuses the plan).
inline constexpr uint64_t ZELINS_PLAN_FAILED = ~uint64_t{0};

/// One message of the planner. `text` is exactly what the planner adds to its message
/// string. `key` is the catalog key, empty for the texts the planner writes without the
/// catalog (" ZELInsMediaToc =  Nothing to install\n", GetSize's "%s %s" line before an
/// already-installed message); `params` are the key's parameters in order.
struct ZELINSPlanMessage {
    std::string key;                 ///< the catalog key, or empty
    std::vector<std::string> params; ///< the key's parameters, in order
    std::string text;                ///< the text, as the message string receives it
    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELINSPlanMessage&) const;
};

/// One planned unit, read from the medium entry the planner planned.
struct ZELINSPlanUnit {
    std::string name;              ///< the unit's name
    ZELINSType type = ZELINS_code; ///< its content type
    ZELINSPkg pkg = ZELINS_PRD;    ///< its package kind
    std::string label;             ///< its label; empty when the entry has none
    /// Medium mark; '\0' when the line gives none.
    char mark = '\0';
    int seq = 0; ///< the medium's sequence number: the order of installation
    /// The installed size the planner counts for the unit: the entry's size field (the
    /// hot-fix planner counts the size of the first entry carrying the hot fix's sequence
    /// number, and so does this field).
    uint64_t size = 0;
    /// The unit's size on the medium.
    uint64_t mediaSize = 0;
    /// Why it is planned: `from` is the planned unit that brought it in (prerequisite and
    /// if-requisite kinds), `condition` the condition of that unit's pair (if-requisite
    /// kinds); both empty when the kind does not use them.
    ZELINSPlanReasonKind reason = ZELINS_REASON_REQUESTED;
    std::string from;      ///< the unit that brought it in (see reason)
    std::string condition; ///< the condition of from's pair (see reason)
    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELINSPlanUnit&) const;
};

/// One planner run's plan, whole (ZELINSMediaToc::GetPlan). Like the other structures of
/// this header, a value: copies are independent, one object is changed by one thread at a
/// time.
struct ZELINSPlan {
    ZELINSPlanner planner = ZELINS_PLANNER_SIZE; ///< the planner that made it
    /// Planned, nothing to do, refused, or the hot fix not on the medium.
    ZELINSPlanStatus status = ZELINS_PLAN_REFUSED;
    /// The planner's answer: the total it reports once planned (for GetSize adjusted by its
    /// size modes: kilobytes on the medium plus one, or bytes plus 400 for code); for
    /// nothing to install 0 from GetSize and all bits set from GetSizeGA, which takes an
    /// empty plan for a failure; all bits set when refused. A sum that does not fit in 64
    /// bits, or a total that would equal all bits set, refuses the plan with the message
    /// "GetSize.Error_TotalTooLarge".
    uint64_t total = ~uint64_t{0};
    /// The units' counted sizes added up, in bytes, before GetSize's adjustment: their
    /// media sizes in media-size mode, their installed sizes otherwise.
    uint64_t sum = 0;
    /// `total` counts kilobytes on the medium (GetSize's media-size mode).
    bool kilobytes = false;
    /// Ascending sequence numbers; units sharing a number keep the medium's line order.
    std::vector<ZELINSPlanUnit> units;
    /// GetSize's on-media list when the request asks for it: names in ascending sequence
    /// numbers; empty unless planned.
    std::vector<std::string> onMedia;
    /// The planner's messages, in the order it makes them.
    std::vector<ZELINSPlanMessage> messages;
    /// The planner puts its messages in place of the caller's message string instead of
    /// after it (GetSizeSPK's already-installed answer).
    bool replacesMessage = false;

    /// Whether the request was refused, for whatever reason the status gives: then no unit
    /// and no total is planned.
    bool Refused() const {
        return status == ZELINS_PLAN_REFUSED || status == ZELINS_PLAN_NOT_ON_MEDIA;
    }
    /// The messages' texts in order, as the planner's message string receives them.
    std::string MessageText() const {
        std::string text;
        for (const ZELINSPlanMessage& message : messages) {
            text += message.text;
        }
        return text;
    }
    /// Field by field.
    ZEL_EXPORT bool operator==(const ZELINSPlan&) const;
};

/// What to plan (ZELINSMediaToc::GetPlan): the planner and the arguments it takes.
struct ZELINSPlanRequest {
    ZELINSPlanner planner = ZELINS_PLANNER_SIZE; ///< the planner to run
    /// The request in order; the service-pack and hot-fix planners take exactly one name.
    std::vector<std::string> names;
    ZELINSType type = ZELINS_code; ///< the content type planned
    /// GetSize only: its mediaSizeFlag.
    int mediaSizeFlag = 0;
    /// GetSize only: plan as with its nbOnMedia given, and keep the on-media list.
    bool onMedia = false;
    /// The installed inventory of the target installation, or null.
    const ZELINSInstToc* inst = nullptr;
};
