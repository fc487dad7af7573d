// The space the offered, recommended or selected documentation needs, and the units to
// install and frameworks to log of the last selected-space computation.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "docapi/doc_state.h"
#include "toc/fields.h"
#include "zeltoc/docapi.h"
#include "zeltoc/plan.h"

namespace zel::docapi {

namespace {

// Size queries turn items of the medium's lists into names, have the medium's TOC plan them
// against the installed inventory, and hand the byte total back as kilobytes through the caller's
// pointer. Offered and recommended queries go through PlanSpace, which drops the plan; selected
// ones go through PlanSelection, which keeps it in the shared State. The two Getieme functions
// read that kept plan, so a selected-space query has to run before them. Without a loaded medium
// the sizes come out as 0.
constexpr uint64_t kBytesPerKilobyte = 1024;

// The planner's byte total as the interface's kilobytes: truncated, 0 for a failed plan,
// INT_MAX for what does not fit.
int Kilobytes(uint64_t bytes) {
    // Tested before the division, since the failure value would otherwise be converted as if it
    // were a size.
    if (bytes == ZELINS_PLAN_FAILED) {
        return 0;
    }
    // Only whole kilobytes count: 2047 bytes give 1 and 1023 give 0. With a 32-bit int, the cap
    // below starts at 2 TiB.
    const uint64_t kilobytes = bytes / kBytesPerKilobyte;
    return kilobytes > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(kilobytes);
}

// The request in the planner's form: one zero-filled 48-byte slot a name.
std::unique_ptr<_TabcharNameLength[]> NameArray(const std::vector<const char*>& names) {
    // An empty request still gets one zeroed slot, so the planner receives a real element along
    // with a count of 0.
    auto array = std::make_unique<_TabcharNameLength[]>(names.empty() ? 1 : names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        zel::CopyField(array[i], zel::kNameField, names[i]);
    }
    return array;
}

// Size of names; the planner's arrays are released here.
int PlanSpace(const std::vector<const char*>& names) {
    State& s = GetState();
    if (!s.mediaDocToc) {
        return 0;
    }
    const auto request = NameArray(names);
    uint64_t nbToInstall = 0;
    _TabcharNameLength* tabName = nullptr;
    const uint64_t total =
        s.mediaDocToc->GetSize(request.get(), names.size(), ZELINS_documentation, 0, &nbToInstall,
                               tabName, s.installDocToc.get(), nullptr, nullptr, nullptr);
    // Takes ownership of the array the planner returned through tabName and frees it on return.
    // The null arguments above stand where PlanSelection passes its mark and framework outputs,
    // and the plan kept in State is not touched.
    const std::unique_ptr<_TabcharNameLength[]> planned(tabName);
    return Kilobytes(total);
}

// Size of the selected names; the plan becomes the units to install and the frameworks to
// log, replacing (and releasing) those of the previous computation.
int PlanSelection(const std::vector<const char*>& names) {
    State& s = GetState();
    // This answer comes before the reset below, so the lists of the previous computation stay
    // readable after it.
    if (names.empty() || !s.mediaDocToc) {
        return 0;
    }
    // Built before the reset, so an allocation that throws here leaves the previous plan whole.
    const auto request = NameArray(names);
    // The counts drop to 0 together with the arrays: should the planner throw, the Getieme
    // functions answer -1 instead of indexing released arrays.
    s.nbCAF = 0;
    s.nbFwkToLog = 0;
    s.cafNames.reset();
    s.cafMarks.reset();
    s.fwkToLog.Release();

    uint64_t nbToInstall = 0;
    _TabcharNameLength* tabName = nullptr;
    char* tabMedia = nullptr;
    uint64_t nbOnMedia = 0;
    char** tabOnMedia = nullptr;
    const uint64_t total =
        s.mediaDocToc->GetSize(request.get(), names.size(), ZELINS_documentation, 0, &nbToInstall,
                               tabName, s.installDocToc.get(), &tabMedia, &nbOnMedia, &tabOnMedia);
    // Names and marks get their owners before the failure test, so the early return releases them
    // too. The framework names come from malloc and go to FwkToLogList, which uses free.
    std::unique_ptr<_TabcharNameLength[]> planned(tabName);
    std::unique_ptr<char[]> marks(tabMedia);
    if (total == ZELINS_PLAN_FAILED) {
        // A failed plan leaves both lists empty; what the planner had made is released.
        s.fwkToLog.Adopt(tabOnMedia, tabOnMedia != nullptr ? nbOnMedia : 0);
        s.fwkToLog.Release();
        return 0;
    }
    // The count is kept only with an array behind it, because GetiemeCAFToInstallLabel uses it as
    // its upper bound.
    s.nbCAF = planned ? nbToInstall : 0;
    s.cafNames = std::move(planned);
    s.cafMarks = std::move(marks);
    s.nbFwkToLog = tabOnMedia != nullptr ? nbOnMedia : 0;
    s.fwkToLog.Adopt(tabOnMedia, s.nbFwkToLog);
    return Kilobytes(total);
}

// Names of the offered items, in offered order.
std::vector<const char*> OfferedNames(const IndexList& offered, const NameList& names) {
    // Holds the pointers that GetName returns, not copies of the text, so the name list must stay
    // loaded until the request is built.
    std::vector<const char*> result;
    // The count can outlive the items, since the Delete_ functions empty only the vector: a count
    // of 5 over released items gives 0 here.
    const std::size_t nb = std::min<std::size_t>(
        static_cast<std::size_t>(offered.count < 0 ? 0 : offered.count), offered.items.size());
    result.reserve(nb);
    for (std::size_t k = 0; k < nb; ++k) {
        const int index = offered.items[k];
        // Held() is 0 once the list is released, so this test also keeps the null list from being
        // dereferenced.
        if (index >= 0 && index < names.Held()) {
            result.push_back(names.list->GetName(index));
        }
    }
    return result;
}

// For each selected label, the name of the first offered item that has it; labels that no
// offered item has are left out.
std::vector<const char*> SelectedNames(const std::vector<std::string>& selection, int nbSelected,
                                       const IndexList& offered, const NameList& names) {
    std::unordered_map<std::string, const char*> byLabel;
    const std::size_t nb = std::min<std::size_t>(
        static_cast<std::size_t>(offered.count < 0 ? 0 : offered.count), offered.items.size());
    for (std::size_t k = 0; k < nb; ++k) {
        const int index = offered.items[k];
        if (index >= 0 && index < names.Held()) {
            const char* label = names.list->GetLabel(index);
            // emplace keeps the entry already there, which makes the first item win. With labels
            // A, B, A on names n1, n2, n3, selecting A gives n1. A null label is filed under the
            // empty text.
            byLabel.emplace(label ? label : "", names.list->GetName(index));
        }
    }
    std::vector<const char*> result;
    const std::size_t nbLabels = std::min<std::size_t>(
        static_cast<std::size_t>(nbSelected < 0 ? 0 : nbSelected), selection.size());
    // Follows the order of selection and keeps repeats: a label selected twice puts its name in
    // the request twice.
    for (std::size_t k = 0; k < nbLabels; ++k) {
        const auto found = byLabel.find(selection[k]);
        if (found != byLabel.end()) {
            result.push_back(found->second);
        }
    }
    return result;
}

int WriteSpace(int* kilobytes, int value) {
    if (kilobytes != nullptr) {
        *kilobytes = value;
    }
    return 0;
}

} // namespace

} // namespace zel::docapi

