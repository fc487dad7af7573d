// Space of the offered, recommended and selected documentation, and the outputs of the
// selected-space computation.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_test_support.h"
#include "zeltoc/toc.h"

namespace {

using doctest::Count;
using doctest::Fixture;
using doctest::ScratchDir;
using Strings = std::vector<std::string>;

// Checks how the documentation interface turns items into kilobytes, and which units and
// frameworks a computed selection leaves behind for the installer to read. A test loads a medium,
// and where it matters the inventories, generates the offered and recommended lists, then asks a
// space function. The selected-space functions also fill two shared outputs, the units to install
// and the names to log, which later calls read by position from 1. These outputs outlive a call,
// so the tests also pin when they are replaced, kept or emptied.
std::string InfoMessage() {
    return ZELINSToc::sGetInfoMsg().ConvertToChar();
}

using SpaceFn = int (*)(const char*, int*);

// Starts from -1 so that a function that answers 0 without writing its output is noticed. The
// return code stays 0 even where the plan fails, so the kilobytes are what tells the cases apart.
int Space(SpaceFn fn) {
    int kilobytes = -1;
    EXPECT_EQ(fn("ignored", &kilobytes), 0);
    return kilobytes;
}

// The label is looked up among the offered items; one that matches none still answers 0, with 0
// kilobytes.
int PDOSpace(const char* label) {
    int kilobytes = -1;
    EXPECT_EQ(GetPDORequiredSpace(label, "ignored", &kilobytes), 0);
    return kilobytes;
}

// The defaulted comparison lets a whole list of units be checked in one EXPECT_EQ, order included.
struct Planned {
    std::string name;
    char mark;
    bool operator==(const Planned&) const = default;
};

// Reads the units by position from 1 to the count, then probes both ends of the range: n + 1 and 0
// must answer -1 and leave the mark alone. Reading takes nothing out of the list, so a test may
// call this repeatedly.
std::vector<Planned> UnitsToInstall() {
    std::vector<Planned> units;
    const int n = Count(GetNbCAFToInstall);
    for (int i = 1; i <= n; ++i) {
        char name[48];
        // A mark the function failed to write would show up as '?' in the comparison.
        char mark = '?';
        EXPECT_EQ(GetiemeCAFToInstallLabel(i, name, &mark), 0);
        units.push_back({name, mark});
    }
    char name[48] = "#";
    char mark = '#';
    EXPECT_EQ(GetiemeCAFToInstallLabel(n + 1, name, &mark), -1);
    EXPECT_EQ(GetiemeCAFToInstallLabel(0, name, &mark), -1);
    EXPECT_EQ(mark, '#');
    return units;
}

// The standard installation: medium, documentation and code inventories, both lists.
class DocSpace : public doctest::DocApiTest {
  protected:
    // The lists come last because they are computed from the medium and the inventories loaded
    // before them. A failing ASSERT_EQ leaves this function but not the test that called it.
    void Load() {
        ASSERT_EQ(SetDocTocFileFWK(Fixture("medium/DOCTOC").c_str()), 0);
        ASSERT_EQ(SetDocPresentFile(Fixture("doc/control/PRESENT").c_str()), 0);
        ASSERT_EQ(SetCodePresentFile(Fixture("code/control/PRESENT").c_str()), 0);
        int offered = 0;
        int recommended = 0;
        ASSERT_EQ(GenerateMediaPDOList(&offered, &recommended), 0);
        ASSERT_EQ(GenerateMediaFWKList(&offered, &recommended), 0);
    }
};

TEST_F(DocSpace, OfferedAndRecommendedItemsAreSizedWithTheirPrerequisites) {
    Load();
    // Offered PDO: QRS (1024 bytes) and XYZ (8192) with its prerequisite FWB (2048); FWA
    // is installed.
    EXPECT_EQ(Space(GetAllPDORequiredSpace), 11);
    // XYZ alone is recommended: 8192 bytes plus 2048 for its missing FWB make 10240, so 10.
    EXPECT_EQ(Space(GetRecommendedPDORequiredSpace), 10);
    // FWB is the one framework not yet installed, and it is recommended as well: 2048 bytes, so
    // both answers are 2.
    EXPECT_EQ(Space(GetAllFWKRequiredSpace), 2);
    EXPECT_EQ(Space(GetRecommendedFWKRequiredSpace), 2);
    EXPECT_EQ(PDOSpace("QRS documentation"), 1);
    // None of them touches the outputs of the selection.
    EXPECT_EQ(Count(GetNbCAFToInstall), 0);
    EXPECT_EQ(Count(GetNbFwkToLog), 0);
}

TEST_F(DocSpace, NothingToSizeAnswersZeroWithoutAskingThePlanner) {
    // With no inventory loaded, nothing is recommended, which is what the two recommended sizes
    // below need.
    ASSERT_EQ(SetDocTocFileFWK(Fixture("medium/DOCTOC").c_str()), 0);
    int offered = 0;
    int recommended = 0;
    GenerateMediaPDOList(&offered, &recommended);
    GenerateMediaFWKList(&offered, &recommended);
    ASSERT_EQ(recommended, 0);
    // Drops whatever loading and listing may have written, so that the final check sees the space
    // calls alone.
    ZELINSToc::sResetInfoMsg();
    EXPECT_EQ(Space(GetRecommendedPDORequiredSpace), 0);
    EXPECT_EQ(Space(GetRecommendedFWKRequiredSpace), 0);
    EXPECT_EQ(PDOSpace("no such label"), 0);
    EXPECT_EQ(Space(GetSelectedPDORequiredSpace), 0);
    // A selection whose labels match nothing offered has to end like an empty one, without a plan.
    SelectPDOByLabel("no such label");
    EXPECT_EQ(Space(GetSelectedPDORequiredSpace), 0);
    // The planner writes "Nothing to install" for an empty request: it was never asked.
    EXPECT_EQ(InfoMessage(), "");
}

// Bytes are divided by 1024 and rounded down: 2047 gives 1, 2048 gives 2. The fourth case, 2^31
// bytes, no longer fits an int before the division, yet must give 2097152. The last, 2^42 bytes,
// would be 2^32 kilobytes and is held at INT_MAX.
TEST_F(DocSpace, KilobytesAreTruncatedAndBoundedByIntMax) {
    struct Case {
        uint64_t bytes;
        int kilobytes;
    };
    const Case cases[] = {
        {1023, 0},
        {2047, 1},
        {2048, 2},
        {UINT64_C(2147483648), 2097152},
        {UINT64_C(4398046511104), INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The fixture resets once per test, so each case clears the medium and the selection of
        // the one before it.
        zel::docapi::ResetState();
        ScratchDir dir;
        const std::string medium =
            dir.Write("DOCTOC", "A:3:100:documentation:PDO:SDoc.prd::::" + std::to_string(c.bytes) +
                                    ":20120101120000:OSA:GA3:0:S documentation:\n");
        ASSERT_EQ(SetDocTocFile(medium.c_str()), 0);
        int offered = 0;
        int recommended = 0;
        GenerateMediaPDOList(&offered, &recommended);
        EXPECT_EQ(PDOSpace("S documentation"), c.kilobytes);
        EXPECT_EQ(Space(GetAllPDORequiredSpace), c.kilobytes);
        // The same size is reached by label, over everything offered and through the selection, so
        // the rounding and the bound must agree on all three routes.
        SelectAllAffPDO();
        EXPECT_EQ(Space(GetSelectedPDORequiredSpace), c.kilobytes);
    }
}

// Two products share a label but differ in size, 1024 and 4096 bytes, so the answer shows which
// one was taken: 4 means the last, 1 the first.
TEST_F(DocSpace, TheLastOfferedPDOWithTheLabelIsSized) {
    ScratchDir dir;
    const std::string medium = dir.Write(
        "DOCTOC", "A:3:100:documentation:PDO:ADoc.prd::::1024:20120101120000:OSA:GA3:0:Same:\n"
                  "A:4:100:documentation:PDO:BDoc.prd::::4096:20120101120000:OSA:GA3:0:Same:\n");
    ASSERT_EQ(SetDocTocFile(medium.c_str()), 0);
    int offered = 0;
    int recommended = 0;
    GenerateMediaPDOList(&offered, &recommended);
    EXPECT_EQ(PDOSpace("Same"), 4);
    // The selection takes the first one.
    SelectPDOByLabel("Same");
    EXPECT_EQ(Space(GetSelectedPDORequiredSpace), 1);
    EXPECT_EQ(UnitsToInstall(), (std::vector<Planned>{{"ADoc.prd", 'A'}}));
}

TEST_F(DocSpace, TheSelectionGivesTheUnitsToInstallAndTheFrameworksToLog) {
    Load();
    // Selects XYZ alone; FWB enters the plan as its prerequisite and FWA drops out because it is
    // installed.
    SelectAllAffRecPDO();
    EXPECT_EQ(Space(GetSelectedPDORequiredSpace), 10);
    // In sequence order, with their medium marks.
    const std::vector<Planned> expected = {{"FWB", 'A'}, {"XYZ_Doc.prd", 'B'}};
    EXPECT_EQ(UnitsToInstall(), expected);
    EXPECT_EQ(UnitsToInstall(), expected) << "reading the units changed them";

    // Every unit of the medium the plan looked at, installed FWA included.
    ASSERT_EQ(Count(GetNbFwkToLog), 3);
    Strings logged;
    char name[48];
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(GetiemeFwkToLogLabel(i, name), 0);
        logged.emplace_back(name);
    }
    EXPECT_EQ(logged, (Strings{"FWA", "FWB", "XYZ_Doc.prd"}));
    // A known text in the buffer shows that the refused positions below write nothing.
    std::strcpy(name, "#");
    EXPECT_EQ(GetiemeFwkToLogLabel(4, name), -1);
    // Each name is read once; the last one ended the list. The count stays.
    EXPECT_EQ(GetiemeFwkToLogLabel(1, name), -1);
    EXPECT_STREQ(name, "#");
    EXPECT_EQ(Count(GetNbFwkToLog), 3);
}

// Labels without an offered item do not make the computation fail: QRS is still sized, 1024 bytes
// or 1 kilobyte, and is the single unit planned.
TEST_F(DocSpace, SelectedLabelsThatNoOfferedItemHasAreLeftOut) {
    Load();
    SelectPDOByLabel("no such label");
    SelectPDOByLabel("QRS documentation");
    SelectPDOByLabel("ABC documentation"); // installed, so not offered
    EXPECT_EQ(Space(GetSelectedPDORequiredSpace), 1);
    EXPECT_EQ(UnitsToInstall(), (std::vector<Planned>{{"QRSDoc.prd", 'C'}}));
}

TEST_F(DocSpace, EachComputationReplacesTheOutputsOfThePreviousOne) {
    Load();
    SelectAllAffPDO();
    ASSERT_EQ(Space(GetSelectedPDORequiredSpace), 11);
    // FWB, QRS and XYZ; the counts further down are compared with this plan.
    ASSERT_EQ(Count(GetNbCAFToInstall), 3);
    char name[48];
    ASSERT_EQ(GetiemeFwkToLogLabel(2, name), 0); // the rest stays unread

    // With nothing selected the outputs stay as they are.
    UnselectAllPDO();
    EXPECT_EQ(Space(GetSelectedPDORequiredSpace), 0);
    EXPECT_EQ(Count(GetNbCAFToInstall), 3);

    // Framework and product selections fill the same outputs, so this plan takes the place of the
    // three units above.
    SelectFWKByLabel("Framework B");
    EXPECT_EQ(Space(GetSelectedFWKRequiredSpace), 2);
    EXPECT_EQ(UnitsToInstall(), (std::vector<Planned>{{"FWB", 'A'}}));
    // The names left unread from the earlier plan must be gone, not queued in front of FWB.
    ASSERT_EQ(Count(GetNbFwkToLog), 1);
    ASSERT_EQ(GetiemeFwkToLogLabel(1, name), 0);
    EXPECT_STREQ(name, "FWB");
}

TEST_F(DocSpace, AFailedPlanGivesZeroAndEmptyOutputs) {
    ScratchDir dir;
    // An installation of another operating system: the planner refuses the medium.
    const std::string other = dir.Write(
        "control/PRESENT", "documentation:FWK:FWA::::1024:20110101120000:OSB:GA3:0:Framework A:\n");
    // A good plan comes first, so that the zeros and empty lists below prove that the failed one
    // cleared its outputs. An empty selection, by contrast, leaves them alone.
    Load();
    SelectAllAffPDO();
    ASSERT_EQ(Space(GetSelectedPDORequiredSpace), 11);
    // The lists are not generated again: the offered items stay, and the plan meets the new
    // inventory.
    ASSERT_EQ(SetDocPresentFile(other.c_str()), 0);
    EXPECT_EQ(Space(GetAllPDORequiredSpace), 0);
    EXPECT_EQ(Space(GetSelectedPDORequiredSpace), 0);
    EXPECT_EQ(Count(GetNbCAFToInstall), 0);
    EXPECT_EQ(Count(GetNbFwkToLog), 0);
    EXPECT_NE(InfoMessage().find("Invalid Media"), std::string::npos) << InfoMessage();
}

TEST_F(DocSpace, DocGetRequiredSpaceWritesNothing) {
    // Any value the function would hardly produce will do: it answers 0 and has to leave this one
    // in place.
    int kilobytes = 77;
    EXPECT_EQ(DocGetRequiredSpace(&kilobytes), 0);
    EXPECT_EQ(kilobytes, 77);
}

} // namespace
