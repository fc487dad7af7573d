// Loading and releasing the documentation installer's state, its failure messages and the
// integrity check of its second inventory.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_test_support.h"
#include "zeltoc/inst_toc.h"

namespace {

using doctest::All;
using doctest::Count;
using doctest::Fixture;
using doctest::ScopedEnv;
using doctest::ScratchDir;
using doctest::Texts;
using Strings = std::vector<std::string>;

// Exercises how the interface's shared state is loaded, replaced and released. Loaders fill the
// medium, the documentation and code inventories and the lists read from them, while the Generate
// functions derive offered items from what is loaded at that moment. Counts and lists are separate
// state: a count can outlive its list, and a position is then refused although the count covers
// it. The tests also cover the failure message of the loaders and the integrity check, which works
// on an inventory of its own loaded by newInstDocToc with a mode other than 1.
class DocState : public doctest::DocApiTest {};

TEST_F(DocState, AMissingFileFailsEveryLoaderWithTheContainerMessage) {
    struct Loader {
        const char* name;
        // A std::function, so that the lambdas fixing a mode of newInstDocToc fit beside the plain
        // loaders.
        std::function<int(const char*)> load;
    };
    const Loader loaders[] = {
        {"SetDocTocFile", SetDocTocFile},
        {"SetDocTocFileFWK", SetDocTocFileFWK},
        {"SetDocPresentFile", SetDocPresentFile},
        {"SetCodePresentFile", SetCodePresentFile},
        {"newInstDocToc 1", [](const char* p) { return newInstDocToc(p, 1); }},
        {"newInstDocToc 0", [](const char* p) { return newInstDocToc(p, 0); }},
    };
    ScratchDir dir;
    const std::string missing = dir.File("nowhere/DOCTOC");
    // The two blanks and the line feed belong to the message; both outputs below add one more line
    // feed.
    const std::string message = "ZELINSToc::file " + missing + "  not found\n";
    for (const Loader& loader : loaders) {
        SCOPED_TRACE(loader.name);
        {
            // A test driver reads the message box on standard output; no window opens.
            ScopedEnv driver("PXB_RQT_IN", "1");
            // Both streams are captured, because the message must appear on exactly one of them.
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            EXPECT_EQ(loader.load(missing.c_str()), 1);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "MessageBox: " + message + "\n");
        }
        // Outside the block PXB_RQT_IN is unset again, as the fixture left it. The same text now
        // goes to standard error, without the message box prefix, and standard output stays empty.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(loader.load(missing.c_str()), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message + "\n");
    }
    // The objects that failed stay until their Delete_ functions; no list was made.
    EXPECT_EQ(Count(GetNbOfMediaPDO), 0);
    EXPECT_EQ(Count(GetNbOfInstalledPDO), 0);
    Delete_MediaDocToc();
    Delete_InstallDocToc();
    Delete_InstallDocTocNew();
    Delete_InstallCodeToc();
}

TEST_F(DocState, TheMediumListsItsPDOAndOnRequestItsFrameworks) {
    ASSERT_EQ(SetDocTocFile(Fixture("medium/DOCTOC").c_str()), 0);
    EXPECT_EQ(All(GetNbOfMediaPDO, GetiemeMediaPDOLabel),
              (Strings{"ABC documentation", "QRS documentation", "XYZ documentation"}));
    // SetDocTocFile fills the products alone; the frameworks of the same medium need
    // SetDocTocFileFWK.
    EXPECT_EQ(Count(GetNbOfMediaFWK), 0);

    ASSERT_EQ(SetDocTocFileFWK(Fixture("medium/DOCTOC").c_str()), 0);
    // Still 3, not 6: a second load replaces the list instead of adding to it.
    EXPECT_EQ(Count(GetNbOfMediaPDO), 3);
    EXPECT_EQ(Count(GetNbOfMediaFWK), 2);
}

