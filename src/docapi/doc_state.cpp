// The state of the documentation installer interface: its loaders, the integrity check of
// its second inventory, and the Delete_ functions.
#include "docapi/doc_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "zeltoc/docapi.h"
#include "zeltoc/platform/env.h"
#include "zeltoc/platform/unicode_string.h"

namespace zel::docapi {

namespace {

// The most that CheckIntegMsg copies into the caller's buffer, before the NUL.
constexpr int kIntegMessageMax = 1023;

// The documentation interface's state, one for the process as the interface defines it: its
// functions are called from one thread only.
std::unique_ptr<State>& StateHolder() {
    static std::unique_ptr<State> state = std::make_unique<State>();
    return state;
}

// A loader's failure message: on standard output when "PXB_RQT_IN" is set, so that no
// window waits for a user; in the platform's message box otherwise.
void ShowMessage(const ZELUnicodeString& message) {
    const char* text = message.ConvertToChar();
    if (ZELGetEnv("PXB_RQT_IN") != nullptr) {
        std::printf("MessageBox: %s\n", text);
    } else {
        ZELMessageBox(text);
    }
}

void ReleaseIndexes(IndexList& indexes) {
    std::vector<int>().swap(indexes.items);
}

// Creates toc in slot (released first) and loads it with init; false after showing the
// failure, with what failed to load left in slot.
template <class Toc>
bool Load(std::unique_ptr<Toc>& slot, const char* path,
          int (Toc::*init)(const char*, ZELUnicodeString&)) {
    slot.reset();
    ZELUnicodeString message;
    try {
        slot = std::make_unique<Toc>();
    } catch (const std::bad_alloc&) {
        ShowMessage(message);
        return false;
    }
    if (((*slot).*init)(path ? path : "", message) != 1) {
        ShowMessage(message);
        return false;
    }
    return true;
}

// Creates names zero-filled and fills it from toc.
void Fill(NameList& names, const ZELINSToc& toc, ZELINSPkg pkg, ZELINSType type, int visibleOnly) {
    names.Release();
    names.list = std::make_unique<ZELINSStockName>();
    toc.GetPackage(pkg, type, names.list.get(), visibleOnly);
    names.count = static_cast<int>(names.list->GetNbName());
}

// The medium's loaders: the lists of the previous medium, and the positions into them,
// go with it.
int LoadMedium(const char* path, bool withFrameworks) {
    State& s = GetState();
    ReleaseIndexes(s.affPDO);
    ReleaseIndexes(s.affRecPDO);
    ReleaseIndexes(s.affFWK);
    ReleaseIndexes(s.affRecFWK);
    s.mediaPDO.Release();
    s.mediaFWK.Release();
    if (!Load(s.mediaDocToc, path, &ZELINSMediaToc::InitMedia)) {
        return 1;
    }
    Fill(s.mediaPDO, *s.mediaDocToc, ZELINS_PDO, ZELINS_documentation, 0);
    if (withFrameworks) {
        Fill(s.mediaFWK, *s.mediaDocToc, ZELINS_FWK, ZELINS_documentation, 0);
    }
    return 0;
}

// Runs a loader; a list that cannot be allocated fails it like a load.
template <class F> int RunLoader(F loader) {
    try {
        return loader();
    } catch (...) {
        try {
            ShowMessage(ZELUnicodeString());
        } catch (...) {
        }
        return 1;
    }
}

} // namespace

int NameList::Held() const {
    if (!list) {
        return 0;
    }
    const uint64_t held = list->GetNbName();
    return held > static_cast<uint64_t>(count) ? count : static_cast<int>(held);
}

void NameList::Detach() {
    const int held = Held();
    const char** labels = list ? list->GetTabLabel() : nullptr;
    // Copied before the earlier copies (which the labels may point to) are replaced.
    std::vector<std::string> copies;
    copies.reserve(static_cast<std::size_t>(held));
    for (int i = 0; i < held; ++i) {
        copies.emplace_back(labels[i] ? labels[i] : "");
    }
    ownLabels.swap(copies);
    for (int i = 0; i < held; ++i) {
        labels[i] = ownLabels[static_cast<std::size_t>(i)].c_str();
    }
}

void NameList::Release() {
    list.reset();
    std::vector<std::string>().swap(ownLabels);
}

void FwkToLogList::Adopt(char** names, uint64_t size) {
    Release();
    names_ = names;
    size_ = names ? size : 0;
}

void FwkToLogList::Release() {
    if (names_ != nullptr) {
        for (uint64_t i = 0; i < size_; ++i) {
            std::free(names_[i]);
        }
        std::free(names_);
    }
    names_ = nullptr;
    size_ = 0;
}

bool FwkToLogList::Take(uint64_t i, char* out) {
    if (names_ == nullptr || i < 1 || i > size_ || names_[i - 1] == nullptr) {
        return false;
    }
    CopyOut(names_[i - 1], out);
    std::free(names_[i - 1]);
    names_[i - 1] = nullptr;
    if (i == size_) {
        // The last name ends the list; names skipped by the reader go with it.
        Release();
    }
    return true;
}

State& GetState() {
    return *StateHolder();
}

void ResetState() {
    StateHolder() = std::make_unique<State>();
}

void CopyOut(const char* text, char* buffer) {
    if (buffer != nullptr) {
        const char* from = text ? text : "";
        std::memcpy(buffer, from, std::strlen(from) + 1);
    }
}

} // namespace zel::docapi

