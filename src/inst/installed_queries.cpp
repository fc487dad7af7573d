/*
 * Answers queries on an inventory that InitInst has loaded. IsInstalled looks only in the name
 * tables, while GetMaxSPKLevel goes through GetIndex to the entry itself. The package queries hand
 * the work to shared fill functions, passing lookups as callbacks, and their outer forms turn an
 * exception into an empty list.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "inst/inst_toc_impl.h"
#include "platform/message.h"
#include "toc/fields.h"
#include "toc/name_list.h"
#include "zeltoc/inst_toc.h"

// 0 means installed and -1 anything else, so callers must not read it as a boolean. type serves as
// a table number: ZELINS_samples also matches extra products of documentation entries, which share
// that table.
int ZELINSInstToc::IsInstalled(const char* name, ZELINSType type) const {
    if (!name || type < 0 || type >= zel::kTypeCount) {
        return -1;
    }
    return impl_->tables[type].Contains(name) ? 0 : -1;
}

// 0 also stands for a null or unknown name. RaiseFrameworkLevels feeds this level during the load.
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
    zel::FillPackage(
        list, "ZELINSInstToc", "GetPackageInst", zel::LoadedEntries(entries, nbToc), pkg, type,
        visibleOnly, [&](const char* name) { return IsVisible(name) != 0; },
        [&](const char* name, ZELINSType t) { return GetEntry(GetIndex(name, t)); });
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

void ZELINSInstToc::FillPackageInstOPT(const _TabcharNameLength* names, int nbNames,
                                       ZELINSStockNameInst& list) const {
    // Names are looked up among code units only.
    zel::FillExtrasOfNames(list, "ZELINSInstToc", "GetPackageInstOPT", names, nbNames,
                           [&](const char* name) { return GetEntry(GetIndex(name, ZELINS_code)); });
}
