/*
 * Lists the units of a TOC, compares two TOCs and looks for the PRESENT file, giving plain result
 * values. A comparison matches entries by name and type: IndexOf hashes each side, then Compare
 * walks both and sorts entries into those of one side only and those in both whose fields differ.
 * DifferingFields decides what differs and Summarize turns an entry into the value reported. The
 * exported functions at the end catch every exception and answer with an error or an empty result
 * instead.
 */
#include "zeltoc/inventory_diff.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/current_error.h"
#include "toc/install_location.h"
#include "zeltoc/toc.h"

namespace {

// A C string cannot contain the zero character, so it separates name from type without ambiguity:
// abc with a type of value 0 gives abc, a zero character, then the digit 0.
std::string Key(const char* name, ZELINSType type) {
    std::string key(name);
    key += '\0';
    key += std::to_string(static_cast<int>(type));
    return key;
}

// Order counts: the same names listed in another order are different. Equal counts are settled
// first, so getOther is never asked past its end.
bool SameNames(int count, int otherCount, const auto& get, const auto& getOther) {
    if (count != otherCount) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(get(i), getOther(i)) != 0) {
            return false;
        }
    }
    return true;
}

// Everything but the fields that ZELINSEntryField names on its own.
bool SameDefinition(const ZELINSUnitToc& a, const ZELINSUnitToc& b) {
    if (!SameNames(
            a.GetNbExtra(), b.GetNbExtra(), [&](int i) { return a.GetExtra(i); },
            [&](int i) { return b.GetExtra(i); }) ||
        !SameNames(
            a.GetNbPrereq(), b.GetNbPrereq(), [&](int i) { return a.GetPrereq(i); },
            [&](int i) { return b.GetPrereq(i); }) ||
        a.GetNbIfreq() != b.GetNbIfreq() || a.GetNbSizeSlot() != b.GetNbSizeSlot()) {
        return false;
    }
    // The counts were found equal above, so one index serves both entries.
    for (int i = 0; i < a.GetNbIfreq(); ++i) {
        if (ZELINSUnitToc::CompareIfreqs(a.GetIfreq(i), b.GetIfreq(i)) != 0) {
            return false;
        }
    }
    for (int i = 0; i < a.GetNbSizeSlot(); ++i) {
        if (a.GetSizeSlot(i) != b.GetSizeSlot(i)) {
            return false;
        }
    }
    // strcmp must not get a null pointer; a missing label equals an empty one.
    const char* labelA = a.GetLabel() ? a.GetLabel() : "";
    const char* labelB = b.GetLabel() ? b.GetLabel() : "";
    return std::strcmp(a.GetOS(), b.GetOS()) == 0 && std::strcmp(labelA, labelB) == 0;
}

ZELINSUnitSummary Summarize(const ZELINSUnitToc& entry) {
    ZELINSUnitSummary unit;
    unit.name = entry.GetName();
    unit.type = entry.GetType();
    unit.pkg = entry.GetPkg();
    unit.gaLevel = entry.GetGALevel();
    unit.spkLevel = entry.GetSPKLevel();
    // Other package kinds leave hfxLevel at its initial value.
    if (entry.GetPkg() == ZELINS_HFX) {
        unit.hfxLevel = entry.GetHFXLevel();
    }
    unit.size = entry.GetSize();
    unit.timestamp = entry.GetTimestamp();
    unit.label = entry.GetLabel() ? entry.GetLabel() : "";
    return unit;
}