using zel::docapi::GetState;
using zel::docapi::State;
namespace docapi = zel::docapi;

extern "C" {

int GetPDORequiredSpace(const char* label, const char* /*ignored*/, int* kilobytes) {
    return docapi::Guarded(0, [&] {
        int space = 0;
        if (label != nullptr) {
            const State& s = GetState();
            const char* chosen = nullptr;
            // The last offered PDO with the label.
            const std::size_t nb = std::min<std::size_t>(
                static_cast<std::size_t>(s.affPDO.count < 0 ? 0 : s.affPDO.count),
                s.affPDO.items.size());
            // There is no break on a match, so later items overwrite chosen: labels A, B, A on n1,
            // n2, n3 give n3, where SelectedNames would take n1. If nothing matches, the space
            // stays 0.
            for (std::size_t k = 0; k < nb; ++k) {
                const int index = s.affPDO.items[k];
                if (index >= 0 && index < s.mediaPDO.Held()) {
                    const char* itemLabel = s.mediaPDO.list->GetLabel(index);
                    if (itemLabel != nullptr && std::strcmp(itemLabel, label) == 0) {
                        chosen = s.mediaPDO.list->GetName(index);
                    }
                }
            }
            if (chosen != nullptr) {
                space = docapi::PlanSpace({chosen});
            }
        }
        return docapi::WriteSpace(kilobytes, space);
    });
}

int GetAllPDORequiredSpace(const char* /*ignored*/, int* kilobytes) {
    return docapi::Guarded(0, [&] {
        const State& s = GetState();
        return docapi::WriteSpace(kilobytes,
                                  docapi::PlanSpace(docapi::OfferedNames(s.affPDO, s.mediaPDO)));
    });
}

int GetAllFWKRequiredSpace(const char* /*ignored*/, int* kilobytes) {
    return docapi::Guarded(0, [&] {
        const State& s = GetState();
        return docapi::WriteSpace(kilobytes,
                                  docapi::PlanSpace(docapi::OfferedNames(s.affFWK, s.mediaFWK)));
    });
}

// An empty recommended list answers 0 without reaching the planner, whereas GetAllPDORequiredSpace
// passes an empty request on.
int GetRecommendedPDORequiredSpace(const char* /*ignored*/, int* kilobytes) {
    return docapi::Guarded(0, [&] {
        const State& s = GetState();
        const auto names = docapi::OfferedNames(s.affRecPDO, s.mediaPDO);
        return docapi::WriteSpace(kilobytes, names.empty() ? 0 : docapi::PlanSpace(names));
    });
}

int GetRecommendedFWKRequiredSpace(const char* /*ignored*/, int* kilobytes) {
    return docapi::Guarded(0, [&] {
        const State& s = GetState();
        const auto names = docapi::OfferedNames(s.affRecFWK, s.mediaFWK);
        return docapi::WriteSpace(kilobytes, names.empty() ? 0 : docapi::PlanSpace(names));
    });
}

int GetSelectedPDORequiredSpace(const char* /*ignored*/, int* kilobytes) {
    return docapi::Guarded(0, [&] {
        const State& s = GetState();
        const auto names =
            docapi::SelectedNames(s.selectedPDOLabels, s.nbSelectedPDO, s.affPDO, s.mediaPDO);
        return docapi::WriteSpace(kilobytes, docapi::PlanSelection(names));
    });
}

// State keeps a single plan, so a computation here replaces the units and frameworks left by
// GetSelectedPDORequiredSpace, and the reverse. Read them before asking for the other selection.
int GetSelectedFWKRequiredSpace(const char* /*ignored*/, int* kilobytes) {
    return docapi::Guarded(0, [&] {
        const State& s = GetState();
        const auto names =
            docapi::SelectedNames(s.selectedFWKLabels, s.nbSelectedFWK, s.affFWK, s.mediaFWK);
        return docapi::WriteSpace(kilobytes, docapi::PlanSelection(names));
    });
}

// Positions run from 1, so i = 1 reads slot 0. Reading changes nothing, and the same unit can be
// read again, until the next computation replaces the plan.
int GetiemeCAFToInstallLabel(int i, char* name, char* mark) {
    const State& s = GetState();
    if (i < 1 || static_cast<uint64_t>(i) > s.nbCAF || !s.cafNames) {
        return -1;
    }
    const char* planned = s.cafNames[static_cast<std::size_t>(i) - 1];
    if (name != nullptr) {
        zel::CopyName(name, planned);
    }
    if (mark != nullptr) {
        *mark = s.cafMarks ? s.cafMarks[static_cast<std::size_t>(i) - 1] : '\0';
    }
    return 0;
}

// Reading consumes the name: a second read of the same i answers -1. Reading the last one releases
// the whole list, so with 3 names, asking for 3 first makes 1 and 2 answer -1. The count in State
// does not shrink, so it is Take that detects this.
int GetiemeFwkToLogLabel(int i, char* name) {
    State& s = GetState();
    if (i < 1 || static_cast<uint64_t>(i) > s.nbFwkToLog) {
        return -1;
    }
    return s.fwkToLog.Take(static_cast<uint64_t>(i), name) ? 0 : -1;
}

} // extern "C"

int DocGetRequiredSpace(int* /*kilobytes*/) {
    return 0;
}
