/*
 * Checks what a loaded inventory answers: whether a name is installed under a type, and which
 * packages or extras it holds. A test loads a PRESENT file, lets a query fill a name list, and
 * compares that list, flattened to "name=label" strings, with the expected one. Queries also
 * report through an information message held by static functions, not by the inventory, so tests
 * that compare it exactly reset it after loading and clear it at the end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inst_helpers.h"
#include "zeltoc/inst_toc.h"

namespace {

using insttest::CodeLine;
using insttest::Fixture;
using insttest::Lines;
using insttest::Load;
using zeltest::ScratchDir;

// Names and labels of a list, as "name=label".
std::vector<std::string> Listed(ZELINSStockNameInst& list) {
    std::vector<std::string> items;
    for (uint64_t i = 0; i < list.GetNbName(); ++i) {
        // A label may be null, and adding a null pointer to a std::string is undefined, so it
        // becomes visible text instead.
        const char* label = list.GetLabel(static_cast<int>(i));
        items.push_back(std::string(list.GetName(static_cast<int>(i))) + "=" +
                        (label ? label : "<null>"));
    }
    return items;
}

std::string InfoMessage() {
    return ZELINSToc::sGetInfoMsg().str();
}

class InstalledQueries : public ::testing::Test {
  protected:
    void SetUp() override {
        loaded = Load(Fixture("inst/basic/control/PRESENT"));
        // A fatal failure here keeps the test body from running, so inv() is not used on an
        // inventory that did not load.
        ASSERT_EQ(loaded.result, 1) << loaded.message;
        // Reset after the load, so that anything the load reported stays out of the exact
        // comparisons of InfoMessage().
        ZELINSToc::sResetInfoMsg();
    }
    void TearDown() override { ZELINSToc::sClearInfoMsg(); }
    ZELINSInstToc& inv() { return *loaded.inventory; }
    insttest::Loaded loaded;
};

TEST_F(InstalledQueries, IsInstalledAsksTheTableOfTheType) {
    struct Case {
        const char* name;
        ZELINSType type;
        int expected;
    };
    // The answer is 0 for a name held in the type's table and -1 otherwise. KL and KLMX show that
    // neither a prefix nor an extension of the held name KLM matches.
    const Case cases[] = {
        {"KLM", ZELINS_code, 0},
        {"KLM", ZELINS_documentation, 0},
        {"DOCA", ZELINS_documentation, 0},
        {"DOCA", ZELINS_code, -1}, // installed only as documentation
        {"KX", ZELINS_kex2, 0},
        {"KX", ZELINS_code, -1},
        {"AB", ZELINS_unknownM, 0}, // table 3: extra products of code units
        {"KXE", ZELINS_unknownQ, 0},
        {"DEX", ZELINS_samples, 0},
        {"SAMP", ZELINS_samples, 0},
        {"SEX", ZELINS_samples, -1},
        {"KL", ZELINS_code, -1},
        {"KLMX", ZELINS_code, -1},
        {"", ZELINS_code, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inv().IsInstalled(c.name, c.type), c.expected) << c.name << " " << c.type;
    }
    EXPECT_EQ(inv().IsInstalled(nullptr, ZELINS_code), -1);
    EXPECT_EQ(inv().IsInstalled("KLM", static_cast<ZELINSType>(6)), -1);
    EXPECT_EQ(inv().IsInstalled("KLM", static_cast<ZELINSType>(-1)), -1);
    // A name longer than a name field is not cut down to one that is held.
    EXPECT_EQ(inv().IsInstalled(std::string("KLM").append(60, ' ').c_str(), ZELINS_code), -1);
}

TEST_F(InstalledQueries, TablesAreNotChangedByRemove) {
    ZELUnicodeString message;
    // Remove answers 1, yet the count stays at 12 and PONE is still found: these queries keep
    // answering from the tables as loaded.
    ASSERT_EQ(inv().Remove("PONE", ZELINS_code, message), 1);
    EXPECT_EQ(inv().GetNbToc(), 12);
    EXPECT_EQ(inv().IsInstalled("PONE", ZELINS_code), 0);
}

TEST_F(InstalledQueries, GetPackageInstSortsAndLabels) {
    ZELINSStockNameInst list(16);
    inv().GetPackageInst(ZELINS_PRD, ZELINS_code, &list, 0);
    EXPECT_EQ(Listed(list), (std::vector<std::string>{"A=Extra A", "BB=Extra BB",
                                                      "PONE=Product one", "PTWO=Product two"}));
    inv().GetPackageInst(ZELINS_FSP, ZELINS_code, &list, 0);
    EXPECT_EQ(Listed(list), (std::vector<std::string>{"KLM.3=Service pack three of KLM",
                                                      "KLM.5=Service pack five of KLM"}));
    inv().GetPackageInst(ZELINS_PDO, ZELINS_kex2, &list, 0);
    // The list held two service packs from the call before, so a count of 0 shows that a query
    // empties the list even when it finds nothing.
    EXPECT_EQ(list.GetNbName(), 0u);
    EXPECT_EQ(InfoMessage(), "");

    // Type 4 gathers every type; DOCP has neither a code nor a kex2 namesake.
    inv().GetPackageInst(ZELINS_PRD, ZELINS_unknownQ, &list, 0);
    // One package that cannot be labelled empties the whole answer: the four code products found
    // above are missing too.
    EXPECT_EQ(list.GetNbName(), 0u);
    EXPECT_EQ(InfoMessage(), "ZELINSToc::GetPackage: internal error on DOCP for type unknownQ\n");
}

TEST(InstalledQueriesOwn, GetPackageInstOfEveryTypeLabelsFromCodeThenKex2) {
    ScratchDir dir;
    const auto loaded =
        Load(dir.Write("PRESENT", Lines({CodeLine("PRD", "P1"),
                                         "kex2:PRD:P2::::1:20120101120000:OSA:GA3:0:Kex P2:",
                                         "kex2:PRD:P1::::1:20120101120000:OSA:GA3:0:Kex P1:"})));
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    ZELINSStockNameInst list(3);
    loaded.inventory->GetPackageInst(ZELINS_PRD, ZELINS_unknownQ, &list, 0);
    // P1 is in both the code and the kex2 table but is listed once, with its code label. P2 has no
    // code entry and takes the kex2 one.
    EXPECT_EQ(Listed(list), (std::vector<std::string>{"P1=Label of P1", "P2=Kex P2"}));
}

TEST(InstalledQueriesOwn, GetPackageInstVisibleOnlyAndCapacity) {
    const auto loaded = Load(Fixture("inst/visible/PRESENT"));
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    ZELINSToc::sResetInfoMsg();
    // There is room for exactly the three products: a list filled to its limit is not an overflow,
    // so no message is expected below.
    ZELINSStockNameInst list(3);
    loaded.inventory->GetPackageInst(ZELINS_PRD, ZELINS_code, &list, 1);
    EXPECT_EQ(Listed(list), (std::vector<std::string>{"A=Product A", "C=Product C"}));
    loaded.inventory->GetPackageInst(ZELINS_PRD, ZELINS_code, &list, 0);
    EXPECT_EQ(Listed(list),
              (std::vector<std::string>{"A=Product A", "B=Product B", "C=Product C"}));
    EXPECT_EQ(InfoMessage(), "");

    // A list with room for two takes the first two met, and says it is full.
    ZELINSStockNameInst small(2);
    loaded.inventory->GetPackageInst(ZELINS_PRD, ZELINS_code, &small, 0);
    // The cut comes before the sorting: B is left out although it sorts before C.
    EXPECT_EQ(Listed(small), (std::vector<std::string>{"A=Product A", "C=Product C"}));
    EXPECT_EQ(InfoMessage(), "ZELINSInstToc::GetPackageInst: the list is full at 2 names, "
                             "further names are left out\n");
    ZELINSToc::sClearInfoMsg();
}

TEST_F(InstalledQueries, GetPackageInstOPTGathersExtrasNotAsked) {
    ZELINSStockNameInst list(16);
    // BB is asked for itself, so it is not gathered as an extra; the second call does not ask for
    // it and lists it. NOPE adds neither a name nor a message.
    _TabcharNameLength names[3] = {"PONE", "BB", "NOPE"};
    inv().GetPackageInstOPT(names, 3, &list);
    EXPECT_EQ(Listed(list), (std::vector<std::string>{"A=Extra A"}));

    _TabcharNameLength both[2] = {"PTWO", "PONE"};
    inv().GetPackageInstOPT(both, 2, &list);
    EXPECT_EQ(Listed(list), (std::vector<std::string>{"A=Extra A", "AB=Extra AB", "BB=Extra BB"}));
    EXPECT_EQ(InfoMessage(), "");

    // KX is a kex2 unit: its extras are not gathered. KLM has none.
    _TabcharNameLength none[2] = {"KX", "KLM"};
    inv().GetPackageInstOPT(none, 2, &list);
    EXPECT_EQ(list.GetNbName(), 0u);
    inv().GetPackageInstOPT(nullptr, 2, &list);
    EXPECT_EQ(list.GetNbName(), 0u);
}

TEST(InstalledQueriesOwn, GetPackageInstOPTWithoutCodeEntryOfAnExtra) {
    ScratchDir dir;
    const auto loaded =
        Load(dir.Write("PRESENT", Lines({CodeLine("PRD", "X", "Y Z "), CodeLine("PRD", "Y")})));
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    ZELINSToc::sResetInfoMsg();
    ZELINSStockNameInst list(4);
    _TabcharNameLength names[1] = {"X"};
    loaded.inventory->GetPackageInstOPT(names, 1, &list);
    // X names Y and Z as extras, but only Y has a line. The missing Z empties the answer, so Y is
    // not listed either.
    EXPECT_EQ(list.GetNbName(), 0u);
    EXPECT_EQ(InfoMessage(), "ZELINSToc::GetPackageOPT : internal error on Z\n");
    ZELINSToc::sClearInfoMsg();
}

} // namespace