using zel::docapi::GetState;
using zel::docapi::State;

extern "C" {

int SetDocTocFile(const char* path) {
    return zel::docapi::RunLoader([&] { return zel::docapi::LoadMedium(path, false); });
}

int SetDocTocFileFWK(const char* path) {
    return zel::docapi::RunLoader([&] { return zel::docapi::LoadMedium(path, true); });
}

int SetDocPresentFile(const char* path) {
    return zel::docapi::RunLoader([&] {
        State& s = GetState();
        s.installedPDO.Release();
        s.fwkInPresent.Release();
        if (!zel::docapi::Load(s.installDocToc, path, &ZELINSInstToc::InitInst)) {
            return 1;
        }
        zel::docapi::Fill(s.installedPDO, *s.installDocToc, ZELINS_PDO, ZELINS_documentation, 1);
        zel::docapi::Fill(s.fwkInPresent, *s.installDocToc, ZELINS_FWK, ZELINS_documentation, 0);
        return 0;
    });
}

int SetCodePresentFile(const char* path) {
    return zel::docapi::RunLoader([&] {
        State& s = GetState();
        s.installedPRD.Release();
        if (!zel::docapi::Load(s.installCodeToc, path, &ZELINSInstToc::InitInst)) {
            return 1;
        }
        zel::docapi::Fill(s.installedPRD, *s.installCodeToc, ZELINS_PRD, ZELINS_code, 1);
        return 0;
    });
}

int newInstDocToc(const char* path, int mode) {
    return zel::docapi::RunLoader([&] {
        State& s = GetState();
        if (mode == 1) {
            // The installed lists stay as they are, with their own copies of the labels
            // of the inventory replaced.
            s.installedPDO.Detach();
            s.fwkInPresent.Detach();
            return zel::docapi::Load(s.installDocToc, path, &ZELINSInstToc::InitInst) ? 0 : 1;
        }
        return zel::docapi::Load(s.installDocTocNew, path, &ZELINSInstToc::InitInst) ? 0 : 1;
    });
}

int CheckIntegMsg(const char* installDir, char* buffer) {
    try {
        State& s = GetState();
        if (!s.installDocTocNew) {
            zel::docapi::CopyOut("", buffer);
            return 2;
        }
        ZELUnicodeString message;
        const int status = s.installDocTocNew->CheckIntegrity(message, installDir, 0, 1);
        if (buffer != nullptr) {
            const std::size_t length =
                std::min<std::size_t>(message.str().size(), zel::docapi::kIntegMessageMax);
            std::memcpy(buffer, message.ConvertToChar(), length);
            buffer[length] = '\0';
        }
        return status;
    } catch (...) {
        // Only an allocation can fail here; the check could not run.
        zel::docapi::CopyOut("", buffer);
        return 0;
    }
}

void Delete_MediaDocToc(void) {
    GetState().mediaDocToc.reset();
}

void Delete_MediaPDO(void) {
    GetState().mediaPDO.Release();
}

void Delete_MediaFWK(void) {
    GetState().mediaFWK.Release();
}

void Delete_InstallDocToc(void) {
    GetState().installDocToc.reset();
}

void Delete_InstallDocTocNew(void) {
    GetState().installDocTocNew.reset();
}

void Delete_InstalledPDO(void) {
    GetState().installedPDO.Release();
}

void Delete_FWKinPRESENT(void) {
    GetState().fwkInPresent.Release();
}

void Delete_InstallCodeToc(void) {
    GetState().installCodeToc.reset();
}

void Delete_InstalledPRD(void) {
    GetState().installedPRD.Release();
}

void Delete_TabAffPDO(void) {
    zel::docapi::ReleaseIndexes(GetState().affPDO);
}

void Delete_TabAffRecPDO(void) {
    zel::docapi::ReleaseIndexes(GetState().affRecPDO);
}

void Delete_TabSelectedPDO(void) {
    GetState().selectedPDO.reset();
}

void Delete_TabSelectedPDOLabel(void) {
    // The label copies go with the array that holds them.
    std::vector<std::string>().swap(GetState().selectedPDOLabels);
}

void Delete_TabAffFWK(void) {
    zel::docapi::ReleaseIndexes(GetState().affFWK);
}

void Delete_TabAffRecFWK(void) {
    zel::docapi::ReleaseIndexes(GetState().affRecFWK);
}

void Delete_TabSelectedFWK(void) {
    GetState().selectedFWK.reset();
}

void Delete_TabSelectedFWKLabel(void) {
    std::vector<std::string>().swap(GetState().selectedFWKLabels);
}

} // extern "C"
