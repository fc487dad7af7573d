#include "integrity/dependency_checks.h"

#include <atomic>
#include <new>
#include <string>
#include <unordered_set>

#include "integrity/findings.h"
#include "zeltoc/inst_toc.h"

using zel::integrity::Reporter;
using zel::integrity::testing::Pass;

namespace {

std::atomic<unsigned> sFailingPasses{0};

unsigned Bit(Pass pass) {
    return 1u << static_cast<unsigned>(pass);
}

// The injection point of the tests: a pass told to fail runs out of memory here.
void Step(Pass pass) {
    if ((sFailingPasses.fetch_and(~Bit(pass)) & Bit(pass)) != 0) {
        throw std::bad_alloc();
    }
}

// A pass that could not look at every entry cannot vouch for the relations: the check fails
// (a co-requisite problem found before stays told) and says which operation broke off.
void TellFailure(Reporter& report, int& status, const char* operation) noexcept {
    const int before = status;
    try {
        report.Problem(ZELCHECK_CHECK_FAILED, ZELINS_code, operation);
    } catch (...) {
        // No memory for the message either: the status still tells.
    }
    status = before == 2 ? 2 : 0;
}

} // namespace

namespace zel::integrity::testing {

void FailPass(Pass pass) {
    sFailingPasses.fetch_or(Bit(pass));
}

void ClearPassFailures() {
    sFailingPasses.store(0);
}

} // namespace zel::integrity::testing

namespace zel::integrity {

void CheckAloneFrameworks(const ZELINSInstToc& toc, Reporter& report, int& status) {
    try {
        // The names that some product, solution or documentation product requires.
        std::unordered_set<std::string> required;
        for (const ZELINSUnitToc& entry : EntriesOf(toc)) {
            Step(Pass::AloneFramework);
            const ZELINSPkg pkg = entry.GetPkg();
            if (pkg == ZELINS_PRD || pkg == ZELINS_SLT || pkg == ZELINS_PDO) {
                for (int i = 0; i < entry.GetNbPrereq(); ++i) {
                    required.insert(entry.GetPrereq(i));
                }
            }
        }
        for (const ZELINSUnitToc& entry : EntriesOf(toc)) {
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
        TellFailure(report, status, "CheckAllFWKPrerequed");
    }
}

void CheckAloneServicePacks(const ZELINSInstToc& toc, Reporter& report, int& status) {
    try {
        std::unordered_set<std::string> required;
        for (const ZELINSUnitToc& entry : EntriesOf(toc)) {
            Step(Pass::AloneServicePack);
            if (entry.GetPkg() == ZELINS_SPK) {
                for (int i = 0; i < entry.GetNbIfreq(); ++i) {
                    required.insert(entry.GetIfreq(i)->required);
                }
            }
        }
        for (const ZELINSUnitToc& entry : EntriesOf(toc)) {
            if (entry.GetPkg() == ZELINS_FSP && required.count(entry.GetName()) == 0) {
                report.Problem(ZELCHECK_ALONE_FSP, entry.GetType(), entry.GetName());
            }
        }
    } catch (...) {
        TellFailure(report, status, "CheckAllFSPIfrequed");
    }
}

void CheckRelations(const ZELINSInstToc& toc, Reporter& report, int& status) {
    try {
        int signalNumber = 0;
        if (StopRequested(signalNumber)) {
            return;
        }
        for (const ZELINSUnitToc& entry : EntriesOf(toc)) {
            Step(Pass::Prerequisite);
            // The requiring entry's type, whatever the prerequisite's own type is.
            for (int i = 0; i < entry.GetNbPrereq(); ++i) {
                if (toc.IsInstalled(entry.GetPrereq(i), entry.GetType()) != 0) {
                    report.Problem(ZELCHECK_PREREQ, entry.GetType(), entry.GetPrereq(i),
                                   entry.GetName());
                }
            }
        }
        const int spkLevelInst = toc.GetSPKLevel(1);
        for (const ZELINSUnitToc& entry : EntriesOf(toc)) {
            Step(Pass::Corequisite);
            // Service packs below the installation's level have been superseded.
            if (entry.GetPkg() == ZELINS_SPK && entry.GetSPKLevel() < spkLevelInst) {
                continue;
            }
            for (int i = 0; i < entry.GetNbIfreq(); ++i) {
                const ZELINSIfreq* pair = entry.GetIfreq(i);
                if (toc.IsInstalled(pair->condition, entry.GetType()) == 0 &&
                    toc.IsInstalled(pair->required, entry.GetType()) != 0) {
                    report.Problem(ZELCHECK_COREQ, entry.GetType(), pair->required,
                                   entry.GetName());
                }
            }
        }
    } catch (...) {
        TellFailure(report, status, "CheckPrereqIfreq");
    }
}

} // namespace zel::integrity

void ZELINSInstToc::CheckAllFWKPrerequed(ZELUnicodeString& message, int docRecords, int& status) {
    Reporter report(*this, &ZELINSInstToc::throwError, message, docRecords, status);
    zel::integrity::CheckAloneFrameworks(*this, report, status);
}

void ZELINSInstToc::CheckAllFSPIfrequed(ZELUnicodeString& message, int& status) {
    // The catalog form always: docRecords plays no part.
    Reporter report(*this, &ZELINSInstToc::throwError, message, 0, status);
    zel::integrity::CheckAloneServicePacks(*this, report, status);
}

void ZELINSInstToc::CheckPrereqIfreq(ZELUnicodeString& message, int docRecords, int& status) {
    Reporter report(*this, &ZELINSInstToc::throwError, message, docRecords, status);
    zel::integrity::CheckRelations(*this, report, status);
}