TEST_F(DocState, TheDocumentationInventoryListsVisiblePDOAndEveryFramework) {
    // PCFG.list beside PRESENT makes ABCDoc.prd alone visible.
    ASSERT_EQ(SetDocPresentFile(Fixture("visible/control/PRESENT").c_str()), 0);
    EXPECT_EQ(All(GetNbOfInstalledPDO, GetiemeInstalledPDOLabel), Strings{"ABC documentation"});
    // PCFG.list narrows the products but not the frameworks: names and labels both keep their two
    // entries.
    EXPECT_EQ(All(GetNbFWKinPRESENT, GetiemeFWKinPRESENT), (Strings{"FWA", "FWB"}));
    EXPECT_EQ(All(GetNbOfInstalledFWK, GetiemeInstalledFWKLabel),
              (Strings{"Framework A", "Framework B"}));
}

TEST_F(DocState, TheCodeInventoryListsItsProducts) {
    // The helper also asks for positions 0 and 3, which must be refused.
    ASSERT_EQ(SetCodePresentFile(Fixture("code/control/PRESENT").c_str()), 0);
    EXPECT_EQ(All(GetNbOfInstalledPRD, GetiemeInstalledPRDLabel),
              (Strings{"ABC product", "XYZ product"}));
}

TEST_F(DocState, ReloadingReleasesTheListsThatPointedIntoTheReplacedMedium) {
    ScratchDir dir;
    const std::string other = dir.Write(
        "DOCTOC", "A:3:100:documentation:PDO:NEWDoc.prd::::100:20120101120000:OSA:GA3:0:New:\n");
    ASSERT_EQ(SetDocTocFileFWK(Fixture("medium/DOCTOC").c_str()), 0);
    int offered = 0;
    int recommended = 0;
    ASSERT_EQ(GenerateMediaPDOList(&offered, &recommended), 0);
    ASSERT_EQ(GenerateMediaFWKList(&offered, &recommended), 0);
    // The second Generate call overwrote the product count, so this 2 stands for the frameworks,
    // both offered because no inventory is loaded.
    ASSERT_EQ(offered, 2);

    // No Delete_ call in between: the loader releases what it replaces.
    ASSERT_EQ(SetDocTocFile(other.c_str()), 0);
    EXPECT_EQ(All(GetNbOfMediaPDO, GetiemeMediaPDOLabel), Strings{"New"});
    // The framework list and the offered positions went with the old medium; their counts
    // keep their values, but nothing is read through them.
    EXPECT_EQ(Count(GetNbOfMediaFWK), 2);
    // Stays "#" through the refused calls, which shows that nothing was copied from a released
    // list.
    char buffer[64] = "#";
    EXPECT_EQ(GetiemeAffFWKLabel(1, buffer), -1);
    EXPECT_EQ(GetiemeAffPDOLabel(1, buffer), -1);
    EXPECT_STREQ(buffer, "#");

    // A failed reload: the counts stay, the lists of the replaced medium are gone.
    EXPECT_EQ(SetDocTocFileFWK(dir.File("missing").c_str()), 1);
    // The 1 comes from the medium holding "New", yet position 1 is refused on the next line. A
    // count alone therefore does not say that a list can be read.
    EXPECT_EQ(Count(GetNbOfMediaPDO), 1);
    EXPECT_EQ(GetiemeMediaPDOLabel(1, buffer), -1);
    Delete_MediaDocToc();
    // After a failed load and a release, an ordinary load must bring the state back in full.
    ASSERT_EQ(SetDocTocFileFWK(Fixture("medium/DOCTOC").c_str()), 0);
    EXPECT_EQ(Count(GetNbOfMediaPDO), 3);
}

