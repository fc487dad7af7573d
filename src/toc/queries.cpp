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

NameListFiller::NameListFiller(_TabcharNameLength* names, uint64_t* count, int capacity)
    : names_(names), count_(count),
      capacity_(names && capacity > 0 ? static_cast<uint64_t>(capacity) : 0) {
    *count_ = 0;
}

NameListFiller::Added NameListFiller::Add(const char* name) {
    if (!name) {
        return Added::kHeld;
    }
    const std::size_t length = strnlen(name, kNameMax);
    std::string key(name, length);
    if (held_.count(key) != 0) {
        return Added::kHeld;
    }
    if (*count_ >= capacity_) {
        overflowed_ = true;
        return Added::kFull;
    }
    CopyField(names_[*count_], kNameField, name);
    held_.insert(std::move(key));
    ++*count_;
    return Added::kAdded;
}

void NameListFiller::Sort(bool descending) {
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

ZELUnicodeString ListFullMessage(const char* owner, const char* area, int limit, const char* what) {
    const std::string key = std::string(area) + ".Error_limit";
    return Message(key.c_str(), {std::to_string(limit)},
                   Format("%s::%s: the list is full at %d %s, further %s are left out\n", owner,
                          area, limit, what, what));
}

} // namespace zel

namespace {

void ReportFull(zel::NameListFiller& filler, const char* area) {
    if (filler.Overflowed()) {
        ZELINSToc::sAppendInfoMsg(zel::ListFullMessage("ZELINSToc", area, zel::kMaxNames, "names"));
    }
}

} // namespace

int ZELINSToc::IsVisible(const char* name) const try {
    if (allVisible != 0) {
        return 1;
    }
    return name && impl_->visibleSet.count(name) != 0 ? 1 : 0;
} catch (...) {
    return 0;
}

void ZELINSToc::GetPackage(ZELINSPkg pkg, ZELINSType type, ZELINSStockName* list,
                           int visibleOnly) const {
    if (!list) {
        return;
    }
    try {
        zel::NameListFiller filler(*list);
        zel::AddPackageNames(filler, zel::LoadedEntries(entries, nbToc), pkg, type, visibleOnly,
                             [&](const char* name) { return IsVisible(name) != 0; });
        ReportFull(filler, "GetPackage");
        filler.Sort(pkg == ZELINS_FIX);
        zel::LabelPackage(filler, list->GetTabLabel(), type, [&](const char* name, ZELINSType t) {
            return GetEntry(GetIndex(name, t));
        });
    } catch (...) {
        list->Reset();
    }
}

void ZELINSToc::GetPackageOPT(const _TabcharNameLength* names, int nbNames, ZELINSStockName* list,
                              int allEntries) const {
    if (!list) {
        return;
    }
    try {
        zel::NameListFiller filler(*list);
        if (allEntries == 0) {
            zel::AddExtrasOfNames(filler, names, nbNames, [&](const char* name) {
                return GetEntry(GetIndex(name, ZELINS_code));
            });
        } else {
            bool full = false;
            for (const ZELINSUnitToc& entry : zel::LoadedEntries(entries, nbToc)) {
                for (int k = 0; k < entry.GetNbExtra() && !full; ++k) {
                    full = filler.Add(entry.GetExtra(k)) == zel::NameListFiller::Added::kFull;
                }
                if (full) {
                    break;
                }
            }
        }
        ReportFull(filler, "GetPackageOPT");
        filler.Sort(false);
        zel::LabelFromCode(filler, list->GetTabLabel(),
                           [&](const char* name) { return GetEntry(GetIndex(name, ZELINS_code)); });
    } catch (...) {
        list->Reset();
    }
}

void ZELINSToc::GetPackageIncludingExtra(const char* name, ZELINSStockName* list) const {
    if (!list) {
        return;
    }
    try {
        zel::NameListFiller filler(*list);
        std::vector<int> scratch;
        for (const int at : Related(Relation::Extra, name, ZELINS_code, scratch)) {
            if (filler.Add(entries[static_cast<std::size_t>(at)].GetName()) ==
                zel::NameListFiller::Added::kFull) {
                break;
            }
        }
        ReportFull(filler, "GetPackageIncludingExtra");
        filler.Sort(false);
        zel::LabelFromCode(filler, list->GetTabLabel(),
                           [&](const char* unit) { return GetEntry(GetIndex(unit, ZELINS_code)); });
    } catch (...) {
        list->Reset();
    }
}

int ZELINSToc::GetOneSuperseding(const char* name, ZELINSType type) const try {
    std::vector<int> scratch;
    const Positions related = Related(Relation::Extra, name, type, scratch);
    return related.empty() ? -1 : related.front();
} catch (...) {
    return -1;
}

void ZELINSToc::FillIndexList(const char* area, Relation relation, const char* name,
                              ZELINSType type, ZELINSStockIndex* list) const {
    if (!list) {
        return;
    }
    list->Reset();
    try {
        std::vector<int> scratch;
        for (const int at : Related(relation, name, type, scratch)) {
            if (list->nbIndex >= static_cast<uint64_t>(ZELINSStockIndex::Capacity())) {
                sAppendInfoMsg(zel::ListFullMessage("ZELINSToc", area, ZELINSStockIndex::Capacity(),
                                                    "entries"));
                break;
            }
            list->indexes[list->nbIndex++] = at;
        }
    } catch (...) {
        // Out of memory: the list keeps what it holds.
    }
}

void ZELINSToc::GetSuperseding(const char* name, ZELINSType type, ZELINSStockIndex* list) const {
    FillIndexList("GetSuperseding", Relation::Extra, name, type, list);
}

void ZELINSToc::GetPrerequing(const char* name, ZELINSType type, ZELINSStockIndex* list) const {
    FillIndexList("GetPrerequing", Relation::Prereq, name, type, list);
}

void ZELINSToc::GetIfrequing(const char* name, ZELINSType type, ZELINSStockIndex* list) const {
    FillIndexList("GetIfrequing", Relation::Required, name, type, list);
}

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
    --nbToc;
    if (impl_->indexWanted) {
        RebuildIndex();
    }
    EntryRemoved(at);
    return 1;
} catch (...) {
    return 0;
}
