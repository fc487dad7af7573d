// A whole installation built the way an installer leaves it: units with their control
// files, checksums added by ZELAddCheckSum, a service pack that replaced a file of its
// framework, then checked at every level, damaged and checked again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integ_support.h"
#include "zeltoc/check_control.h"
#include "zeltoc/checksum.h"
#include "zeltoc/inst_toc.h"

namespace {

using integtest::Installation;
using integtest::Lines;
using integtest::Recorder;
using integtest::ScopedEnv;
using integtest::Slurp;
using integtest::StopGuard;
using integtest::Unit;

class WholeInstallation : public ::testing::Test {
  protected:
    // <scratch>/root is the suite's root, <scratch>/root/os the installation directory; the
    // own lines .\os\control\UNIT say so.
    void SetUp() override {
        inst.Pcfg();
        inst.File("NLS.txt", "French\n");
        inst.Present({
            Unit("code", "FWK", "KLM"),
            Unit("code", "PRD", "PQR", "KLM"),
            Unit("documentation", "PDO", "DOCP"),
            Unit("code", "FSP", "KLM.1", "KLM", "", 1),
            Unit("code", "SPK", "SP1", "", "KLM/KLM.1", 1),
        });

        // The GA installation.
        inst.File("code/bin/klm.dll", "framework, first version");
        inst.File("code/bin/klm2.dll", "more of the framework");
        inst.File("code/data/klm.QMidx", "an index that changes as it is used");
        inst.File("resources/msgcatalog/French/klm.CATNls", "bonjour");
        inst.File("code/bin/pqr.dll", "the product");
        inst.Control("KLM", {".\\os\\control\\KLM", ".\\os\\code\\bin\\klm.dll",
                             ".\\os\\code\\bin\\klm2.dll", ".\\os\\code\\data\\klm.QMidx",
                             ".\\os\\resources\\msgcatalog\\French\\klm.CATNls",
                             // German is not installed: its catalog may be missing.
                             ".\\os\\resources\\msgcatalog\\German\\klm.CATNls"});
        inst.Control("PQR", {".\\os\\control\\PQR", ".\\os\\code\\bin\\pqr.dll"});
        AddCheckSums("KLM");
        AddCheckSums("PQR");

        // The service pack replaces klm.dll; its control file writes the path with '/'.
        inst.File("code/bin/klm.dll", "framework, service pack one");
        inst.File("code/bin/klm-sp1.dll", "new in the service pack");
        inst.File("sp/readme.txt", "service pack one");
        inst.Control("KLM.1", {".\\os\\control\\KLM.1", "./os/code/bin/klm.dll",
                               ".\\os\\code\\bin\\klm-sp1.dll"});
        inst.Control("SP1", {".\\os\\control\\SP1", ".\\os\\sp\\readme.txt"});
        AddCheckSums("KLM.1");
        AddCheckSums("SP1");
        inst.Load();
    }

    void AddCheckSums(const std::string& unit) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(ZELAddCheckSum(inst.ControlPath(unit).c_str(), inst.ControlPath(unit).c_str()), 1)
            << unit;
        // Only the German catalog, which is not there, gets no checksum.
        const std::string errors = testing::internal::GetCapturedStderr();
        if (unit == "KLM") {
            EXPECT_EQ(errors, inst.dir() + "/control/../.././os/resources/msgcatalog/German/" +
                                  "klm.CATNls : unable to open this file in reading mode, " +
                                  "check permissions mode ; CheckSum not calculated\n\n");
        } else {
            EXPECT_EQ(errors, "") << unit;
        }
    }

    std::string NotFound(const std::string& relative) const {
        return inst.Path(relative) + ": file not found, possible trouble in case of removal";
    }
    std::string Mismatch(const std::string& relative) const {
        return inst.Path(relative) + ": CheckSum mismatch. Bad or modified file";
    }

    ScopedEnv noSkipList{"ZELReffilesPath", std::nullopt};
    StopGuard guard;
    Installation inst{"root/os"};
};

TEST_F(WholeInstallation, TheControlFilesCarryTheirChecksums) {
    // Sums of the bytes of "the product", "framework, service pack one" and "new in the
    // service pack".
    EXPECT_EQ(Slurp(inst.ControlPath("PQR")),
              Lines({".\\os\\control\\PQR", ".\\os\\code\\bin\\pqr.dll 1122"}));
    EXPECT_EQ(Slurp(inst.ControlPath("KLM.1")),
              Lines({".\\os\\control\\KLM.1", "./os/code/bin/klm.dll 2604",
                     ".\\os\\code\\bin\\klm-sp1.dll 2162"}));
}

TEST_F(WholeInstallation, AnIntactInstallationPassesAtEveryLevel) {
    for (const int level : {0, 1, 2}) {
        const auto result = inst.Check(level);
        EXPECT_EQ(result.message, "") << "level " << level;
        EXPECT_EQ(result.status, 1) << "level " << level;
    }
}

TEST_F(WholeInstallation, ADamagedInstallation) {
    // A file changed, a file removed, a control file lost.
    inst.File("code/bin/pqr.dll", "the product, patched by hand");
    inst.Remove("code/bin/klm2.dll");
    inst.Remove("control/SP1");
    // The service pack's klm.dll is there: the framework's older checksum no longer counts.
    struct Case {
        int level;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {0, {NotFound("control/SP1")}},
        {1, {NotFound("code/bin/klm2.dll"), NotFound("control/SP1")}},
        {2, {NotFound("code/bin/klm2.dll"), Mismatch("code/bin/pqr.dll"), NotFound("control/SP1")}},
    };
    for (const Case& c : cases) {
        std::string want;
        for (const std::string& m : c.messages) {
            want += m;
        }
        const auto result = inst.Check(c.level);
        EXPECT_EQ(result.message, want) << "level " << c.level;
        EXPECT_EQ(result.status, 0) << "level " << c.level;
    }
}

TEST_F(WholeInstallation, TheObserverCountsWhatTheCheckSaw) {
    inst.Remove("code/bin/klm-sp1.dll");
    inst.File("code/bin/klm.dll", "framework, first version");
    Recorder recorder;
    const auto result = inst.Check(2);
    // klm.dll went back to the GA version: the service pack's checksum no longer matches.
    EXPECT_EQ(result.message, Mismatch("code/bin/klm.dll") + NotFound("code/bin/klm-sp1.dll"));
    EXPECT_EQ(recorder.entries,
              (std::vector<std::string>{"1/5 KLM", "2/5 PQR", "3/5 DOCP", "4/5 KLM.1", "5/5 SP1"}));
    EXPECT_EQ(recorder.kinds,
              (std::vector<ZELCheckFindingKind>{ZELCHECK_CHECKSUM_MISMATCH, ZELCHECK_FILE_MISSING,
                                                ZELCHECK_ALLOWED_LANGUAGE}));
}

} // namespace
