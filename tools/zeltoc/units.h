// What the administration commands (installed --all, rdepends, diff) share: where an
// inventory argument leads, and one installed unit as text and as JSON.
#pragma once

#include <string>
#include <vector>

#include "cli.h"

namespace zeltoc_cli {

// The content types an inventory can hold (those its lines may carry).
std::vector<std::string> InventoryTypeNames();

// An installation directory stands for its control/PRESENT; anything else is the inventory
// file itself.
std::string InventoryPathOf(const std::string& arg);

// The levels a unit has: "GA5", then " SP1" for a non-zero service-pack level, then " HF3"
// for a hot fix.
std::string LevelText(const ZELINSUnitSummary& unit);

// {"name", "type", "pkg", "ga", "spk", "hfx" (null but for a hot fix), "size", "timestamp",
// "label"}
Json UnitJson(const ZELINSUnitSummary& unit);

} // namespace zeltoc_cli
