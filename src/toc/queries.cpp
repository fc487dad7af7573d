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
    char* slot = names_[*count_];
    std::memcpy(slot, name, length);
    std::memset(slot + length, 0, kNameField - length);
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

// Labels every name from the code entry of that name, or empties the list with the
// "GetPackageOPT.Error" message when one has none.
template <class Find>
void LabelFromCode(zel::NameListFiller& filler, ZELINSStockName* list, Find find) {
    if (const char* missing = filler.Label(list->GetTabLabel(), find)) {
        ZELINSToc::sAppendInfoMsg(zel::Message(
            "GetPackageOPT.Error", {missing},
            zel::Format("ZELINSToc::GetPackageOPT : internal error on %s\n", missing)));
        filler.Clear();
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
        const std::size_t count =
            nbToc < 1 ? 0 : std::min(entries.size(), static_cast<std::size_t>(nbToc));
        for (std::size_t i = 0; i < count; ++i) {
            const ZELINSUnitToc& entry = entries[i];
            if (entry.GetPkg() != pkg) {
                continue;
            }
            // Type 4 stands for every type.
            if (type != ZELINS_unknownQ && entry.GetType() != type) {
                continue;
            }
            if (visibleOnly == 1 && IsVisible(entry.GetName()) == 0) {
                continue;
            }
            if (filler.Add(entry.GetName()) == zel::NameListFiller::Added::kFull) {
                break;
            }
        }
        ReportFull(filler, "GetPackage");
        filler.Sort(pkg == ZELINS_FIX);
        const char* missing = filler.Label(list->GetTabLabel(), [&](const char* name) {
            int at = -1;
            if (type == ZELINS_unknownQ) {
                at = GetIndex(name, ZELINS_code);
                if (at < 0) {
                    at = GetIndex(name, ZELINS_kex2);
                }
            } else {
                at = GetIndex(name, type);
            }
            return GetEntry(at);
        });
        if (missing) {
            const std::string typeName = zel::TypeNameOf(type);
            sAppendInfoMsg(zel::Message(
                "GetPackage.Error", {missing, typeName},
                zel::Format("ZELINSToc::GetPackage: internal error on %s for type %s\n", missing,
                            typeName.c_str())));
            filler.Clear();
        }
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
            // The given names themselves are never gathered.
            std::unordered_set<std::string> given;
            const int nbGiven = names ? nbNames : 0;
            for (int i = 0; i < nbGiven; ++i) {
                given.insert(zel::NameOf(names[i]));
            }
            bool full = false;
            for (int i = 0; i < nbGiven && !full; ++i) {
                const ZELINSUnitToc* entry =
                    GetEntry(GetIndex(zel::NameOf(names[i]).c_str(), ZELINS_code));
                for (int k = 0; entry && k < entry->GetNbExtra() && !full; ++k) {
                    const char* extra = entry->GetExtra(k);
                    if (given.count(zel::NameOf(extra)) == 0) {
                        full = filler.Add(extra) == zel::NameListFiller::Added::kFull;
                    }
                }
            }
        } else {
            bool full = false;
            const std::size_t count =
                nbToc < 1 ? 0 : std::min(entries.size(), static_cast<std::size_t>(nbToc));
            for (std::size_t i = 0; i < count && !full; ++i) {
                const ZELINSUnitToc& entry = entries[i];
                for (int k = 0; k < entry.GetNbExtra() && !full; ++k) {
                    full = filler.Add(entry.GetExtra(k)) == zel::NameListFiller::Added::kFull;
                }
            }
        }
        ReportFull(filler, "GetPackageOPT");
        filler.Sort(false);
        LabelFromCode(filler, list,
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
        LabelFromCode(filler, list,
                      [&](const char* unit) { return GetEntry(GetIndex(unit, ZELINS_code)); });
    } catch (...) {
        list->Reset();
    }
}

int ZELINSToc::GetOneSuperseding(const char* name, ZELINSType type) const try {
    std::vector<int> scratch;
    const std::span<const int> related = Related(Relation::Extra, name, type, scratch);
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
    if (impl_->indexValid) {
        RebuildIndex();
    }
    EntryRemoved(at);
    return 1;
} catch (...) {
    return 0;
}
