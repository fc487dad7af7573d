#include "toc/install_location.h"

#include <string>
#include <string_view>

#include "platform/message.h"
#include "platform/path.h"
#include "zeltoc/platform/env.h"
#include "zeltoc/platform/file.h"

namespace {

// The caller named in the locator's messages: one for the process, as the level queries
// and ZELIsInstalled define it, so set from one thread at a time.
std::string& CallerNameStatic() {
    static std::string name;
    return name;
}

} // namespace

namespace zel {

void SetCallerName(const char* name) {
    CallerNameStatic().assign(name ? name : "");
}

const char* CallerName() {
    return CallerNameStatic().c_str();
}

ZELUnicodeString LocatePresentFile(const char* pathList) {
    const char* list = pathList ? pathList : ZELGetEnv("ZELInstallPath");
    const std::string caller = CallerName();
    if (!list || *list == '\0') {
        PrintToStderr(
            Message("ZELINSTocLib.NoZELInstallPath", {caller},
                    Format(" Error ( %s ) : ZELInstallPath is not set. Verify your environment.\n",
                           caller.c_str())));
        return ZELUnicodeString();
    }
    std::string tried;
    for (const std::string_view dir : SplitPathList(list, ";")) {
        tried = JoinPath(dir, "control/PRESENT");
        ZELUnicodeString present(tried);
        if (ZELFileAccess(present, 0) == 0) {
            return present;
        }
    }
    PrintToStderr(Message("ZELINSTocLib.NoFilePRESENT", {caller, tried},
                          Format(" Error ( %s ) : File %s is not found. Check Setup integrity.\n",
                                 caller.c_str(), tried.c_str())));
    return ZELUnicodeString();
}

} // namespace zel
