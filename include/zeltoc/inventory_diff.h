/// @file
/// Installed units as plain values, the search for an installation's PRESENT, and the
/// comparison of two inventories (a machine against its golden image).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zeltoc/export.h"
#include "zeltoc/result.h"
#include "zeltoc/unit_toc.h"

class ZELINSToc;

/// What an administrator is shown of one entry.
struct ZEL_EXPORT ZELINSUnitSummary {
    std::string name;              ///< The unit's name.
    ZELINSType type = ZELINS_code; ///< Its content type.
    ZELINSPkg pkg = ZELINS_FWK;    ///< Its package kind.
    std::string gaLevel;           ///< Its GA level text.
    int spkLevel = 0;              ///< Its service-pack level.
    /// Only a hot fix has a hot-fix level (the number after the last '.' of its name).
    std::optional<int> hfxLevel;
    uint64_t size = 0;     ///< Its installed size in bytes.
    std::string timestamp; ///< Its time stamp, YYYYMMDDhhmmss.
    std::string label;     ///< Its label.

    /// Equal when every field is.
    bool operator==(const ZELINSUnitSummary&) const;
};

/// Every entry of a loaded TOC, in TOC order; none for a TOC whose load failed. An error
/// when the list could not be made (OutOfMemory).
/// Threads: any thread, on a TOC that no thread changes meanwhile.
ZEL_EXPORT ZELResult<std::vector<ZELINSUnitSummary>> ZELListUnits(const ZELINSToc& toc);

/// The PRESENT that the installed queries read: D/control/PRESENT of the first directory D of
/// installPathList (directories separated by ';'; "ZELInstallPath" when null) that has one.
/// Empty when none has one or there is no list, after the locator's message on standard
/// error, which names "ZELLocatePresent". Threads: it names itself in the caller name that
/// the level queries share: one thread at a time, and not while they run.
ZEL_EXPORT std::string ZELLocatePresent(const char* installPathList);

/// What ZELSearchPresent found along an installation path list.
struct ZELINSPresentSearch {
    std::string present; ///< The PRESENT found; empty when none was.
    bool listGiven =
        false; ///< False when there was no list: null and "ZELInstallPath" unset or empty.
    std::string lastTried; ///< The last PRESENT looked for, when none was found.
};

/// Searches as ZELLocatePresent() does and hands the outcome back, without a word on standard
/// error: for a caller that tells the user in its own words. nullopt when out of memory.
/// Threads: any thread (it shares no caller name).
ZEL_EXPORT std::optional<ZELINSPresentSearch> ZELSearchPresent(const char* installPathList);

/// A field in which one unit differs between two inventories. Definition stands for the rest
/// of the entry: extras, prerequisites, if-requisite pairs, OS, label and size slots.
enum class ZELINSEntryField : int {
    Package = 0,
    GALevel = 1,
    SPKLevel = 2,
    Size = 3,
    Timestamp = 4,
    Definition = 5,
};

/// A unit (same name and type) that both inventories hold, with the fields that differ, in
/// the order of ZELINSEntryField.
struct ZEL_EXPORT ZELINSUnitDifference {
    ZELINSUnitSummary a;                  ///< The unit as A holds it.
    ZELINSUnitSummary b;                  ///< The unit as B holds it.
    std::vector<ZELINSEntryField> fields; ///< The fields that differ.

    /// Equal when every field is.
    bool operator==(const ZELINSUnitDifference&) const;
};

/// What tells two inventories apart.
struct ZEL_EXPORT ZELINSInventoryDiff {
    /// Units of A that B lacks, in A's order.
    std::vector<ZELINSUnitSummary> onlyA;
    /// Units of B that A lacks, in B's order.
    std::vector<ZELINSUnitSummary> onlyB;
    /// Units of both that differ, in A's order.
    std::vector<ZELINSUnitDifference> differ;

    /// True when the two inventories hold the same units, alike in every field.
    bool Equal() const { return onlyA.empty() && onlyB.empty() && differ.empty(); }
    /// Equal when every field is.
    bool operator==(const ZELINSInventoryDiff&) const;
};

/// Compares two loaded TOCs unit by unit, a unit being a name with its type. An error when
/// the comparison could not be made (OutOfMemory). Threads: any thread, on TOCs that no
/// thread changes meanwhile.
ZEL_EXPORT ZELResult<ZELINSInventoryDiff> ZELCompareInventories(const ZELINSToc& a,
                                                                const ZELINSToc& b);
