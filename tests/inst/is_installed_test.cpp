#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "inst/is_installed.h"
#include "inst_helpers.h"
#include "toc/install_location.h"
#include "zeltoc/inst_toc.h"

namespace {

using insttest::CodeLine;
using insttest::Lines;
using zeltest::ScopedEnv;
using zeltest::ScratchDir;

class IsInstalledExport : public ::testing::Test {
  protected:
    void SetUp() override {
        zel::ResetInstalledInventory();
        std::filesystem::create_directories(dir.File("empty"));
        std::filesystem::create_directories(dir.File("inst/control"));
        WritePresent(
            {CodeLine("FWK", "KLM"), "documentation:PDO:DOC::::1:20120101120000:OSD:GA3:0:Doc:"});
        list = dir.File("empty") + ";" + dir.File("inst");
    }
    void TearDown() override { zel::ResetInstalledInventory(); }
    void WritePresent(const std::vector<std::string>& lines) {
        dir.Write("inst/control/PRESENT", Lines(lines));
    }
    ScratchDir dir;
    ScopedEnv noInstallPath{"ZELInstallPath", std::nullopt};
    std::string list;
};

TEST_F(IsInstalledExport, KeepsTheInventoryUntilAPathListIsGiven) {
    EXPECT_EQ(ZELIsInstalled("KLM", list.c_str()), 1);
    EXPECT_STREQ(zel::CallerName(), "ZELIsInstalled");
    EXPECT_EQ(ZELIsInstalled("DOC", nullptr), 0); // installed, but not as code
    EXPECT_EQ(ZELIsInstalled("NEW", nullptr), 0);

    // The file changes: calls without a path list do not read it again...
    WritePresent({CodeLine("FWK", "KLM"), CodeLine("PRD", "NEW")});
    EXPECT_EQ(ZELIsInstalled("NEW", nullptr), 0);
    // ...a null name answers -1 before anything else, leaving the inventory held...
    EXPECT_EQ(ZELIsInstalled(nullptr, dir.File("empty").c_str()), -1);
    EXPECT_EQ(ZELIsInstalled("KLM", nullptr), 1);
    // ...and a path list reads it again.
    EXPECT_EQ(ZELIsInstalled("NEW", list.c_str()), 1);
}

TEST_F(IsInstalledExport, NoPresentGivesNoAnswer) {
    const std::string empty = dir.File("empty");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZELIsInstalled("KLM", empty.c_str()), -1);
    // Without a path list and with ZELInstallPath unset there is nothing to read either.
    EXPECT_EQ(ZELIsInstalled("KLM", nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " Error ( ZELIsInstalled ) : File " + empty +
                  "/control/PRESENT is not found. Check Setup integrity.\n\n"
                  " Error ( ZELIsInstalled ) : ZELInstallPath is not set. Verify your "
                  "environment.\n\n");
}

TEST_F(IsInstalledExport, FailedLoadIsPrintedAndReadAgainNextTime) {
    WritePresent({CodeLine("FWK", "KLM"), CodeLine("FWK", "KLM")});
    const std::string present = dir.File("inst") + "/control/PRESENT";
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZELIsInstalled("KLM", list.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZELINSInstToc:Duplicate entry in " + present + "\n\n");

    // The next call, even without a path list, reads the mended file.
    WritePresent({CodeLine("FWK", "KLM")});
    ScopedEnv installPath("ZELInstallPath", dir.File("inst"));
    EXPECT_EQ(ZELIsInstalled("KLM", nullptr), 1);
}

} // namespace
