/*
 * Runs the unit check over a table of contents, for the whole table or for a list of named units,
 * and tells whether a finding concerns such a list. The public overloads add default options and a
 * null seal pass, then hand over to one internal function that builds the context and collects the
 * findings. Exceptions do not leave that function or the finding test: they become a status of 0
 * or a true answer.
 */
#include "zeltoc/check_units.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "integrity/findings.h"

bool ZELCheckFindingConcerns(const ZELCheckFindingValue& finding,
                             const std::vector<std::string>& units) {
    try {
        const std::unordered_set<std::string> names(units.begin(), units.end());
        // An absent value becomes a null pointer, which keeps it distinct from an empty string.
        const auto text = [](const std::optional<std::string>& value) {
            return value ? value->c_str() : nullptr;
        };
        return zel::integrity::Concerns(names, finding.kind, text(finding.unit), text(finding.name),
                                        text(finding.secondName));
    } catch (...) {
        // Kept rather than lost: a finding never disappears for want of memory.
        return true;
    }
}

ZELCheckResult ZELCheckUnitsWithFindings(ZELINSInstToc& toc, ZELUnicodeString& message,
                                         const char* installDir, int checkLevel, int docRecords,
                                         const std::vector<std::string>& units) {
    return ZELCheckUnitsWithFindings(toc, message, installDir, checkLevel, docRecords, units,
                                     ZELCheckOptions());
}

ZELCheckResult ZELCheckUnitsWithFindings(ZELINSInstToc& toc, ZELUnicodeString& message,
                                         const char* installDir, int checkLevel, int docRecords,
                                         const std::vector<std::string>& units,
                                         const ZELCheckOptions& options) {
    return zel::integrity::CheckUnits(toc, message, installDir, checkLevel, docRecords, units,
                                      options, nullptr);
}

namespace zel::integrity {

ZELCheckResult CheckUnits(const ZELINSInstToc& toc, ZELUnicodeString& message,
                          const char* installDir, int checkLevel, int docRecords,
                          const std::vector<std::string>& units, const ZELCheckOptions& options,
                          SealPass* seal) {
    try {
        CheckContext context = CheckContext::For(options);
        context.seal = seal;
        std::unordered_set<std::string> names(units.begin(), units.end());
        int selected = toc.GetNbToc();
        // An empty list means no filter: the count stays that of the whole table and no selection
        // is set here.
        if (!units.empty()) {
            selected = 0;
            for (int i = 0; i < toc.GetNbToc(); ++i) {
                const ZELINSUnitToc* entry = toc.GetEntry(i);
                // Table entries are counted, not requested names: for entries A, B, C and the list
                // B, B, X, the result is 1. Null entries are skipped.
                selected += entry && names.count(entry->GetName()) != 0 ? 1 : 0;
            }
            // The context keeps only a pointer, so the set must outlive the run below.
            context.selection = &names;
        }
        return CollectFindings(context, selected, [&] {
            return RunCheck(toc, context, message, installDir, checkLevel, docRecords);
        });
    } catch (...) {
        ZELCheckResult failed;
        failed.status = 0;
        return failed;
    }
}

} // namespace zel::integrity
