// Filling a caller's name list the way every package query does: each name once, in the
// order first added, never past the list's capacity; then sorted and labelled.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "toc/fields.h"
#include "zeltoc/limits.h"
#include "zeltoc/platform/unicode_string.h"
#include "zeltoc/toc.h"
#include "zeltoc/unit_toc.h"

namespace zel {

class NameListFiller {
  public:
    enum class Added { kAdded, kHeld, kFull };

    // names and count as a list's Reset() and GetNbNameAddress() give them; the count is
    // set to 0. A capacity below 1 (or a null array) takes no name.
    NameListFiller(_TabcharNameLength* names, uint64_t* count, int capacity);
    // Resets list (a ZELINSStockName or ZELINSStockNameInst) and fills it.
    template <class List>
    explicit NameListFiller(List& list)
        : NameListFiller(list.Reset(), list.GetNbNameAddress(), list.Capacity()) {}

    // Appends name (read as a name field: at most 47 characters) unless the list holds it;
    // kFull, with nothing written, when it is absent and the list has no room left.
    Added Add(const char* name);
    // True once a name was refused because the list was full.
    bool Overflowed() const { return overflowed_; }
    uint64_t Count() const { return *count_; }
    const char* Name(std::size_t i) const { return names_[i]; }

    // Byte order of the names, ascending or descending (a FIX list).
    void Sort(bool descending);
    // Stores into labels[i] the label of the entry that find(name i) answers (a
    // const ZELINSUnitToc*, null when there is none). Answers the first name without
    // an entry, whose label is left unset, or null when every name got its label.
    template <class Find> const char* Label(const char** labels, Find find) const {
        for (uint64_t i = 0; i < *count_; ++i) {
            const ZELINSUnitToc* entry = find(static_cast<const char*>(names_[i]));
            if (!entry) {
                return names_[i];
            }
            labels[i] = entry->GetLabel();
        }
        return nullptr;
    }
    // Empties the list (count 0), as a failed query leaves it.
    void Clear() { *count_ = 0; }