// The result follows the order of the tests below, and empty means no difference: a change of size
// and of one prerequisite gives Size, Definition.
std::vector<ZELINSEntryField> DifferingFields(const ZELINSUnitToc& a, const ZELINSUnitToc& b) {
    std::vector<ZELINSEntryField> fields;
    const auto add = [&fields](bool differs, ZELINSEntryField field) {
        if (differs) {
            fields.push_back(field);
        }
    };
    add(a.GetPkg() != b.GetPkg(), ZELINSEntryField::Package);
    add(std::strcmp(a.GetGALevel(), b.GetGALevel()) != 0, ZELINSEntryField::GALevel);
    add(a.GetSPKLevel() != b.GetSPKLevel(), ZELINSEntryField::SPKLevel);
    add(a.GetSize() != b.GetSize(), ZELINSEntryField::Size);
    add(std::strcmp(a.GetTimestamp(), b.GetTimestamp()) != 0, ZELINSEntryField::Timestamp);
    add(!SameDefinition(a, b), ZELINSEntryField::Definition);
    return fields;
}

// Entry indexes of a TOC by name and type.
std::unordered_map<std::string, int> IndexOf(const ZELINSToc& toc) {
    std::unordered_map<std::string, int> index;
    for (int i = 0; i < toc.GetNbToc(); ++i) {
        const ZELINSUnitToc* entry = toc.GetEntry(i);
        // emplace keeps the first index when a name and type come twice.
        index.emplace(Key(entry->GetName(), entry->GetType()), i);
    }
    return index;
}

// With x and y in a, y and z in b: x goes to onlyA, z to onlyB, and y to differ only if a field
// differs. A TOC whose count is -1 after a failed load compares as an empty one.
ZELINSInventoryDiff Compare(const ZELINSToc& a, const ZELINSToc& b) {
    const std::unordered_map<std::string, int> inA = IndexOf(a);
    const std::unordered_map<std::string, int> inB = IndexOf(b);
    ZELINSInventoryDiff diff;
    for (int i = 0; i < a.GetNbToc(); ++i) {
        const ZELINSUnitToc& entry = *a.GetEntry(i);
        const auto found = inB.find(Key(entry.GetName(), entry.GetType()));
        if (found == inB.end()) {
            diff.onlyA.push_back(Summarize(entry));
            continue;
        }
        const ZELINSUnitToc& other = *b.GetEntry(found->second);
        std::vector<ZELINSEntryField> fields = DifferingFields(entry, other);
        if (!fields.empty()) {
            diff.differ.push_back({Summarize(entry), Summarize(other), std::move(fields)});
        }
    }
    for (int i = 0; i < b.GetNbToc(); ++i) {
        const ZELINSUnitToc& entry = *b.GetEntry(i);
        if (inA.count(Key(entry.GetName(), entry.GetType())) == 0) {
            diff.onlyB.push_back(Summarize(entry));
        }
    }
    return diff;
}

} // namespace

ZELResult<std::vector<ZELINSUnitSummary>> ZELListUnits(const ZELINSToc& toc) {
    try {
        std::vector<ZELINSUnitSummary> units;
        // The count can be -1 after a failed load; cast unclamped it would become a huge size and
        // reserve would throw.
        units.reserve(static_cast<std::size_t>(std::max(toc.GetNbToc(), 0)));
        for (int i = 0; i < toc.GetNbToc(); ++i) {
            units.push_back(Summarize(*toc.GetEntry(i)));
        }
        return units;
    } catch (...) {
        return zel::CurrentError("ZELListUnits");
    }
}

std::string ZELLocatePresent(const char* installPathList) {
    try {
        zel::SetCallerName("ZELLocatePresent");
        return zel::LocatePresentFile(installPathList).str();
    } catch (...) {
        // A failure and a search that finds nothing both give the empty string; ZELSearchPresent
        // tells them apart.
        return std::string();
    }
}

std::optional<ZELINSPresentSearch> ZELSearchPresent(const char* installPathList) {
    try {
        zel::PresentSearch search = zel::SearchPresentFile(installPathList);
        return ZELINSPresentSearch{search.present.str(), search.listGiven,
                                   std::move(search.lastTried)};
    } catch (...) {
        return std::nullopt;
    }
}

ZELResult<ZELINSInventoryDiff> ZELCompareInventories(const ZELINSToc& a, const ZELINSToc& b) {
    try {
        return Compare(a, b);
    } catch (...) {
        return zel::CurrentError("ZELCompareInventories");
    }
}
