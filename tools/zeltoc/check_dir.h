// What the check is given as its installation directory: a directory that holds
// control/PRESENT, or else what is wrong with it, in words a user can act on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zeltoc/zeltoc.h"

namespace zeltoc_cli {

// Why DIR is no installation directory (missing, a file, the inventory file itself with the
// directory to give instead, a directory without control/PRESENT); nullopt when it is one.
std::optional<std::string> NotAnInstallation(const std::string& dir);

// The files of DIR/control that no entry of the inventory names, in name order: a control file
// that a removal left behind, say. The inventory's own files are not among them (PRESENT,
// PCFG.list, and the copies, locks and temporaries of any known file: NAME-old, NAME.lock,
// NAME.tmpXXXXXX).
std::vector<std::string> StrayControlFiles(const std::string& dir, const ZELINSInstToc& inventory);

} // namespace zeltoc_cli
