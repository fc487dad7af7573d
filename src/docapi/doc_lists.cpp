// Counts, labels, the offered and recommended lists, and the selection of the
// documentation installer interface.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "docapi/doc_state.h"
#include "zeltoc/docapi.h"
#include "zeltoc/platform/env.h"

namespace zel::docapi {

namespace {

// Component types of the platform's name suffixes.
constexpr int kDocumentationProduct = 8;
constexpr int kCodeProduct = 6;

// The low 32 bits of a planner count, as the interface reports them.
int Low32(uint64_t value) {
    // The cast to `uint32_t` drops the upper half and the second cast reinterprets the rest as
    // signed: 4294967301 (2^32 + 5) comes out as 5, and 4294967295 as -1.
    return static_cast<int>(static_cast<uint32_t>(value));
}

// Name list entry at a position of the list (from 0), or null when the list does not hold it.
const char* LabelAt(const NameList& names, int index) {
    if (index < 0 || index >= names.Held()) {
        return nullptr;
    }
    return names.list->GetLabel(index);
}

// Items are counted from 1 here while the list counts from 0, so with three held names `i` may be
// 1 to 3 and reads positions 0 to 2. An item out of range gives -1 and leaves `buffer` untouched.
int CopyListText(const NameList& names, int i, char* buffer, bool wantName) {
    if (i < 1 || i > names.Held()) {
        return -1;
    }
    CopyOut(wantName ? names.list->GetName(i - 1) : names.list->GetLabel(i - 1), buffer);
    return 0;
}

// Label of item i (from 1) of positions into names; -1 when either does not hold it.
int CopyIndexedLabel(const IndexList& indexes, const NameList& names, int i, char* buffer) {
    // The test `i < 1` comes first, so the conversion to `std::size_t` never sees a negative
    // number. Both `count` and the vector's size bound the item, which keeps the subscript below
    // valid even if the two differ.
    if (i < 1 || i > indexes.count || static_cast<std::size_t>(i) > indexes.items.size()) {
        return -1;
    }
    // Two steps lead to the label: item `i` gives a position, and that position selects the name.
    // With items {0, 2}, item 2 yields position 2, the third name of the list.
    const int index = indexes.items[static_cast<std::size_t>(i) - 1];
    if (index < 0 || index >= names.Held()) {
        return -1;
    }
    CopyOut(names.list->GetLabel(index), buffer);
    return 0;
}

// The code product that documents a PDO: the part of its name before the first "_", or
// the name less the documentation suffix, followed by the code suffix. None for a name
// without "_" shorter than the documentation suffix.
std::optional<std::string> CodeProductName(std::string_view pdoName, std::string_view docSuffix,
                                           std::string_view codeSuffix) {
    // The first "_" wins, so "AB_C_D" keeps "AB". Without one, only the length of `docSuffix`
    // matters, its text is not compared: a 7-character name and a 3-character suffix keep the
    // first 4 characters. The code suffix is then appended to what was kept.
    std::size_t cut = pdoName.find('_');
    if (cut == std::string_view::npos) {
        if (pdoName.size() < docSuffix.size()) {
            return std::nullopt;
        }
        cut = pdoName.size() - docSuffix.size();
    }
    std::string code(pdoName.substr(0, cut));
    code.append(codeSuffix);
    return code;
}

// Swapping with an empty vector releases the old storage, which `clear()` would not do. The
// capacity must not be negative, since the cast would turn it into a huge size. Callers pass the
// length of the medium list, which bounds the number of positions they append.
void StartIndexes(IndexList& indexes, int capacity) {
    std::vector<int>().swap(indexes.items);
    indexes.items.reserve(static_cast<std::size_t>(capacity));
    indexes.count = 0;
}

// Taking `count` from the vector after the insertion keeps the two equal, also when `push_back`
// throws.
void Append(IndexList& indexes, int index) {
    indexes.items.push_back(index);
    indexes.count = static_cast<int>(indexes.items.size());
}

// Names of the prerequisites that the medium lists for the recommended PDO.
std::unordered_set<std::string> PrerequisitesOfRecommendedPDO(State& s) {
    // This works from `affRecPDO`, so the recommended PDO list must have been generated before.
    // Without a medium TOC the set is empty and no framework gets recommended.
    std::unordered_set<std::string> prereqs;
    if (!s.mediaDocToc) {
        return prereqs;
    }
    // A negative count is raised to 0 before the conversion; converted directly, -1 would become
    // the largest `std::size_t` and the minimum would pick the whole vector.
    const std::size_t nbRec = std::min<std::size_t>(
        static_cast<std::size_t>(s.affRecPDO.count < 0 ? 0 : s.affRecPDO.count),
        s.affRecPDO.items.size());
    for (std::size_t r = 0; r < nbRec; ++r) {
        const int index = s.affRecPDO.items[r];
        if (index < 0 || index >= s.mediaPDO.Held()) {
            continue;
        }
        const char* pdo = s.mediaPDO.list->GetName(index);
        const int nbPrereq = s.mediaDocToc->GetNbPrereqOf(pdo);
        for (int p = 0; p < nbPrereq; ++p) {
            char prereq[zel::kNameField] = {};
            if (s.mediaDocToc->GetIiemePrereqOf(pdo, p, prereq) == 0) {
                // Ends the text at the last place of the field, so that building the string below
                // cannot run past the array. The set keeps a prerequisite shared by several PDOs
                // once.
                prereq[zel::kNameMax] = '\0';
                prereqs.insert(prereq);
            }
        }
    }
    return prereqs;
}

// Adds to the selection without clearing it, so choices made earlier stay. Positions that `names`
// does not hold, or that have no label, are passed over and not counted.
void SelectOffered(const IndexList& indexes, const NameList& names,
                   std::vector<std::string>& selection, int& nbSelected) {
    const std::size_t nb = std::min<std::size_t>(
        static_cast<std::size_t>(indexes.count < 0 ? 0 : indexes.count), indexes.items.size());
    for (std::size_t k = 0; k < nb; ++k) {
        if (const char* label = LabelAt(names, indexes.items[k])) {
            // The label is copied into the selection before the counter moves, so a failed
            // allocation leaves `nbSelected` matching the labels stored.
            selection.emplace_back(label);
            ++nbSelected;
        }
    }
}

} // namespace

} // namespace zel::docapi

