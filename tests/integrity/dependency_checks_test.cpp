/*
 * Runs the toc's dependency checks on small installations and compares the exact message text and
 * status they hand back. One fixture mixes met and unmet requirements, so several tests draw
 * different findings from the same units. Message and status are passed in and updated: tests
 * start with an empty message and status 1, so an unchanged pair shows that nothing was reported.
 * Other tests build installations of their own, among them one whose passes are made to fail one
 * by one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integ_support.h"
#include "integrity/dependency_checks.h"
#include "zeltoc/inst_toc.h"

namespace {

using integtest::Installation;
using integtest::StopGuard;
using integtest::Unit;

class DependencyChecks : public ::testing::Test {
  protected:
    void SetUp() override {
        // The texts after a unit's name are its prerequisites and its corequisite pairs. A pair
        // A/B asks for B only where A is installed: F_SLT/ABSENT is a finding, while ABSENT/F_SLT
        // asks for nothing.
        inst.Present({
            Unit("code", "FWK", "F_GRP"),
            Unit("code", "FWK", "F_PDO"),
            Unit("code", "FWK", "F_SLT"),
            Unit("code", "FWK", "F_PRD"),
            Unit("code", "FWK", "F_NONE"),
            Unit("code", "GRP", "G1", "F_GRP"),
            Unit("code", "PDO", "PD", "F_PDO"),
            Unit("code", "SLT", "S", "F_SLT"),
            Unit("code", "PRD", "P", "DOCONLY MISSING F_PRD",
                 "F_SLT/ABSENT F_SLT/F_PDO ABSENT/F_SLT F_NONE.1/F_NONE.1"),
            Unit("code", "FSP", "F_NONE.1", "F_NONE", "", 1),
            Unit("code", "FSP", "F_PDO.1", "F_PDO", "", 1),
            Unit("documentation", "PRD", "DOCONLY"),
            Unit("documentation", "PRD", "D", "NOPE", "DOCONLY/GONE"),
            Unit("code", "SPK", "SP1", "", "F_PDO/F_PDO.1 F_SLT/LOST", 1),
            Unit("code", "SPK", "SP2", "", "F_SLT/LOST2", 2),
        });
        toc = &inst.Load();
    }

    Installation inst;
    ZELINSInstToc* toc = nullptr;
};

TEST_F(DependencyChecks, AloneFrameworks) {
    // F_NONE is reported although F_NONE.1 names it as a prerequisite, so a requirement from an
    // FSP does not count either. Both values of docRecords must give the same text for code
    // frameworks.
    for (const int docRecords : {0, 1}) {
        ZELUnicodeString message;
        int status = 1;
        toc->CheckAllFWKPrerequed(message, docRecords, status);
        // A GRP requirement does not count; PDO, SLT and PRD ones do.
        EXPECT_EQ(message.str(), "F_GRP: alone framework (no PRD or SLT prereqs it)"
                                 "F_NONE: alone framework (no PRD or SLT prereqs it)");
        EXPECT_EQ(status, 0);
    }
}

// Units are visited in installed order: A1 is reported, then DF stops the walk, so A2 and A3 go
// unreported though nothing requires them.
TEST(DependencyChecksAlone, TheFirstDocumentationFrameworkEndsTheCheck) {
    Installation inst;
    inst.Present({Unit("code", "FWK", "A1"), Unit("documentation", "FWK", "DF"),
                  Unit("code", "FWK", "A2"), Unit("kex2", "FWK", "A3")});
    ZELINSInstToc& toc = inst.Load();
    ZELUnicodeString message;
    int status = 1;
    toc.CheckAllFWKPrerequed(message, 0, status);
    EXPECT_EQ(message.str(), "A1: alone framework (no PRD or SLT prereqs it)");
    EXPECT_EQ(status, 0);

    Installation docFirst;
    docFirst.Present(
        {Unit("documentation", "FWK", "DF"), Unit("code", "FWK", "A2"), Unit("code", "FWK", "A4")});
    ZELINSInstToc& toc2 = docFirst.Load();
    ZELUnicodeString none;
    status = 1;
    toc2.CheckAllFWKPrerequed(none, 0, status);
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(status, 1);
}

TEST_F(DependencyChecks, AloneFrameworkServicePacks) {
    ZELUnicodeString message;
    int status = 1;
    toc->CheckAllFSPIfrequed(message, status);
    // Required by a PRD's pair only: alone. F_PDO.1 is required by SP1.
    EXPECT_EQ(message.str(), "F_NONE.1 :alone FSP (no SPK prereqs it)");
    EXPECT_EQ(status, 0);
}

TEST_F(DependencyChecks, PrerequisitesAndCorequisites) {
    const StopGuard guard;
    ZELUnicodeString message;
    int status = 1;
    toc->CheckPrereqIfreq(message, 1, status);
    // Prerequisite findings for all units come before the first corequisite finding. The raw
    // record brings its own line feed; the catalog texts follow each other without one.
    EXPECT_EQ(message.str(),
              // DOCONLY is installed as documentation only: not for the code unit P.
              "DOCONLY is a prerequisite of P, but is not installed"
              "MISSING is a prerequisite of P, but is not installed"
              // A documentation unit with docRecords: a raw record.
              "Prereq|NOPE|D\n"
              "ABSENT is a corequisite of P, but is not installed"
              // Co-requisites always take the catalog form.
              "GONE is a corequisite of D, but is not installed"
              // SP1 is below the installation's level 2: passed over.
              "LOST2 is a corequisite of SP2, but is not installed");
    // A missing corequisite gives status 2 even when prerequisites are missing too; those alone
    // give 0.
    EXPECT_EQ(status, 2);
}

TEST_F(DependencyChecks, PrerequisitesAloneGiveStatusZero) {
    Installation inst2;
    inst2.Present({Unit("code", "PRD", "P", "GONE")});
    ZELINSInstToc& toc2 = inst2.Load();
    ZELUnicodeString message;
    int status = 1;
    toc2.CheckPrereqIfreq(message, 0, status);
    EXPECT_EQ(message.str(), "GONE is a prerequisite of P, but is not installed");
    EXPECT_EQ(status, 0);
}

TEST_F(DependencyChecks, AStopRequestSkipsPrerequisitesAndCorequisites) {
    const StopGuard guard;
    // The request is in place before the check begins, so both outputs keep their starting values
    // despite the unmet requirements in the fixture.
    ZELCheckRequestStop(15);
    ZELUnicodeString message;
    int status = 1;
    toc->CheckPrereqIfreq(message, 0, status);
    EXPECT_EQ(message.str(), "");
    EXPECT_EQ(status, 1);
}

// A pass that runs out of memory never lets the check pass for a whole one: the answer is a
// failure, with a message naming the operation that broke off.
TEST(DependencyChecksFailure, APassThatFailsFailsTheCheck) {
    using zel::integrity::testing::Pass;
    Installation inst;
    // Every requirement is met: P requires F, and SP1 requires F.1 through its pair. The check
    // therefore answers 1 at first, which ties each 0 below to the failed pass.
    inst.Present({Unit("code", "FWK", "F"), Unit("code", "PRD", "P", "F"),
                  Unit("code", "FSP", "F.1", "F", "", 1),
                  Unit("code", "SPK", "SP1", "", "F/F.1", 1)});
    ZELINSInstToc& toc = inst.Load();
    ZELUnicodeString clean;
    ASSERT_EQ(toc.CheckIntegrity(clean, nullptr, 2, 0), 1) << clean.str();
    struct Case {
        Pass pass;
        const char* operation;
    };
    const std::vector<Case> cases = {
        {Pass::AloneFramework, "CheckAllFWKPrerequed"},
        {Pass::AloneServicePack, "CheckAllFSPIfrequed"},
        {Pass::Prerequisite, "CheckPrereqIfreq"},
        {Pass::Corequisite, "CheckPrereqIfreq"},
    };
    for (const Case& c : cases) {
        // One pass fails at a time and is cleared before the next case, so the message must name a
        // single operation. Two cases share a name because CheckPrereqIfreq runs both passes.
        zel::integrity::testing::FailPass(c.pass);
        ZELUnicodeString message;
        EXPECT_EQ(toc.CheckIntegrity(message, nullptr, 2, 0), 0) << c.operation;
        EXPECT_EQ(message.str(), std::string(c.operation) +
                                     ": the check could not be completed (out of memory or "
                                     "internal error)");
        zel::integrity::testing::ClearPassFailures();
    }
}

} // namespace
