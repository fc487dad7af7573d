#include <string>
#include <unordered_set>

#include "integrity/findings.h"
#include "zeltoc/inst_toc.h"

using zel::integrity::Reporter;

void ZELINSInstToc::CheckAllFWKPrerequed(ZELUnicodeString& message, int docRecords, int& status) {
    try {
        Reporter report(*this, &ZELINSInstToc::throwError, message, docRecords, status);
        // The names that some product, solution or documentation product requires.
        std::unordered_set<std::string> required;
        for (const ZELINSUnitToc& entry : entries) {
            const ZELINSPkg pkg = entry.GetPkg();
            if (pkg == ZELINS_PRD || pkg == ZELINS_SLT || pkg == ZELINS_PDO) {
                for (int i = 0; i < entry.GetNbPrereq(); ++i) {
                    required.insert(entry.GetPrereq(i));
                }
            }
        }
        for (const ZELINSUnitToc& entry : entries) {
            if (entry.GetPkg() != ZELINS_FWK) {
                continue;
            }
            // Documentation frameworks and all that follow the first one are not examined.
            if (entry.GetType() == ZELINS_documentation) {
                break;
            }
            if (required.count(entry.GetName()) == 0) {
                report.Problem(ZELCHECK_ALONE_FWK, entry.GetType(), entry.GetName());
            }
        }
    } catch (...) {
    }
}

void ZELINSInstToc::CheckAllFSPIfrequed(ZELUnicodeString& message, int& status) {
    try {
        // The catalog form always: docRecords plays no part.
        Reporter report(*this, &ZELINSInstToc::throwError, message, 0, status);
        std::unordered_set<std::string> required;
        for (const ZELINSUnitToc& entry : entries) {
            if (entry.GetPkg() == ZELINS_SPK) {
                for (int i = 0; i < entry.GetNbIfreq(); ++i) {
                    required.insert(entry.GetIfreq(i)->required);
                }
            }
        }
        for (const ZELINSUnitToc& entry : entries) {
            if (entry.GetPkg() == ZELINS_FSP && required.count(entry.GetName()) == 0) {
                report.Problem(ZELCHECK_ALONE_FSP, entry.GetType(), entry.GetName());
            }
        }
    } catch (...) {
    }
}

void ZELINSInstToc::CheckPrereqIfreq(ZELUnicodeString& message, int docRecords, int& status) {
    try {
        int signalNumber = 0;
        if (zel::integrity::StopRequested(signalNumber)) {
            return;
        }
        Reporter report(*this, &ZELINSInstToc::throwError, message, docRecords, status);
        for (const ZELINSUnitToc& entry : entries) {
            // The requiring entry's type, whatever the prerequisite's own type is.
            for (int i = 0; i < entry.GetNbPrereq(); ++i) {
                if (IsInstalled(entry.GetPrereq(i), entry.GetType()) != 0) {
                    report.Problem(ZELCHECK_PREREQ, entry.GetType(), entry.GetPrereq(i),
                                   entry.GetName());
                }
            }
        }
        const int spkLevelInst = GetSPKLevel(1);
        for (const ZELINSUnitToc& entry : entries) {
            // Service packs below the installation's level have been superseded.
            if (entry.GetPkg() == ZELINS_SPK && entry.GetSPKLevel() < spkLevelInst) {
                continue;
            }
            for (int i = 0; i < entry.GetNbIfreq(); ++i) {
                const ZELINSIfreq* pair = entry.GetIfreq(i);
                if (IsInstalled(pair->condition, entry.GetType()) == 0 &&
                    IsInstalled(pair->required, entry.GetType()) != 0) {
                    report.Problem(ZELCHECK_COREQ, entry.GetType(), pair->required,
                                   entry.GetName());
                }
            }
        }
    } catch (...) {
    }
}
