/// @file
/// The integrity check of some installed units only: what the whole check
/// (ZELCheckIntegrityWithFindings) finds for them, and nothing it finds for the others.
#pragma once

#include <string>
#include <vector>

#include "zeltoc/check_result.h"
#include "zeltoc/export.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/platform/unicode_string.h"

/// Whether a finding of a check concerns one of the units: a finding made while the walk
/// examined an entry concerns that entry (a service pack's files are examined with its base
/// unit, from whichever entry of them the walk reaches first); a frameworks-nothing-requires,
/// service-pack, prerequisite or co-requisite finding concerns the units it names; any other
/// finding ("PCFG.list", "NLS.txt", the skip list, a stop, a pass that could not finish)
/// concerns the whole installation, and so every unit. Any thread, at any time.
ZEL_EXPORT bool ZELCheckFindingConcerns(const ZELCheckFindingValue& finding,
                                        const std::vector<std::string>& units);

/// The check of the named units (exact names, of any type): exactly the findings of
/// ZELCheckIntegrityWithFindings that concern them, in the same order, with the status they
/// give. Only their entries are examined and counted (entriesReached, entriesTotal); an
/// installed observer hears of those only. An empty list names every unit. Nothing is thrown.
/// Threads: as ZELCheckIntegrityWithFindings.
ZEL_EXPORT ZELCheckResult ZELCheckUnitsWithFindings(ZELINSInstToc& toc, ZELUnicodeString& message,
                                                    const char* installDir, int checkLevel,
                                                    int docRecords,
                                                    const std::vector<std::string>& units);
/// The same check with its threads and observer given by options.
ZEL_EXPORT ZELCheckResult ZELCheckUnitsWithFindings(ZELINSInstToc& toc, ZELUnicodeString& message,
                                                    const char* installDir, int checkLevel,
                                                    int docRecords,
                                                    const std::vector<std::string>& units,
                                                    const ZELCheckOptions& options);
