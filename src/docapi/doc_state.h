// The library-wide state of the documentation installer interface, and the helpers its
// functions share. Only the files of src/docapi/ see it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zeltoc/inst_toc.h"
#include "zeltoc/media_toc.h"
#include "zeltoc/stock_name.h"

namespace zel::docapi {

// A name list filled by a loader, with the count the interface reports. The count is
// set only when the list is filled: releasing the list leaves it as it was.
struct NameList {
    std::unique_ptr<ZELINSStockName> list;
    int count = 0;
    // Label copies the list points to once it no longer points into its TOC.
    std::vector<std::string> ownLabels;

    // The names the list really holds (0 when released).
    int Held() const;
    // Makes the list keep copies of its labels, so that it outlives the TOC that filled it.
    void Detach();
    void Release();
};

// Positions into a name list (the offered or recommended items), with their count.
struct IndexList {
    std::vector<int> items;
    int count = 0;
};

// The planner's list of frameworks to log: an array from malloc of names from malloc,
// each released as it is read; the array goes with the last one.
class FwkToLogList {
  public:
    FwkToLogList() = default;
    FwkToLogList(const FwkToLogList&) = delete;
    FwkToLogList& operator=(const FwkToLogList&) = delete;
    ~FwkToLogList() { Release(); }

    // Takes over what the planner handed back.
    void Adopt(char** names, uint64_t size);
    // Releases the names not yet read and the array.
    void Release();
    // Copies name i (from 1) into out and releases it; false when it is not held.
    bool Take(uint64_t i, char* out);

  private:
    char** names_ = nullptr;
    uint64_t size_ = 0;
};

struct State {
    std::unique_ptr<ZELINSMediaToc> mediaDocToc;
    NameList mediaPDO;
    NameList mediaFWK;
    std::unique_ptr<ZELINSInstToc> installDocToc;
    std::unique_ptr<ZELINSInstToc> installDocTocNew;
    NameList installedPDO;
    NameList fwkInPresent;
    std::unique_ptr<ZELINSInstToc> installCodeToc;
    NameList installedPRD;

    IndexList affPDO;
    IndexList affRecPDO;
    IndexList affFWK;
    IndexList affRecFWK;

    // The selections, in the order of selection; a label selected twice is held twice.
    std::vector<std::string> selectedPDOLabels;
    int nbSelectedPDO = 0;
    std::vector<std::string> selectedFWKLabels;
    int nbSelectedFWK = 0;
    // Made by the generations and released by their Delete_ functions; nothing fills them.
    std::unique_ptr<_TabcharNameLength[]> selectedPDO;
    std::unique_ptr<_TabcharNameLength[]> selectedFWK;

    // Output of the last selected-space computation.
    uint64_t nbCAF = 0;
    std::unique_ptr<_TabcharNameLength[]> cafNames;
    std::unique_ptr<char[]> cafMarks;
    uint64_t nbFwkToLog = 0;
    FwkToLogList fwkToLog;
};

// The one state of the process.
State& GetState();
// Back to the state of a freshly loaded library: objects released, counts 0 (for tests).
void ResetState();

// Copies text (an empty text for null) with its NUL into buffer, when buffer is given.
void CopyOut(const char* text, char* buffer);

// Writes value into *out when out is given; answers 0.
inline int WriteCount(int* out, int value) {
    if (out != nullptr) {
        *out = value;
    }
    return 0;
}

// Runs body; what it throws (an allocation) is answered with failure.
template <class F> int Guarded(int failure, F body) {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

} // namespace zel::docapi
