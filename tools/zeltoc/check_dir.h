// The control directory of an installation beside its inventory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zeltoc/zeltoc.h"

namespace zeltoc_cli {

// The files of DIR/control that no entry of the inventory names, in name order: a control file
// that a removal left behind, say. The inventory's own files are not among them (PRESENT,
// PCFG.list, and the copies, locks and temporaries of any known file: NAME-old, NAME.lock,
// NAME.tmpXXXXXX).
std::vector<std::string> StrayControlFiles(const std::string& dir, const ZELINSInstToc& inventory);

} // namespace zeltoc_cli