  private:
    _TabcharNameLength* names_;
    uint64_t* count_;
    uint64_t capacity_;
    bool overflowed_ = false;
    std::unordered_set<std::string> held_;
};

// The entries a load left: the first nbToc of entries, none after a failed load.
inline std::span<const ZELINSUnitToc> LoadedEntries(const std::vector<ZELINSUnitToc>& entries,
                                                    int nbToc) {
    const std::size_t count =
        nbToc < 1 ? 0 : std::min(entries.size(), static_cast<std::size_t>(nbToc));
    return {entries.data(), count};
}

// Adds the names of entries, in file order, of package kind pkg and of type type
// (ZELINS_unknownQ: every type), leaving out those visible(name) denies when visibleOnly is 1;
// stops at a full list.
template <class Visible>
void AddPackageNames(NameListFiller& filler, std::span<const ZELINSUnitToc> entries, ZELINSPkg pkg,
                     ZELINSType type, int visibleOnly, Visible visible) {
    for (const ZELINSUnitToc& entry : entries) {
        if (entry.GetPkg() != pkg || (type != ZELINS_unknownQ && entry.GetType() != type)) {
            continue;
        }
        if (visibleOnly == 1 && !visible(entry.GetName())) {
            continue;
        }
        if (filler.Add(entry.GetName()) == NameListFiller::Added::kFull) {
            break;
        }
    }
}

// Adds the extra products of the code entries codeEntry(name) finds for the nbNames names;
// the names given are never added themselves. Stops at a full list.
template <class CodeEntry>
void AddExtrasOfNames(NameListFiller& filler, const _TabcharNameLength* names, int nbNames,
                      CodeEntry codeEntry) {
    const int count = names ? std::max(nbNames, 0) : 0;
    std::unordered_set<std::string> given;
    for (int n = 0; n < count; ++n) {
        given.insert(NameOf(names[n]));
    }
    bool full = false;
    for (int n = 0; n < count && !full; ++n) {
        const ZELINSUnitToc* entry = codeEntry(NameOf(names[n]).c_str());
        for (int e = 0; entry && e < entry->GetNbExtra() && !full; ++e) {
            if (given.count(NameOf(entry->GetExtra(e))) == 0) {
                full = filler.Add(entry->GetExtra(e)) == NameListFiller::Added::kFull;
            }
        }
    }
}

// The messages of a name a package query finds no entry to label from.
ZELUnicodeString PackageLabelMessage(const char* name, ZELINSType type);
ZELUnicodeString OptLabelMessage(const char* name);

// Labels the names from the entries entryOf(name, type) finds: of type, or for
// ZELINS_unknownQ the code entry, else the kex2 one. A name without one empties the list
// after the "GetPackage.Error" message.
template <class EntryOf>
void LabelPackage(NameListFiller& filler, const char** labels, ZELINSType type, EntryOf entryOf) {
    const char* missing = filler.Label(labels, [&](const char* name) {
        if (type != ZELINS_unknownQ) {
            return entryOf(name, type);
        }
        const ZELINSUnitToc* code = entryOf(name, ZELINS_code);
        return code ? code : entryOf(name, ZELINS_kex2);
    });
    if (missing) {
        ZELINSToc::sAppendInfoMsg(PackageLabelMessage(missing, type));
        filler.Clear();
    }
}

// Labels every name from its code entry, codeEntry(name); a name without one empties the
// list after the "GetPackageOPT.Error" message.
template <class CodeEntry>
void LabelFromCode(NameListFiller& filler, const char** labels, CodeEntry codeEntry) {
    if (const char* missing = filler.Label(labels, codeEntry)) {
        ZELINSToc::sAppendInfoMsg(OptLabelMessage(missing));
        filler.Clear();
    }
}

// The message of a list that reached its limit, key "<area>.Error_limit":
// "<owner>::<area>: the list is full at <limit> <what>, further <what> are left out\n".
ZELUnicodeString ListFullMessage(const char* owner, const char* area, int limit, const char* what);

// Fills list (a ZELINSStockName or ZELINSStockNameInst) as every package query does: add(filler)
// gathers the names; a list that filled up is told as the query owner::area in the information
// message; the names are sorted (descending for a FIX list) and label(filler, labels) labels them.
template <class List, class Add, class Label>
void FillNames(List& list, const char* owner, const char* area, bool descending, Add add,
               Label label) {
    NameListFiller filler(list);
    add(filler);
    if (filler.Overflowed()) {
        ZELINSToc::sAppendInfoMsg(ListFullMessage(owner, area, list.Capacity(), "names"));
    }
    filler.Sort(descending);
    label(filler, list.GetTabLabel());
}

// The package query of a TOC and of an inventory: the names of entries of kind pkg and type,
// those visible(name) allows when visibleOnly is 1, labelled from entryOf(name, type).
template <class List, class Visible, class EntryOf>
void FillPackage(List& list, const char* owner, const char* area,
                 std::span<const ZELINSUnitToc> entries, ZELINSPkg pkg, ZELINSType type,
                 int visibleOnly, Visible visible, EntryOf entryOf) {
    FillNames(
        list, owner, area, pkg == ZELINS_FIX,
        [&](NameListFiller& filler) {
            AddPackageNames(filler, entries, pkg, type, visibleOnly, visible);
        },
        [&](NameListFiller& filler, const char** labels) {
            LabelPackage(filler, labels, type, entryOf);
        });
}

// The extras query of a TOC and of an inventory: the extra products of the code entries of
// the names, codeEntry(name), labelled from their code entries.
template <class List, class CodeEntry>
void FillExtrasOfNames(List& list, const char* owner, const char* area,
                       const _TabcharNameLength* names, int nbNames, CodeEntry codeEntry) {
    FillNames(
        list, owner, area, false,
        [&](NameListFiller& filler) { AddExtrasOfNames(filler, names, nbNames, codeEntry); },
        [&](NameListFiller& filler, const char** labels) {
            LabelFromCode(filler, labels, codeEntry);
        });
}

} // namespace zel
