// The dependency passes of the integrity check, as tests can make them fail.
#pragma once

#include "integrity/findings.h"
#include "zeltoc/inst_toc.h"

namespace zel::integrity {

// "Alonefwk" for each framework before the first documentation framework that no PRD, SLT
// or PDO requires.
void CheckAloneFrameworks(const ZELINSInstToc& toc, Reporter& report, int& status);
// "CheckIntegrity.Alonefsp" for each framework service pack no service pack requires.
void CheckAloneServicePacks(const ZELINSInstToc& toc, Reporter& report, int& status);
// "Prereq" for each prerequisite not installed, "Coreq" for each pair in force whose
// required unit is missing; nothing once a stop is requested.
void CheckRelations(const ZELINSInstToc& toc, Reporter& report, int& status);

} // namespace zel::integrity

// A process-wide injection point, for the tests alone: a check on another thread may meet a
// failure meant for a test's own.
namespace zel::integrity::testing {

// The passes over the inventory's relations.
enum class Pass { AloneFramework, AloneServicePack, Prerequisite, Corequisite };
// Makes the given pass run out of memory at its next entry, once.
void FailPass(Pass pass);
// Lets every pass run again.
void ClearPassFailures();

} // namespace zel::integrity::testing
