#include "inst/is_installed.h"

#include <memory>
#include <string>

#include "platform/message.h"
#include "toc/install_location.h"
#include "zeltoc/inst_toc.h"

namespace {

// The inventory read from the last PRESENT found, and whether the next call must read it:
// one for the process, as ZELIsInstalled defines them, so called from one thread at a time.
std::unique_ptr<ZELINSInstToc> sInventory;
int sInventoryToLoad = 1;

int AnswerFromInventory(const char* name) {
    if (!sInventory) {
        return -1;
    }
    return sInventory->IsInstalled(name, ZELINS_code) == 0 ? 1 : 0;
}

int IsInstalled(const char* name, const char* installPathList) {
    if (!name) {
        return -1;
    }
    if (installPathList) {
        sInventoryToLoad = 1;
        sInventory.reset();
    }
    zel::SetCallerName("ZELIsInstalled");
    if (sInventoryToLoad == 0) {
        return AnswerFromInventory(name);
    }

    const ZELUnicodeString present = zel::LocatePresentFile(installPathList);
    if (present.GetLengthInChar() == 0) {
        return -1;
    }
    sInventory.reset();
    sInventory = std::make_unique<ZELINSInstToc>();
    const std::string& path = present.str();
    ZELUnicodeString message;
    if (sInventory->InitInst(path.c_str(), message) != 1) {
        zel::PrintToStderr(message);
        return -1;
    }
    // Cleared only after a successful load, so a failed one is tried again on the next call.
    sInventoryToLoad = 0;
    return AnswerFromInventory(name);
}

} // namespace

namespace zel {

void ResetInstalledInventory() {
    sInventory.reset();
    sInventoryToLoad = 1;
}

} // namespace zel

extern "C" int ZELIsInstalled(const char* name, const char* installPathList) {
    try {
        return IsInstalled(name, installPathList);
    } catch (...) {
        return -1;
    }
}
