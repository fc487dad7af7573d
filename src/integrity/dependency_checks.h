// The dependency passes of the integrity check, as tests can make them fail.
#pragma once

namespace zel::integrity::testing {

// The passes over the inventory's relations.
enum class Pass { AloneFramework, AloneServicePack, Prerequisite, Corequisite };
// Makes the given pass run out of memory at its next entry, once.
void FailPass(Pass pass);
// Lets every pass run again.
void ClearPassFailures();

} // namespace zel::integrity::testing
