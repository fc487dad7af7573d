/*
 * Walks an installation path list to the first directory with a control/PRESENT. The search itself
 * is silent and hands back its findings in a struct, from which the locating wrapper picks one of
 * two messages when nothing was found. Both messages quote a process-wide caller name, so an
 * export sets it before locating.
 */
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

// The pointer leads into the shared string, so it may dangle after the next SetCallerName.
const char* CallerName() {
    return CallerNameStatic().c_str();
}

PresentSearch SearchPresentFile(const char* pathList) {
    // Only a null pathList falls back on the variable; an empty one ends the search with listGiven
    // false.
    const char* list = pathList ? pathList : ZELGetEnv("ZELInstallPath");
    PresentSearch search;
    if (!list || *list == '\0') {
        return search;
    }
    search.listGiven = true;
    for (const std::string_view dir : SplitPathList(list, ";")) {
        // Recorded before the check, so a failed search of "/a;/b" leaves the path under /b for
        // the message.
        search.lastTried = JoinPath(dir, "control/PRESENT");
        ZELUnicodeString present(search.lastTried);
        if (ZELFileAccess(present, 0) == 0) {
            search.present = present;
            return search;
        }
    }
    return search;
}

ZELUnicodeString LocatePresentFile(const char* pathList) {
    const std::string caller = CallerName();
    PresentSearch search = SearchPresentFile(pathList);
    if (!search.listGiven) {
        PrintToStderr(
            Message("ZELINSTocLib.NoZELInstallPath", {caller},
                    Format(" Error ( %s ) : ZELInstallPath is not set. Verify your environment.\n",
                           caller.c_str())));
    } else if (search.present.GetLengthInChar() == 0) {
        PrintToStderr(
            Message("ZELINSTocLib.NoFilePRESENT", {caller, search.lastTried},
                    Format(" Error ( %s ) : File %s is not found. Check Setup integrity.\n",
                           caller.c_str(), search.lastTried.c_str())));
    }
    return search.present;
}

} // namespace zel