using zel::docapi::GetState;
using zel::docapi::State;
namespace docapi = zel::docapi;

extern "C" {

int GetNbOfMediaPDO(int* count) {
    return docapi::WriteCount(count, GetState().mediaPDO.count);
}

int GetNbOfMediaFWK(int* count) {
    return docapi::WriteCount(count, GetState().mediaFWK.count);
}

int GetNbOfInstalledPDO(int* count) {
    return docapi::WriteCount(count, GetState().installedPDO.count);
}

int GetNbFWKinPRESENT(int* count) {
    return docapi::WriteCount(count, GetState().fwkInPresent.count);
}

// Shares the count of `fwkInPresent`, the list that also serves the installed framework labels and
// names.
int GetNbOfInstalledFWK(int* count) {
    return GetNbFWKinPRESENT(count);
}

int GetNbOfInstalledPRD(int* count) {
    return docapi::WriteCount(count, GetState().installedPRD.count);
}

int GetNbOfAffPDO(int* count) {
    return docapi::WriteCount(count, GetState().affPDO.count);
}

int GetNbOfAffRecPDO(int* count) {
    return docapi::WriteCount(count, GetState().affRecPDO.count);
}

int GetNbSelectedPDO(int* count) {
    return docapi::WriteCount(count, GetState().nbSelectedPDO);
}

int GetNbCAFToInstall(int* count) {
    return docapi::WriteCount(count, docapi::Low32(GetState().nbCAF));
}

int GetNbFwkToLog(int* count) {
    return docapi::WriteCount(count, docapi::Low32(GetState().nbFwkToLog));
}

int GetiemeMediaPDOLabel(int i, char* buffer) {
    return docapi::CopyListText(GetState().mediaPDO, i, buffer, false);
}

int GetiemeInstalledPDOLabel(int i, char* buffer) {
    return docapi::CopyListText(GetState().installedPDO, i, buffer, false);
}

int GetiemeInstalledFWKLabel(int i, char* buffer) {
    return docapi::CopyListText(GetState().fwkInPresent, i, buffer, false);
}

int GetiemeFWKinPRESENT(int i, char* buffer) {
    return docapi::CopyListText(GetState().fwkInPresent, i, buffer, true);
}

int GetiemeInstalledPRDLabel(int i, char* buffer) {
    return docapi::CopyListText(GetState().installedPRD, i, buffer, false);
}

// `affPDO` holds positions into `mediaPDO`, not labels, so the two belong together: the positions
// mean something only for the medium list they were generated from.
int GetiemeAffPDOLabel(int i, char* buffer) {
    const State& s = GetState();
    return docapi::CopyIndexedLabel(s.affPDO, s.mediaPDO, i, buffer);
}

int GetiemeAffRecPDOLabel(int i, char* buffer) {
    const State& s = GetState();
    return docapi::CopyIndexedLabel(s.affRecPDO, s.mediaPDO, i, buffer);
}

int GetiemeAffFWKLabel(int i, char* buffer) {
    const State& s = GetState();
    return docapi::CopyIndexedLabel(s.affFWK, s.mediaFWK, i, buffer);
}

int GetiemeAffRecFWKLabel(int i, char* buffer) {
    const State& s = GetState();
    return docapi::CopyIndexedLabel(s.affRecFWK, s.mediaFWK, i, buffer);
}

// Selected labels are stored as strings of their own, so unlike the offered lists they are read
// without going through the medium list.
int GetiemeSelectedPDOLabel(int i, char* buffer) {
    const State& s = GetState();
    if (i < 1 || i > s.nbSelectedPDO || static_cast<std::size_t>(i) > s.selectedPDOLabels.size()) {
        return -1;
    }
    docapi::CopyOut(s.selectedPDOLabels[static_cast<std::size_t>(i) - 1].c_str(), buffer);
    return 0;
}

// Rebuilds the offered and recommended PDO lists from the medium and empties the PDO selection. It
// has to run before GenerateMediaFWKList, which derives its recommendations from `affRecPDO`.
int GenerateMediaPDOList(int* nbOffered, int* nbRecommended) {
    return docapi::Guarded(0, [&] {
        State& s = GetState();
        const std::string_view docSuffix =
            ZELComponent::GetExtension(docapi::kDocumentationProduct);
        const std::string_view codeSuffix = ZELComponent::GetExtension(docapi::kCodeProduct);
        const int nbMedia = s.mediaPDO.Held();
        docapi::StartIndexes(s.affPDO, nbMedia);
        docapi::StartIndexes(s.affRecPDO, nbMedia);
        for (int i = 0; i < nbMedia; ++i) {
            const char* name = s.mediaPDO.list->GetName(i);
            // A result of 0 counts as installed and leaves the PDO out. Without a documentation
            // inventory nothing is left out, and the whole medium is offered.
            if (s.installDocToc &&
                s.installDocToc->IsInstalledLookDocLp(name, s.mediaDocToc.get()) == 0) {
                continue;
            }
            docapi::Append(s.affPDO, i);
            // Recommended PDOs are a subset of the offered ones: those whose code product is found
            // in the code inventory. Without that inventory, or when no code name can be formed,
            // the PDO is offered but not recommended.
            if (s.installCodeToc) {
                const auto code = docapi::CodeProductName(name, docSuffix, codeSuffix);
                if (code && s.installCodeToc->IsInstalled(code->c_str(), ZELINS_code) == 0) {
                    docapi::Append(s.affRecPDO, i);
                }
            }
        }
        const int nbAff = s.affPDO.count;
        // The old selection belonged to the previous offer, so array, labels and counter are all
        // reset together. With nothing offered the array pointer stays null.
        s.selectedPDO.reset();
        if (nbAff > 0) {
            s.selectedPDO = std::make_unique<_TabcharNameLength[]>(static_cast<std::size_t>(nbAff));
        }
        std::vector<std::string>().swap(s.selectedPDOLabels);
        s.selectedPDOLabels.reserve(static_cast<std::size_t>(nbAff));
        s.nbSelectedPDO = 0;
        // The counts are written last, so an exception in the steps above leaves the caller's
        // values as they were.
        docapi::WriteCount(nbOffered, nbAff);
        docapi::WriteCount(nbRecommended, s.affRecPDO.count);
        return 0;
    });
}

int GenerateMediaFWKList(int* nbOffered, int* nbRecommended) {
    return docapi::Guarded(0, [&] {
        State& s = GetState();
        const int nbMedia = s.mediaFWK.Held();
        docapi::StartIndexes(s.affFWK, nbMedia);
        docapi::StartIndexes(s.affRecFWK, nbMedia);
        // Gathered once before the loop, so each framework costs one set lookup instead of a walk
        // over all recommended PDOs.
        const std::unordered_set<std::string> needed = docapi::PrerequisitesOfRecommendedPDO(s);
        for (int i = 0; i < nbMedia; ++i) {
            const char* name = s.mediaFWK.list->GetName(i);
            if (s.installDocToc && s.installDocToc->IsInstalled(name, ZELINS_documentation) == 0) {
                continue;
            }
            const char* label = s.mediaFWK.list->GetLabel(i);
            // A framework without a label is not offered at all, even when a recommended PDO
            // requires it; the test stands before both appends.
            if (label == nullptr || *label == '\0') {
                continue;
            }
            docapi::Append(s.affFWK, i);
            // Only frameworks that passed the tests above get here, so `affRecFWK` stays a subset
            // of `affFWK`, both holding positions into `mediaFWK`.
            if (needed.count(name) != 0) {
                docapi::Append(s.affRecFWK, i);
            }
        }
        const int nbAff = s.affFWK.count;
        s.selectedFWK.reset();
        if (nbAff > 0) {
            s.selectedFWK = std::make_unique<_TabcharNameLength[]>(static_cast<std::size_t>(nbAff));
        }
        std::vector<std::string>().swap(s.selectedFWKLabels);
        s.selectedFWKLabels.reserve(static_cast<std::size_t>(nbAff));
        s.nbSelectedFWK = 0;
        docapi::WriteCount(nbOffered, nbAff);
        docapi::WriteCount(nbRecommended, s.affRecFWK.count);
        return 0;
    });
}

int SelectAllAffPDO(void) {
    return docapi::Guarded(0, [] {
        State& s = GetState();
        docapi::SelectOffered(s.affPDO, s.mediaPDO, s.selectedPDOLabels, s.nbSelectedPDO);
        return 0;
    });
}

int SelectAllAffRecPDO(void) {
    return docapi::Guarded(0, [] {
        State& s = GetState();
        docapi::SelectOffered(s.affRecPDO, s.mediaPDO, s.selectedPDOLabels, s.nbSelectedPDO);
        return 0;
    });
}

// The label is copied and taken as given, without comparing it with the offered list. A null label
// changes nothing and still returns 0 from the guarded body.
int SelectPDOByLabel(const char* label) {
    return docapi::Guarded(0, [&] {
        if (label != nullptr) {
            State& s = GetState();
            s.selectedPDOLabels.emplace_back(label);
            ++s.nbSelectedPDO;
        }
        return 0;
    });
}

int SelectFWKByLabel(const char* label) {
    return docapi::Guarded(0, [&] {
        if (label != nullptr) {
            State& s = GetState();
            s.selectedFWKLabels.emplace_back(label);
            ++s.nbSelectedFWK;
        }
        return 0;
    });
}

// Labels and counter are reset together, since the label getter checks `i` against both. The
// offered and recommended lists stay, so a new selection can follow without generating them again.
int UnselectAllPDO(void) {
    State& s = GetState();
    s.selectedPDOLabels.clear();
    s.nbSelectedPDO = 0;
    return 0;
}

int UnselectAllFWK(void) {
    State& s = GetState();
    s.selectedFWKLabels.clear();
    s.nbSelectedFWK = 0;
    return 0;
}

} // extern "C"
