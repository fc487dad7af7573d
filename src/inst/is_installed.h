// The inventory that ZELIsInstalled keeps between calls.
#pragma once

namespace zel {

// Releases the kept inventory and brings ZELIsInstalled back to its state at load, so
// tests start afresh.
void ResetInstalledInventory();

} // namespace zel
