// A whole documentation installation driven through the interface in the installer's
// order: load, list, select, size, record, release.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_test_support.h"

namespace {

using doctest::All;
using doctest::Count;
using doctest::Fixture;
using doctest::ScratchDir;
using doctest::Slurp;
using Strings = std::vector<std::string>;

// Walks through one complete installation, each step using the state the one before it left. The
// medium and inventories give the offered lists, the recommended selection gives a plan, and the
// planned units are recorded in a scratch PRESENT. That file is then loaded again to show that the
// offer has shrunk, and at the end the lists are released before the objects they were read from.
class Lifecycle : public doctest::DocApiTest {};

TEST_F(Lifecycle, ADocumentationInstallationFromLoadingToRelease) {
    ScratchDir dir;
    const std::string medium = Fixture("medium/DOCTOC");
    // A copy, because recording changes PRESENT and the fixture is shared with other tests.
    const std::string present = dir.Copy(Fixture("doc/control/PRESENT"), "doc/control/PRESENT");
    const std::string original = Slurp(present);

    // 1 to 3: the medium with its frameworks, the documentation and the code installed.
    ASSERT_EQ(SetDocTocFileFWK(medium.c_str()), 0);
    ASSERT_EQ(SetDocPresentFile(present.c_str()), 0);
    ASSERT_EQ(SetCodePresentFile(Fixture("code/control/PRESENT").c_str()), 0);
    EXPECT_EQ(Count(GetNbOfMediaPDO), 3);
    EXPECT_EQ(Count(GetNbOfMediaFWK), 2);
    EXPECT_EQ(All(GetNbOfInstalledPDO, GetiemeInstalledPDOLabel), Strings{"ABC documentation"});
    EXPECT_EQ(All(GetNbFWKinPRESENT, GetiemeFWKinPRESENT), Strings{"FWA"});
    EXPECT_EQ(Count(GetNbOfInstalledPRD), 2);

    // 4: what to offer and recommend, the selection and its space.
    int offered = 0;
    int recommended = 0;
    ASSERT_EQ(GenerateMediaPDOList(&offered, &recommended), 0);
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(All(GetNbOfAffPDO, GetiemeAffPDOLabel),
              (Strings{"QRS documentation", "XYZ documentation"}));
    EXPECT_EQ(All(GetNbOfAffRecPDO, GetiemeAffRecPDOLabel), Strings{"XYZ documentation"});
    ASSERT_EQ(GenerateMediaFWKList(&offered, &recommended), 0);
    // The Generate call above reused both variables, so they now hold framework counts and bound
    // these label reads.
    EXPECT_EQ(doctest::Texts(GetiemeAffFWKLabel, offered), Strings{"Framework B"});
    EXPECT_EQ(doctest::Texts(GetiemeAffRecFWKLabel, recommended), Strings{"Framework B"});

    int kilobytes = -1;
    ASSERT_EQ(GetRecommendedPDORequiredSpace("", &kilobytes), 0);
    // XYZ with its missing prerequisite FWB: 8192 + 2048 = 10240 bytes, or 10 kilobytes. The
    // selection of the recommended items must give the same.
    EXPECT_EQ(kilobytes, 10);
    ASSERT_EQ(SelectAllAffRecPDO(), 0);
    ASSERT_EQ(GetSelectedPDORequiredSpace("", &kilobytes), 0);
    EXPECT_EQ(kilobytes, 10);

    Strings toInstall;
    std::string marks;
    // Asking for the count in every round is harmless, since reading a unit does not change the
    // list.
    for (int i = 1; i <= Count(GetNbCAFToInstall); ++i) {
        char name[48];
        char mark = 0;
        ASSERT_EQ(GetiemeCAFToInstallLabel(i, name, &mark), 0);
        toInstall.emplace_back(name);
        marks.push_back(mark);
    }
    EXPECT_EQ(toInstall, (Strings{"FWB", "XYZ_Doc.prd"}));
    // One mark per unit in the same order: FWB lies on medium A, XYZ on B.
    EXPECT_EQ(marks, "AB");
    Strings logged;
    // Each name can be read once, so the loop goes through the positions a single time and in
    // order.
    for (int i = 1, n = Count(GetNbFwkToLog); i <= n; ++i) {
        char name[48];
        ASSERT_EQ(GetiemeFwkToLogLabel(i, name), 0);
        logged.emplace_back(name);
    }
    EXPECT_EQ(logged, (Strings{"FWA", "FWB", "XYZ_Doc.prd"}));

    // 5: each installed unit recorded; the product already listed has nothing to add.
    for (const std::string& name : toInstall) {
        // The plan puts FWB ahead of XYZ, so the framework is in PRESENT before the product that
        // needs it.
        EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), name.c_str(), present.c_str()), 0) << name;
    }
    EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "ABCDoc.prd", present.c_str()), 0);
    // Compared with the original text, this shows that lines were added at the end and the
    // existing ones kept byte for byte.
    EXPECT_EQ(Slurp(present),
              original +
                  "documentation:FWK:FWB::::2048:20120101120000:OSA:GA3:0:Framework B:\n"
                  "documentation:PDO:XYZ_Doc.prd::FWA FWB ::8192:20120101120000:OSA:GA3:0:XYZ "
                  "documentation:\n");

    // The recorded inventory loads and is checked: the frameworks have no control files.
    ASSERT_EQ(newInstDocToc(present.c_str(), 0), 0);
    // Room for the 1023 characters the check hands over at most, plus the terminator.
    char report[1024];
    EXPECT_EQ(CheckIntegMsg(dir.File("doc").c_str(), report), 0);
    EXPECT_EQ(std::string(report).rfind("FilenotFound|", 0), 0u) << report;
    // Recording changes the file and not the loaded state, so PRESENT has to be loaded again
    // before XYZ counts as installed.
    ASSERT_EQ(SetDocPresentFile(present.c_str()), 0);
    EXPECT_EQ(Count(GetNbOfInstalledPDO), 2);
    ASSERT_EQ(GenerateMediaPDOList(&offered, &recommended), 0);
    // FWB and XYZ are installed now, which leaves QRS as the one product still to offer.
    EXPECT_EQ(All(GetNbOfAffPDO, GetiemeAffPDOLabel), Strings{"QRS documentation"});

    // 6: every object released, once each.
    UnselectAllPDO();
    UnselectAllFWK();
    Delete_TabSelectedPDOLabel();
    Delete_TabSelectedFWKLabel();
    Delete_TabSelectedPDO();
    Delete_TabSelectedFWK();
    Delete_TabAffPDO();
    Delete_TabAffRecPDO();
    Delete_TabAffFWK();
    Delete_TabAffRecFWK();
    // The lists go before the medium and inventory objects released further down, so nothing is
    // left pointing into a released object.
    Delete_MediaPDO();
    Delete_MediaFWK();
    Delete_InstalledPDO();
    Delete_FWKinPRESENT();
    Delete_InstalledPRD();
    Delete_MediaDocToc();
    Delete_InstallDocToc();
    Delete_InstallDocTocNew();
    Delete_InstallCodeToc();
    // Nothing is held any more: every label position is out of range.
    char buffer[64] = "#";
    EXPECT_EQ(GetiemeMediaPDOLabel(1, buffer), -1);
    EXPECT_EQ(GetiemeAffPDOLabel(1, buffer), -1);
    EXPECT_EQ(GetiemeInstalledPDOLabel(1, buffer), -1);
    EXPECT_STREQ(buffer, "#");
}

} // namespace