TEST_F(DocState, NewInstDocTocModeOneReplacesTheInventoryButNotTheInstalledList) {
    ScratchDir dir;
    // An inventory in which ABCDoc.prd is not installed.
    const std::string bare = dir.Write(
        "control/PRESENT", "documentation:FWK:FWA::::1024:20110101120000:OSA:GA3:0:Framework A:\n");
    ASSERT_EQ(SetDocTocFile(Fixture("medium/DOCTOC").c_str()), 0);
    ASSERT_EQ(SetDocPresentFile(Fixture("doc/control/PRESENT").c_str()), 0);
    int offered = 0;
    int recommended = 0;
    // The starting point: ABC is installed, so it is missing from the offered list.
    GenerateMediaPDOList(&offered, &recommended);
    EXPECT_EQ(All(GetNbOfAffPDO, GetiemeAffPDOLabel),
              (Strings{"QRS documentation", "XYZ documentation"}));

    ASSERT_EQ(newInstDocToc(bare.c_str(), 1), 0);
    // Run twice on purpose: the second call has to replace the inventory the first one put in
    // place.
    ASSERT_EQ(newInstDocToc(bare.c_str(), 1), 0);
    // The installed lists keep what the first inventory gave them, labels included.
    EXPECT_EQ(All(GetNbOfInstalledPDO, GetiemeInstalledPDOLabel), Strings{"ABC documentation"});
    EXPECT_EQ(All(GetNbFWKinPRESENT, GetiemeInstalledFWKLabel), Strings{"Framework A"});
    // The installed list still names ABC, but the offered list is computed from the replaced
    // inventory, which lacks it. So ABC is offered again.
    GenerateMediaPDOList(&offered, &recommended);
    EXPECT_EQ(All(GetNbOfAffPDO, GetiemeAffPDOLabel),
              (Strings{"ABC documentation", "QRS documentation", "XYZ documentation"}));
    // Mode 1 loads no inventory for the integrity check.
    char message[1024] = "#";
    // The answer 2 stands for no inventory to check, whatever directory is given.
    EXPECT_EQ(CheckIntegMsg(dir.path().c_str(), message), 2);

    // Any other mode loads the checked inventory and leaves the offered list alone.
    ASSERT_EQ(newInstDocToc(Fixture("doc/control/PRESENT").c_str(), 0), 0);
    GenerateMediaPDOList(&offered, &recommended);
    // The inventory just loaded does list ABC; had it replaced the one used for offering, this
    // would be 2.
    EXPECT_EQ(offered, 3);
    // Now there is an inventory to check, so any answer but 2 will do here.
    EXPECT_NE(CheckIntegMsg(dir.path().c_str(), message), 2);
}

TEST_F(DocState, CheckIntegMsgWithoutInventoryAnswersTwoAndAnEmptyText) {
    char message[16];
    // Filled with marks, so that the empty text must come from a terminator written by the call.
    std::memset(message, '#', sizeof message);
    EXPECT_EQ(CheckIntegMsg("/nowhere", message), 2);
    EXPECT_STREQ(message, "");
}

// The check's own result on the same inventory, for comparison.
int CheckedDirectly(const std::string& present, const std::string& dir, std::string& text) {
    // A local object keeps the comparison apart from the interface's shared state.
    ZELINSInstToc inventory;
    ZELUnicodeString message;
    // InitInst answers 1 on success, unlike the loaders of the interface, which answer 0.
    EXPECT_EQ(inventory.InitInst(present.c_str(), message), 1) << message.ConvertToChar();
    ZELUnicodeString report;
    // These arguments must ask for the same report as CheckIntegMsg, or the texts compared in the
    // next test would differ.
    const int status = inventory.CheckIntegrity(report, dir.c_str(), 0, 1);
    text = report.ConvertToChar();
    return status;
}

