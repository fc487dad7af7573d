// The package and dependency queries of a loaded TOC, and the name-list filling they
// share with the installed inventory.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/message.h"
#include "toc/fields.h"
#include "toc/name_list.h"
#include "toc/toc_impl.h"
#include "zeltoc/toc.h"

namespace zel {

// count_ points at the caller's own counter, so each accepted name shows in the list at once and
// nothing is copied back. With capacity_ at 0, the first non-null name is already answered kFull.
NameListFiller::NameListFiller(_TabcharNameLength* names, uint64_t* count, int capacity)
    : names_(names), count_(count),
      capacity_(names && capacity > 0 ? static_cast<uint64_t>(capacity) : 0) {
    *count_ = 0;
}

NameListFiller::Added NameListFiller::Add(const char* name) {
    if (!name) {
        return Added::kHeld;
    }
    // The bounded length keeps a name field that lacks a terminator from being read past its end.
    // Names that differ only after character 47 give the same key and count as one.
    const std::size_t length = strnlen(name, kNameMax);
    std::string key(name, length);
    // Duplicates are tested before room: in a full list holding A and B, adding A answers kHeld
    // and sets no overflow, while adding C answers kFull.
    if (held_.count(key) != 0) {
        return Added::kHeld;
    }
    if (*count_ >= capacity_) {
        overflowed_ = true;
        return Added::kFull;
    }
    // The count moves last, so if the insert throws, the slot just written stays outside the list.
    CopyField(names_[*count_], kNameField, name);
    held_.insert(std::move(key));
    ++*count_;
    return Added::kAdded;
}

void NameListFiller::Sort(bool descending) {
    // Whole slots are moved in place, so sorting has to come before Label, which pairs labels[i]
    // with names_[i].
    if (*count_ > 1) {
        std::qsort(names_, static_cast<std::size_t>(*count_), sizeof(_TabcharNameLength),
                   descending ? ZELINSUnitToc::CompareNamesDescending
                              : ZELINSUnitToc::CompareNames);
    }
}

ZELUnicodeString PackageLabelMessage(const char* name, ZELINSType type) {
    const std::string shown = NameOf(name);
    const char* typeName = TypeNameOf(type);
    return Message("GetPackage.Error", {shown, typeName},
                   Format("ZELINSToc::GetPackage: internal error on %s for type %s\n",
                          shown.c_str(), typeName));
}

ZELUnicodeString OptLabelMessage(const char* name) {
    const std::string shown = NameOf(name);
    return Message("GetPackageOPT.Error", {shown},
                   Format("ZELINSToc::GetPackageOPT : internal error on %s\n", shown.c_str()));
}

// Area "GetPackage" gives the key "GetPackage.Error_limit".
ZELUnicodeString ListFullMessage(const char* owner, const char* area, int limit, const char* what) {
    const std::string key = std::string(area) + ".Error_limit";
    return Message(key.c_str(), {std::to_string(limit)},
                   Format("%s::%s: the list is full at %d %s, further %s are left out\n", owner,
                          area, limit, what, what));
}

} // namespace zel

// While allVisible is set, even a null name is visible. A failure during the lookup hides the name
// instead of showing it.
int ZELINSToc::IsVisible(const char* name) const try {
    if (allVisible != 0) {
        return 1;
    }
    if (!name) {
        return 0;
    }
    const std::string_view sought(name);
    // The table holds positions, not names, so this comparison settles whether a candidate with a
    // matching hash really is the name sought.
    const auto same = [&](std::size_t at) {
        return at < visibleNames.size() && std::string_view(visibleNames[at].data()) == sought;
    };
    return impl_->visibleTable.Find(zel::NameHash(sought), same) != zel::PositionTable::kAbsent;
} catch (...) {
    return 0;
}

void ZELINSToc::GetPackage(ZELINSPkg pkg, ZELINSType type, ZELINSStockName* list,
                           int visibleOnly) const {
    if (!list) {
        return;
    }
    try {
        // A name that GetIndex does not find gives -1, which GetEntry turns into null; that null
        // is what makes the labelling step report the name and empty the list.
        zel::FillPackage(
            *list, "ZELINSToc", "GetPackage", zel::LoadedEntries(entries, nbToc), pkg, type,
            visibleOnly, [&](const char* name) { return IsVisible(name) != 0; },
            [&](const char* name, ZELINSType t) { return GetEntry(GetIndex(name, t)); });
    } catch (...) {
        // An exception can come after some names were added but before they are labelled, so the
        // partial list is dropped.
        list->Reset();
    }
}

void ZELINSToc::GetPackageOPT(const _TabcharNameLength* names, int nbNames, ZELINSStockName* list,
                              int allEntries) const {
    if (!list) {
        return;
    }
    try {
        const auto codeEntry = [&](const char* name) {
            return GetEntry(GetIndex(name, ZELINS_code));
        };
        // With allEntries at 0 the extras come from the given names' code entries; otherwise names
        // and nbNames are ignored and all loaded entries are walked, whatever their type.
        if (allEntries == 0) {
            zel::FillExtrasOfNames(*list, "ZELINSToc", "GetPackageOPT", names, nbNames, codeEntry);
            return;
        }
        zel::FillNames(
            *list, "ZELINSToc", "GetPackageOPT", false,
            [&](zel::NameListFiller& filler) {
                for (const ZELINSUnitToc& entry : zel::LoadedEntries(entries, nbToc)) {
                    for (int k = 0; k < entry.GetNbExtra(); ++k) {
                        if (filler.Add(entry.GetExtra(k)) == zel::NameListFiller::Added::kFull) {
                            // This leaves only the gathering step: FillNames still reports the
                            // overflow, then sorts and labels what was gathered.
                            return;
                        }
                    }
                }
            },
            [&](zel::NameListFiller& filler, const char** labels) {
                zel::LabelFromCode(filler, labels, codeEntry);
            });
    } catch (...) {
        list->Reset();
    }
}

