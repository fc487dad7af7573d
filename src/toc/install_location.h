// Finding an installation's PRESENT along an installation path list, shared by the level
// queries and ZELIsInstalled.
#pragma once

#include <string>

#include "zeltoc/platform/unicode_string.h"

namespace zel {

// The name of the running export, which the locator's messages show.
void SetCallerName(const char* name);
const char* CallerName();

// What a search along an installation path list found: the PRESENT, or why there is none.
struct PresentSearch {
    ZELUnicodeString present; // empty when none was found
    bool listGiven = false;   // false: no list, and "ZELInstallPath" unset or empty
    std::string lastTried;    // the last PRESENT looked for, when none was found
};

// The search of LocatePresentFile, without a word on standard error.
PresentSearch SearchPresentFile(const char* pathList);

// The PRESENT of the first directory of pathList (directories separated by ';', or the
// value of "ZELInstallPath" when null) that has one: D/control/PRESENT. Empty when none
// does or there is no list, after a message on standard error.
ZELUnicodeString LocatePresentFile(const char* pathList);

// Brings the level queries back to their state at load, so tests start afresh.
void ResetLevels();

} // namespace zel