TEST_F(DocState, CheckIntegMsgHandsOverTheCheckCutTo1023Characters) {
    struct Case {
        const char* name;
        // Sets the length of the report: one framework without control files stays under the cut,
        // sixty go past it.
        int frameworks;
    };
    for (const Case& c : {Case{"short", 1}, Case{"long", 60}}) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        std::string lines;
        // The number in the name keeps the entries distinct; an inventory listing one twice would
        // not load.
        for (int i = 0; i < c.frameworks; ++i) {
            lines += "documentation:FWK:FRAMEWORK_WITHOUT_CONTROL_FILE_" + std::to_string(i) +
                     "::::1:20110101120000:OSA:GA3:0:F:\n";
        }
        const std::string present = dir.Write("control/PRESENT", lines);
        std::string expected;
        const int status = CheckedDirectly(present, dir.path(), expected);
        // Documentation problems come as raw records: the check ran with docRecords 1.
        ASSERT_EQ(expected.rfind("FilenotFound|", 0), 0u) << expected;

        // Removes the inventory checked in the previous case before the interface loads this one.
        zel::docapi::ResetState();
        ASSERT_EQ(newInstDocToc(present.c_str(), 0), 0);
        // Larger than the 1024 bytes the call may fill, which leaves marked bytes behind them to
        // detect an overrun.
        char buffer[1100];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(CheckIntegMsg(dir.path().c_str(), buffer), status);
        if (c.frameworks == 1) {
            // Confirms that this case really is below the limit, so the whole text must arrive.
            EXPECT_LT(expected.size(), 1023u);
            EXPECT_EQ(std::string(buffer), expected);
        } else {
            ASSERT_GT(expected.size(), 1023u);
            EXPECT_EQ(std::string(buffer), expected.substr(0, 1023));
            // The 1023 characters take indexes 0 to 1022 and the terminator 1023, so 1024 is the
            // first byte that must keep its mark.
            EXPECT_EQ(buffer[1024], '#') << "written past the terminator";
        }
    }
}

TEST_F(DocState, DeleteFunctionsMayRunBeforeAnythingAndTwice) {
    // The medium and inventory objects stand before the lists read from them, so the loops also
    // release in the less obvious order: owner first, dependent list afterwards.
    const std::vector<void (*)()> deletes = {
        Delete_MediaDocToc,         Delete_MediaPDO,     Delete_MediaFWK,     Delete_InstallDocToc,
        Delete_InstallDocTocNew,    Delete_InstalledPDO, Delete_FWKinPRESENT, Delete_InstallCodeToc,
        Delete_InstalledPRD,        Delete_TabAffPDO,    Delete_TabAffRecPDO, Delete_TabSelectedPDO,
        Delete_TabSelectedPDOLabel, Delete_TabAffFWK,    Delete_TabAffRecFWK, Delete_TabSelectedFWK,
        Delete_TabSelectedFWKLabel};
    for (auto* release : deletes) {
        release();
        release();
    }
    ASSERT_EQ(SetDocTocFileFWK(Fixture("medium/DOCTOC").c_str()), 0);
    ASSERT_EQ(SetDocPresentFile(Fixture("doc/control/PRESENT").c_str()), 0);
    ASSERT_EQ(SetCodePresentFile(Fixture("code/control/PRESENT").c_str()), 0);
    int offered = 0;
    int recommended = 0;
    GenerateMediaPDOList(&offered, &recommended);
    GenerateMediaFWKList(&offered, &recommended);
    SelectAllAffPDO();
    // Same calls as before, this time with every kind of object loaded, listed or selected where
    // the steps above provide it.
    for (auto* release : deletes) {
        release();
        release();
    }
    // The counts keep their values; the released lists are not read.
    EXPECT_EQ(Count(GetNbOfMediaPDO), 3);
    // Three products on the medium less the installed ABC leave two offered, and both were
    // selected.
    EXPECT_EQ(Count(GetNbOfAffPDO), 2);
    EXPECT_EQ(Count(GetNbSelectedPDO), 2);
    // With a count of 0 the helper reads no text and asks for positions 1 and 0. Both must be
    // refused without touching the buffer, although the counts above are not zero.
    Texts(GetiemeMediaPDOLabel, 0);
    Texts(GetiemeAffPDOLabel, 0);
    Texts(GetiemeSelectedPDOLabel, 0);
    Texts(GetiemeInstalledPDOLabel, 0);
    Texts(GetiemeFWKinPRESENT, 0);
    Texts(GetiemeInstalledPRDLabel, 0);
}

} // namespace
