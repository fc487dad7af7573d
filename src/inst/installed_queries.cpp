/*
 * Answers questions about a loaded inventory: whether a name is installed, the highest SPK level
 * of a unit, and which names belong to a package or are extra products of given units. The two
 * list queries share a pattern: a public method handles a null list and exceptions, while a Fill
 * method collects names, sorts them and then labels them by looking each name up again. A list
 * that is too small, or a name without an entry, is reported through sAppendInfoMsg.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/message.h"
#include "toc/fields.h"
#include "toc/name_list.h"
#include "zeltoc/inst_toc.h"

namespace {} // namespace

// Returns 0 when installed and -1 otherwise, bad arguments included. The type serves directly as
// table index, so the samples table also answers for the documentation extra products it holds.
int ZELINSInstToc::IsInstalled(const char* name, ZELINSType type) const {
    if (!name || type < 0 || type >= zel::kTypeCount) {
        return -1;
    }
    return instNames[type].Contains(name) ? 0 : -1;
}

int ZELINSInstToc::GetMaxSPKLevel(const char* name, ZELINSType type) const {
    if (!name) {
        return 0;
    }
    const int index = GetIndex(name, type);
    return index < 0 ? 0 : entries[static_cast<std::size_t>(index)].GetMaxSPKLevel();
}

void ZELINSInstToc::GetPackageInst(ZELINSPkg pkg, ZELINSType type, ZELINSStockNameInst* list,
                                   int visibleOnly) const {
    if (!list) {
        return;
    }
    try {
        FillPackageInst(pkg, type, *list, visibleOnly);
    } catch (...) {
        // Out of memory: the list ends empty, as after any failed query.
        *list->GetNbNameAddress() = 0;
    }
}

void ZELINSInstToc::FillPackageInst(ZELINSPkg pkg, ZELINSType type, ZELINSStockNameInst& list,
                                    int visibleOnly) const {
    zel::NameListFiller filler(list);
    for (int i = 0; i < nbToc; ++i) {
        const ZELINSUnitToc& entry = entries[static_cast<std::size_t>(i)];
        if (entry.GetPkg() != pkg || (type != ZELINS_unknownQ && entry.GetType() != type)) {
            continue;
        }
        if (visibleOnly == 1 && !IsVisible(entry.GetName())) {
            continue;
        }
        if (filler.Add(entry.GetName()) == zel::NameListFiller::Added::kFull) {
            break;
        }
    }
    if (filler.Overflowed()) {
        sAppendInfoMsg(
            zel::ListFullMessage("ZELINSInstToc", "GetPackageInst", list.Capacity(), "names"));
    }
    filler.Sort(pkg == ZELINS_FIX);

    const char* missing = filler.Label(list.GetTabLabel(), [&](const char* name) {
        int index = -1;
        // With no single type asked for, code is tried before kex2, so a name installed as both
        // takes its label from the code entry.
        if (type == ZELINS_unknownQ) {
            index = GetIndex(name, ZELINS_code);
            if (index < 0) {
                index = GetIndex(name, ZELINS_kex2);
            }
        } else {
            index = GetIndex(name, type);
        }
        return GetEntry(index);
    });
    if (missing) {
        const std::string name = zel::NameOf(missing);
        sAppendInfoMsg(
            zel::Message("GetPackage.Error", {name, zel::TypeNameOf(type)},
                         zel::Format("ZELINSToc::GetPackage: internal error on %s for type %s\n",
                                     name.c_str(), zel::TypeNameOf(type))));
        filler.Clear();
    }
}

void ZELINSInstToc::GetPackageInstOPT(const _TabcharNameLength* names, int nbNames,
                                      ZELINSStockNameInst* list) const {
    if (!list) {
        return;
    }
    try {
        FillPackageInstOPT(names, nbNames, *list);
    } catch (...) {
        *list->GetNbNameAddress() = 0;
    }
}

// Lists the extra products of the given code units, leaving out the given names themselves: for A
// and B, where A has the extras B and C, only C is added.
void ZELINSInstToc::FillPackageInstOPT(const _TabcharNameLength* names, int nbNames,
                                       ZELINSStockNameInst& list) const {
    zel::NameListFiller filler(list);
    // A null array or a negative count is treated as no names at all.
    const int count = names ? std::max(nbNames, 0) : 0;
    std::unordered_set<std::string> given;
    for (int n = 0; n < count; ++n) {
        // All given names are gathered first, so an extra is left out even when its own name comes
        // later in the array.
        given.insert(zel::NameOf(names[n]));
    }
    bool full = false;
    for (int n = 0; n < count && !full; ++n) {
        const ZELINSUnitToc* entry = GetEntry(GetIndex(zel::NameOf(names[n]).c_str(), ZELINS_code));
        for (int e = 0; entry && e < entry->GetNbExtra() && !full; ++e) {
            if (given.find(zel::NameOf(entry->GetExtra(e))) == given.end()) {
                full = filler.Add(entry->GetExtra(e)) == zel::NameListFiller::Added::kFull;
            }
        }
    }
    if (filler.Overflowed()) {
        sAppendInfoMsg(
            zel::ListFullMessage("ZELINSInstToc", "GetPackageInstOPT", list.Capacity(), "names"));
    }
    filler.Sort(false);

    // Extras are labelled from code entries alone, so a single extra without one clears everything
    // collected.
    const char* missing = filler.Label(list.GetTabLabel(), [&](const char* name) {
        return GetEntry(GetIndex(name, ZELINS_code));
    });
    if (missing) {
        const std::string name = zel::NameOf(missing);
        sAppendInfoMsg(zel::Message(
            "GetPackageOPT.Error", {name},
            zel::Format("ZELINSToc::GetPackageOPT : internal error on %s\n", name.c_str())));
        filler.Clear();
    }
}
