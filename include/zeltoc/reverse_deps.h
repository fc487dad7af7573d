/// @file
/// What needs a unit: the reverse of the relations by which one unit of a TOC needs another,
/// and the check of a removal from an installed inventory built on it.
///
/// A unit U of type T needs a unit N of the same type when
///   - N is among U's prerequisites;
///   - U has an if-requisite pair C/N and C is in the TOC (the pair is then in force; the
///     integrity check reports N missing as a co-requisite problem). A service pack whose
///     level is below the TOC's service-pack level is passed over, as the check passes it over;
///   - U is a framework service pack and N its framework (U's name cut at its last '.'): an
///     inventory holding U without N does not load;
///   - U is a service pack and N a framework service pack it lists, in its pair C/N with C
///     in the TOC.
#pragma once

#include <string>
#include <vector>

#include "zeltoc/export.h"
#include "zeltoc/result.h"
#include "zeltoc/unit_toc.h"

class ZELINSToc;
class ZELINSInstToc;

/// How a unit needs another.
enum class ZELINSNeedKind : int {
    Prerequisite = 0, ///< `needed` is among the prerequisites of `unit`
    IfRequisite = 1,  ///< `unit` has the pair condition/needed, and condition is in the TOC
    Framework = 2,    ///< `unit` is a framework service pack and `needed` its framework
    ServicePack = 3,  ///< `unit` is a service pack and `needed` a framework service pack of it
};

/// One way in which `unit` needs `needed`.
struct ZEL_EXPORT ZELINSNeed {
    std::string unit;                                   ///< the unit that needs
    ZELINSPkg pkg = ZELINS_FWK;                         ///< the package kind of `unit`
    ZELINSNeedKind kind = ZELINSNeedKind::Prerequisite; ///< how it needs
    std::string needed;                                 ///< the unit needed
    /// The condition of the pair condition/needed; empty for the other kinds.
    std::string condition;
    /// 1 when `needed` is the unit asked about; d + 1 when it is a unit of depth d.
    int depth = 1;

    /// Field by field.
    bool operator==(const ZELINSNeed&) const;
};

/// The units of `toc` of that type that need `name`. Without `recursive`, the units that
/// need it directly; with it, then the units that need those, and so on. Each unit comes
/// once, at its smallest depth, with every way it needs the units of the depth before; by
/// depth, then in TOC order, then prerequisites, pairs and framework in the unit's own order.
/// `name` itself never comes. A TOC whose load failed needs nothing. An error when the
/// relation could not be computed (OutOfMemory) or `name` is null (InvalidArgument): never
/// an empty answer that is not one. Threads: any thread, on a TOC that no thread changes
/// meanwhile.
ZEL_EXPORT ZELResult<std::vector<ZELINSNeed>> ZELGetNeededBy(const ZELINSToc& toc, const char* name,
                                                             ZELINSType type, bool recursive);

/// What `name` of that type needs in `toc`, the mirror of ZELGetNeededBy: the ways in which
/// the entries of that name need other units (`unit` is then `name`), in the entry's own
/// order (prerequisites, pairs in force, framework). With `recursive`, then what those need,
/// and so on, each unit's needs once, at the depth where it is first reached (`depth` 1 for
/// the needs of `name`, d + 1 for those of a unit needed at depth d). A needed unit that
/// the TOC does not hold is still named (it is missing) and needs nothing further. An error
/// as ZELGetNeededBy's.
ZEL_EXPORT ZELResult<std::vector<ZELINSNeed>> ZELGetNeeds(const ZELINSToc& toc, const char* name,
                                                          ZELINSType type, bool recursive);

/// Why an inventory left by a removal would no longer load.
enum class ZELINSLoadBreakKind : int {
    /// No entry would be left; an empty PRESENT is no inventory.
    Empty = 0,
    /// The framework service pack `unit` would be left without its framework `needed`.
    NoFramework = 1,
    /// The first entry would change and another entry would disagree with its operating
    /// system or GA level; `message` is the load's own message.
    HeaderMismatch = 2,
};

/// One reason why what a removal leaves would not load.
struct ZEL_EXPORT ZELINSLoadBreak {
    ZELINSLoadBreakKind kind = ZELINSLoadBreakKind::Empty; ///< what breaks the load
    std::string unit;   ///< NoFramework: the framework service pack left behind
    std::string needed; ///< NoFramework: its framework, removed
    /// The message the load would give (with line numbers of the file that would be written).
    std::string message;

    /// Field by field.
    bool operator==(const ZELINSLoadBreak&) const;
};

/// What a removal comes to, in the order the reasons are weighed: the first that applies.
enum class ZELINSRemovalVerdict : int {
    /// Nothing holds the removal back. Needs by an if-requisite pair may remain: a pair is a
    /// condition, not a prerequisite, and the integrity check reports it.
    Allowed = 0,
    /// A name given is not held with that type: refused, forced or not.
    NotFound = 1,
    /// What stays would not load (`breaks`): refused, forced or not.
    Breaks = 2,
    /// A unit that stays needs a removed one otherwise than by a pair: refused unless forced.
    Needed = 3,
};

/// What removing units of one type from an inventory would do, nothing changed.
struct ZEL_EXPORT ZELINSRemovalCheck {
    /// The names given that the inventory holds with that type, each once, in the order given.
    std::vector<std::string> removed;
    /// The names given that it does not hold, each once, in the order given.
    std::vector<std::string> notFound;
    /// The ways in which units that stay need a removed one (depth 1, as ZELGetNeededBy).
    std::vector<ZELINSNeed> needs;
    /// Why what stays would not load; empty when it would.
    std::vector<ZELINSLoadBreak> breaks;
    /// The number of entries that would stay.
    int entriesLeft = 0;
    /// Whether the removal is refused, and whether forcing it may let it through.
    ZELINSRemovalVerdict verdict = ZELINSRemovalVerdict::Allowed;

    /// Whether the removal may go ahead; `force` overrides the needs of units that stay
    /// (Needed) and nothing else.
    bool Allows(bool force) const {
        return verdict == ZELINSRemovalVerdict::Allowed ||
               (force && verdict == ZELINSRemovalVerdict::Needed);
    }
    /// Field by field.
    bool operator==(const ZELINSRemovalCheck&) const;
};

/// Checks the removal of `names` of `type` from a loaded inventory, as Remove and
/// UpdatePresent would make it, without changing `inventory`. The inventory that would be
/// written is checked as its load checks it, in memory. An error when the check could not
/// be completed (OutOfMemory, or NotLoaded for an inventory whose load failed): the removal
/// must then be refused. Threads: any thread, on an inventory that no thread changes
/// meanwhile.
ZEL_EXPORT ZELResult<ZELINSRemovalCheck> ZELCheckRemoval(const ZELINSInstToc& inventory,
                                                         const std::vector<std::string>& names,
                                                         ZELINSType type);
