/// @file
/// Why each unit of a plan is in it.
///
/// ZELExplainPlan runs the very passes of ZELINSMediaToc::GetSize (or of GetSizeGA or
/// GetSizeSPK) on the same request and tells, for every unit of the resulting plan, what
/// brought it in:
///
///   - it was requested;
///   - it is a prerequisite of `from`;
///   - it is the `required` unit of the if-requisite pair condition/required that `from`
///     carries, examined because `condition` is installed, or because `condition` is in
///     the plan, or (in media-size mode, where every pair's required unit is examined)
///     unconditionally.
///
/// When a unit is reached in several ways, the reason is the first in the planner's own
/// order: the way that put it into the list of names to examine first. The explanation is
/// made from the plan value of ZELINSMediaToc::GetPlan (zeltoc/plan.h), which carries the
/// same reasons with every unit's sizes and the planner's messages.
#pragma once

#include <cstdint>

#include "zeltoc/export.h"
#include "zeltoc/limits.h"
#include "zeltoc/platform/unicode_string.h"
#include "zeltoc/unit_toc.h"

class ZELINSMediaToc;
class ZELINSInstToc;

/// Which planner's plan is explained.
enum ZELINSPlanner : int {
    ZELINS_PLANNER_SIZE = 0, ///< GetSize
    ZELINS_PLANNER_GA = 1,   ///< GetSizeGA
    ZELINS_PLANNER_SPK = 2,  ///< GetSizeSPK: names holds the one service-pack name
    ZELINS_PLANNER_HFX = 3   ///< GetSizeHFX: names holds the one hot-fix name
};

/// Why a unit is in a plan.
enum ZELINSPlanReasonKind : int {
    /// Named in the request (for the service-pack planner: the service pack itself).
    ZELINS_REASON_REQUESTED = 0,
    /// A prerequisite of `from`.
    ZELINS_REASON_PREREQUISITE = 1,
    /// Required by the pair `condition`/name of `from`; `condition` is installed.
    ZELINS_REASON_IFREQ_INSTALLED = 2,
    /// Required by the pair `condition`/name of `from`; `condition` is in the plan.
    ZELINS_REASON_IFREQ_PLANNED = 3,
    /// Required by the pair `condition`/name of `from`; media-size mode examines every
    /// pair's required unit, whatever becomes of `condition`.
    ZELINS_REASON_IFREQ_MEDIASIZE = 4
};

/// One planned unit and why it is planned. Texts are NUL-terminated; `from` and
/// `condition` are empty when the kind does not use them.
struct ZEL_EXPORT ZELINSPlanReason {
    char name[zel::kNameField];      ///< the planned unit
    int kind;                        ///< a ZELINSPlanReasonKind
    char from[zel::kNameField];      ///< the unit that brought it in
    char condition[zel::kNameField]; ///< the condition of from's pair
};

/// Explains the plan that `planner` makes for the request. The arguments are those of the
/// planner: `names` and `nbNames` the request (ZELINS_PLANNER_SPK and ZELINS_PLANNER_HFX:
/// exactly one name, the service pack or the hot fix), `type`, `mediaSizeFlag` (GetSize only),
/// `withOnMedia` (GetSize only: 1 plans as GetSize does when its `nbOnMedia` is given, since that
/// list has a limit of its own), and `inst`, the installed inventory or null.
///
/// Result: what the planner answers for that request (the total, 0 for nothing to
/// install, all bits set on failure). *nbReasons and *reasons are always written: on a
/// plan of n units, n and a new array (new[]) of n records, record i for planned unit i in
/// the planner's order (ascending sequence numbers, the order of GetSize's tabName); the
/// caller releases it with delete[]. Otherwise 0 and null.
///
/// The planner's messages are not added to the information message: when `message` is
/// given, it receives them as the planner's own message string would (GetSize's are
/// appended; GetSizeGA's and GetSizeSPK's are put as those planners put them).
/// All bits set, with nothing written, when media, nbReasons or reasons is null or the
/// planner is unknown. Threads: any thread, on a medium and an inventory that no thread
/// changes meanwhile.
ZEL_EXPORT uint64_t ZELExplainPlan(const ZELINSMediaToc* media, ZELINSPlanner planner,
                                   const _TabcharNameLength* names, uint64_t nbNames,
                                   ZELINSType type, int mediaSizeFlag, int withOnMedia,
                                   const ZELINSInstToc* inst, uint64_t* nbReasons,
                                   ZELINSPlanReason** reasons, ZELUnicodeString* message);