// Looks the opposite way from GetPackageOPT: if code entry A lists B as an extra, asking for B
// answers A.
void ZELINSToc::GetPackageIncludingExtra(const char* name, ZELINSStockName* list) const {
    if (!list) {
        return;
    }
    try {
        zel::FillNames(
            *list, "ZELINSToc", "GetPackageIncludingExtra", false,
            [&](zel::NameListFiller& filler) {
                // Related may return a view into scratch when there is no index, so it must
                // outlive the loop.
                std::vector<int> scratch;
                for (const int at : Related(Relation::Extra, name, ZELINS_code, scratch)) {
                    if (filler.Add(entries[static_cast<std::size_t>(at)].GetName()) ==
                        zel::NameListFiller::Added::kFull) {
                        return;
                    }
                }
            },
            [&](zel::NameListFiller& filler, const char** labels) {
                zel::LabelFromCode(filler, labels, [&](const char* unit) {
                    return GetEntry(GetIndex(unit, ZELINS_code));
                });
            });
    } catch (...) {
        list->Reset();
    }
}

// Related gives positions in file order, so if entries 4 and 9 both list the name, the answer is
// 4. A failure answers -1, just like no match.
int ZELINSToc::GetOneSuperseding(const char* name, ZELINSType type) const try {
    std::vector<int> scratch;
    const Positions related = Related(Relation::Extra, name, type, scratch);
    return related.empty() ? -1 : related.front();
} catch (...) {
    return -1;
}

// The list receives positions in entries, in file order and unsorted; a later Remove shifts those
// behind the removed entry.
void ZELINSToc::FillIndexList(const char* area, Relation relation, const char* name,
                              ZELINSType type, ZELINSStockIndex* list) const {
    if (!list) {
        return;
    }
    list->Reset();
    try {
        std::vector<int> scratch;
        for (const int at : Related(relation, name, type, scratch)) {
            // Tested before storing, so a result that exactly fills the list brings no message.
            if (list->nbIndex >= static_cast<uint64_t>(ZELINSStockIndex::Capacity())) {
                sAppendInfoMsg(zel::ListFullMessage("ZELINSToc", area, ZELINSStockIndex::Capacity(),
                                                    "entries"));
                break;
            }
            list->indexes[list->nbIndex++] = at;
        }
    } catch (...) {
        // A list cut short would pass for the whole answer: none, and the message says why.
        list->Reset();
        try {
            sAppendInfoMsg(zel::Message(
                "ZELINSToc.Error_Memory", {area},
                zel::Format("ZELINSToc::%s: not enough memory; no entry listed\n", area)));
        } catch (...) {
            // No memory for the message either: the empty list still tells.
        }
    }
}

// Here and in the two queries below, type is that of the entry doing the listing, not of the unit
// called name.
void ZELINSToc::GetSuperseding(const char* name, ZELINSType type, ZELINSStockIndex* list) const {
    FillIndexList("GetSuperseding", Relation::Extra, name, type, list);
}

void ZELINSToc::GetPrerequing(const char* name, ZELINSType type, ZELINSStockIndex* list) const {
    FillIndexList("GetPrerequing", Relation::Prereq, name, type, list);
}

void ZELINSToc::GetIfrequing(const char* name, ZELINSType type, ZELINSStockIndex* list) const {
    FillIndexList("GetIfrequing", Relation::Required, name, type, list);
}

// Removes the first entry in file order with this name and type; a duplicate needs another call.
// An exception also answers 0.
int ZELINSToc::Remove(const char* name, ZELINSType type, ZELUnicodeString& message) try {
    const int at = GetIndex(name, type);
    if (at < 0) {
        const std::string unit = name ? name : "";
        const std::string typeName = zel::TypeNameOf(type);
        message = zel::Message("GetPackage.Error", {unit, typeName},
                               zel::Format("ZELINSToc::Remove: %s %s: not found in %s\n",
                                           unit.c_str(), typeName.c_str(), tocFileName.c_str()));
        return 0;
    }
    // The later entries move down with their lists; the raw lines stay as they were.
    entries.erase(entries.begin() + at);
    // Lookups are bounded by nbToc, so it must shrink with entries: removing position 2 of 5 turns
    // 3 and 4 into 2 and 3.
    --nbToc;
    // The index stores positions, which the erase has shifted. RebuildIndex only drops it and
    // marks it wanted; EnsureIndex does the building at a lookup. Without an index, lookups scan
    // entries and hold nothing stale.
    if (impl_->indexWanted) {
        RebuildIndex();
    }
    // Called after the erase, so at is the position the entry had, and entries[at], if present, is
    // already its successor.
    EntryRemoved(at);
    return 1;
} catch (...) {
    return 0;
}
