// The offered and recommended documentation products and frameworks, and the selection.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_test_support.h"

namespace {

using doctest::All;
using doctest::Count;
using doctest::Fixture;
using doctest::ScratchDir;
using Strings = std::vector<std::string>;

// A medium line of a documentation unit.
std::string MediaLine(int seq, const std::string& pkg, const std::string& name,
                      const std::string& prereqs, const std::string& label) {
    // A unit 3 named ABCDoc.prd of package PDO without prerequisites becomes
    // "A:3:100:documentation:PDO:ABCDoc.prd::::1024:..." and ends in its label and a colon.
    // Prerequisites are names each followed by a space, as in "FWA FWB ".
    return "A:" + std::to_string(seq) + ":100:documentation:" + pkg + ":" + name + "::" + prereqs +
           "::1024:20120101120000:OSA:GA3:0:" + label + ":\n";
}

std::string InventoryLine(const std::string& type, const std::string& pkg, const std::string& name,
                          const std::string& prereqs) {
    // An inventory line has no leading mark, sequence and volume-like fields: it begins with the
    // type, which the caller chooses so that code and documentation can be told apart. The label
    // is made from the name.
    return type + ":" + pkg + ":" + name + "::" + prereqs +
           "::1024:20110101120000:OSA:GA3:0:" + name + " label:\n";
}

// The counters start at -1, so a call that returns 0 without setting them is not mistaken for an
// empty list.
struct Lists {
    int offered = -1;
    int recommended = -1;
};

// Each call rebuilds the lists from the files set so far. The tests therefore set their files
// first and generate again after a change.
Lists GeneratePDO() {
    Lists lists;
    EXPECT_EQ(GenerateMediaPDOList(&lists.offered, &lists.recommended), 0);
    return lists;
}

Lists GenerateFWK() {
    Lists lists;
    EXPECT_EQ(GenerateMediaFWKList(&lists.offered, &lists.recommended), 0);
    return lists;
}

class DocLists : public doctest::DocApiTest {};

// The same medium is read against three inventories. ABC documentation drops out of the offer just
// when both it and its prerequisite FWA are installed; installed without FWA, it is offered again.
TEST_F(DocLists, APDOInstalledWithItsPrerequisitesIsNotOffered) {
    ScratchDir dir;
    // ABCDoc.prd installed without its prerequisite FWA.
    const std::string partial =
        dir.Write("control/PRESENT", InventoryLine("documentation", "PDO", "ABCDoc.prd", "FWA "));
    struct Case {
        const char* name;
        std::string present;
        Strings offered;
    };
    const Case cases[] = {
        {"no inventory", "", {"ABC documentation", "QRS documentation", "XYZ documentation"}},
        {"installed with FWA",
         Fixture("doc/control/PRESENT"),
         {"QRS documentation", "XYZ documentation"}},
        {"FWA missing", partial, {"ABC documentation", "QRS documentation", "XYZ documentation"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The library keeps its state between calls, so without the reset the inventory of one
        // case would still count in the next.
        zel::docapi::ResetState();
        ASSERT_EQ(SetDocTocFile(Fixture("medium/DOCTOC").c_str()), 0);
        if (!c.present.empty()) {
            ASSERT_EQ(SetDocPresentFile(c.present.c_str()), 0);
        }
        const Lists lists = GeneratePDO();
        EXPECT_EQ(lists.offered, static_cast<int>(c.offered.size()));
        // The count returned by the generation and the labels read back one by one are checked
        // separately, since they come through different calls.
        EXPECT_EQ(All(GetNbOfAffPDO, GetiemeAffPDOLabel), c.offered);
        // Without a code inventory nothing is recommended.
        EXPECT_EQ(lists.recommended, 0);
        EXPECT_EQ(Count(GetNbOfAffRecPDO), 0);
    }
}

// The code product is found from the documentation name. ABCDoc.prd loses its suffix and gives
// ABC.prd; XYZ_Doc.prd and XYZ_fr_Help are cut at the underscore and both give XYZ.prd. Qrd is too
// short to hold the suffix. NOPDoc.prd leads to NOP.prd, which the inventory lists under type kex2
// and not code.
TEST_F(DocLists, APDOIsRecommendedWhenTheCodeProductItDocumentsIsInstalled) {
    ScratchDir dir;
    const std::string medium =
        dir.Write("DOCTOC", MediaLine(3, "PDO", "ABCDoc.prd", "", "base and suffix") +
                                MediaLine(4, "PDO", "XYZ_Doc.prd", "", "underscore and suffix") +
                                MediaLine(5, "PDO", "XYZ_fr_Help", "", "underscore then anything") +
                                MediaLine(6, "PDO", "Qrd", "", "shorter than the suffix") +
                                MediaLine(7, "PDO", "NOPDoc.prd", "", "code product missing"));
    // Qrd.prd is what a cut before the name's start would give.
    const std::string code =
        dir.Write("code/control/PRESENT", InventoryLine("code", "FWK", "KLM", "") +
                                              InventoryLine("code", "PRD", "ABC.prd", "KLM ") +
                                              InventoryLine("code", "PRD", "XYZ.prd", "KLM ") +
                                              InventoryLine("code", "PRD", "Qrd.prd", "KLM ") +
                                              InventoryLine("kex2", "PRD", "NOP.prd", ""));
    ASSERT_EQ(SetDocTocFile(medium.c_str()), 0);
    ASSERT_EQ(SetCodePresentFile(code.c_str()), 0);
    const Lists lists = GeneratePDO();
    // With no documentation inventory set, all five are offered; the code inventory affects the
    // recommendation alone.
    EXPECT_EQ(lists.offered, 5);
    EXPECT_EQ(lists.recommended, 3);
    EXPECT_EQ(All(GetNbOfAffRecPDO, GetiemeAffRecPDOLabel),
              (Strings{"base and suffix", "underscore and suffix", "underscore then anything"}));
}

// Of five frameworks FWA is installed and FWN has no label, which leaves FWB, FWC and FWD on
// offer. P1 doc is recommended because P1.prd is installed, and it needs FWA, FWB and FWN; of
// these just FWB is on offer, so it is the one recommended. FWC is needed by P2 doc, which is not
// recommended, and FWD by neither.
TEST_F(DocLists, FrameworksAreOfferedUnlessInstalledOrUnlabelledAndRecommendedThroughPDO) {
    ScratchDir dir;
    const std::string medium =
        dir.Write("DOCTOC", MediaLine(3, "FWK", "FWA", "", "Framework A") +
                                MediaLine(4, "FWK", "FWB", "", "Framework B") +
                                MediaLine(5, "FWK", "FWC", "", "Framework C") +
                                MediaLine(6, "FWK", "FWD", "", "Framework D") +
                                MediaLine(7, "FWK", "FWN", "", "") +
                                MediaLine(8, "PDO", "P1Doc.prd", "FWA FWB FWN ", "P1 doc") +
                                MediaLine(9, "PDO", "P2Doc.prd", "FWC ", "P2 doc"));
    const std::string doc =
        dir.Write("doc/control/PRESENT", InventoryLine("documentation", "FWK", "FWA", ""));
    const std::string code =
        dir.Write("code/control/PRESENT", InventoryLine("code", "PRD", "P1.prd", ""));
    ASSERT_EQ(SetDocTocFileFWK(medium.c_str()), 0);
    ASSERT_EQ(SetDocPresentFile(doc.c_str()), 0);
    ASSERT_EQ(SetCodePresentFile(code.c_str()), 0);
    // The products come before the frameworks, because the recommended frameworks are derived from
    // the recommended products.
    const Lists pdo = GeneratePDO();
    EXPECT_EQ(pdo.offered, 2);
    EXPECT_EQ(All(GetNbOfAffRecPDO, GetiemeAffRecPDOLabel), Strings{"P1 doc"});

    const Lists fwk = GenerateFWK();
    EXPECT_EQ(fwk.offered, 3);
    EXPECT_EQ(fwk.recommended, 1);
    EXPECT_EQ(doctest::Texts(GetiemeAffFWKLabel, fwk.offered),
              (Strings{"Framework B", "Framework C", "Framework D"}));
    EXPECT_EQ(doctest::Texts(GetiemeAffRecFWKLabel, fwk.recommended), Strings{"Framework B"});

    // Without a recommended PDO no framework is recommended.
    Delete_InstallCodeToc();
    // Dropping the code inventory is followed by a new product generation, so that the frameworks
    // are judged against a recommendation list that is now empty.
    GeneratePDO();
    EXPECT_EQ(GenerateFWK().recommended, 0);
}

// With no medium or inventory set the generations still succeed and report zero. Counters left
// untouched would add up to -4.
TEST_F(DocLists, ListsOfAnEmptyStateAreEmpty) {
    const Lists pdo = GeneratePDO();
    const Lists fwk = GenerateFWK();
    EXPECT_EQ(pdo.offered + pdo.recommended + fwk.offered + fwk.recommended, 0);
    EXPECT_EQ(Count(GetNbOfAffPDO), 0);
}

// The fixtures offer QRS and XYZ documentation and recommend the latter. The steps build on one
// another: each expected list depends on what the earlier selections left behind.
TEST_F(DocLists, SelectionsAppendLabelCopiesAndCountRepeats) {
    ASSERT_EQ(SetDocTocFile(Fixture("medium/DOCTOC").c_str()), 0);
    ASSERT_EQ(SetDocPresentFile(Fixture("doc/control/PRESENT").c_str()), 0);
    ASSERT_EQ(SetCodePresentFile(Fixture("code/control/PRESENT").c_str()), 0);
    ASSERT_EQ(GeneratePDO().offered, 2);

    // The caller's string is changed after the selection, and the list read back must still show
    // the old text. This pins that the library copies the label instead of keeping the pointer.
    std::string label = "QRS documentation";
    EXPECT_EQ(SelectPDOByLabel(label.c_str()), 0);
    label = "overwritten";
    // Adds both offered labels to the one already held. QRS documentation then stands twice, since
    // a selection does not look for duplicates, and the order is that of the calls.
    EXPECT_EQ(SelectAllAffPDO(), 0);
    EXPECT_EQ(All(GetNbSelectedPDO, GetiemeSelectedPDOLabel),
              (Strings{"QRS documentation", "QRS documentation", "XYZ documentation"}));

    EXPECT_EQ(UnselectAllPDO(), 0);
    EXPECT_EQ(All(GetNbSelectedPDO, GetiemeSelectedPDOLabel), Strings{});
    // Selecting the recommended products adds to an emptied list, so the single label shows that
    // the earlier three are gone.
    EXPECT_EQ(SelectAllAffRecPDO(), 0);
    EXPECT_EQ(All(GetNbSelectedPDO, GetiemeSelectedPDOLabel), Strings{"XYZ documentation"});

    // Beyond the two places made for the offered PDO the selection grows; labels that are
    // not offered are held too.
    for (const char* more : {"a", "b", "c", "d", "e"}) {
        // Five more labels bring the selection to six, three times the number of offered products.
        // None of them is on the medium, so selecting by label is no check that a product exists.
        SelectPDOByLabel(more);
    }
    EXPECT_EQ(All(GetNbSelectedPDO, GetiemeSelectedPDOLabel),
              (Strings{"XYZ documentation", "a", "b", "c", "d", "e"}));

    // A new generation starts with nothing selected.
    GeneratePDO();
    // Callers must make their selection after the generation, not before it.
    EXPECT_EQ(Count(GetNbSelectedPDO), 0);
}

} // namespace
