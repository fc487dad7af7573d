/*
 * Writes inventories as text lines into a scratch directory, loads them, and checks what the
 * comparison, the unit listing and the search for the PRESENT file give back. The comparison tests
 * start from the lines of kGolden, alter some of them, and load the result beside the golden one.
 * The search tests use LoadLines only to put a PRESENT file in place, then pass directories
 * through a path list or through ZELInstallPath.
 */
#include "zeltoc/inventory_diff.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "inst/inst_helpers.h"

// Failure messages show a unit by name and type; found by argument lookup.
void PrintTo(const ZELINSUnitSummary& unit, std::ostream* out) {
    *out << ZELINSTypeName[unit.type] << ":" << unit.name;
}

namespace {

using insttest::Lines;
using insttest::Load;
using insttest::Loaded;
using Field = ZELINSEntryField;

// A unit's line: type, package, name, prerequisites, size, time stamp, SPK level, label.
std::string Unit(const std::string& type, const std::string& pkg, const std::string& name,
                 const std::string& prereqs = "", const std::string& size = "1",
                 const std::string& stamp = "20120101120000", int spk = 0,
                 const std::string& label = "", const std::string& ga = "GA3") {
    // The doubled colons leave the fields after the name and after the prerequisites empty.
    // Unit("code", "FWK", "GEOM", "BASE ") gives "code:FWK:GEOM::BASE
    // ::1:20120101120000:OSA:GA3:0:GEOM:". An empty label falls back to the name, so a line
    // without a label cannot be built here.
    return type + ":" + pkg + ":" + name + "::" + prereqs + "::" + size + ":" + stamp +
           ":OSA:" + ga + ":" + std::to_string(spk) + ":" + (label.empty() ? name : label) + ":";
}

// The tests address these lines by position: 0 is BASE, 3 the service pack, 4 the hot fix, and the
// last is the documentation unit. GEOM stands here twice, as code and as documentation, so that a
// unit told by its name alone would be mixed up.
const std::vector<std::string> kGolden = {
    Unit("code", "FWK", "BASE"),
    Unit("code", "FWK", "GEOM", "BASE "),
    Unit("code", "PRD", "Part.prd", "BASE GEOM "),
    Unit("code", "SPK", "SUITE.1", "", "1", "20120101120000", 1),
    Unit("code", "HFX", "SUITE.1.4", "SUITE.1 ", "1", "20120101120000", 1),
    Unit("documentation", "FWK", "GEOM"),
};

class InventoryDiffTest : public testing::Test {
  protected:
    // Each name gets its own directory, so several inventories can exist side by side in one test,
    // and the file stays in place for tests that search for it. A failed load is recorded with
    // EXPECT because ASSERT cannot be used in a function that returns a value; the test then goes
    // on.
    Loaded LoadLines(const std::string& name, const std::vector<std::string>& lines) {
        Loaded loaded = Load(dir_.Write(name + "/control/PRESENT", Lines(lines)));
        EXPECT_EQ(loaded.result, 1) << loaded.message;
        return loaded;
    }

    zeltest::ScopedEnv noCatalog_{"ZELMsgCatalogPath", nullptr};
    zeltest::ScratchDir dir_;
};

// Keeps the order of the units, so comparing the result also checks the order in which they are
// reported. The type in front tells code:GEOM from documentation:GEOM.
std::vector<std::string> Names(const std::vector<ZELINSUnitSummary>& units) {
    std::vector<std::string> names;
    for (const ZELINSUnitSummary& unit : units) {
        names.push_back(std::string(ZELINSTypeName[unit.type]) + ":" + unit.name);
    }
    return names;
}

TEST_F(InventoryDiffTest, UnitsOnlyInOneOrDifferingInTheirFields) {
    struct Change {
        std::string unit;
        std::vector<Field> fields;
    };
    // The golden inventory is always A and the row's lines are B. onlyA and onlyB hold "type:name"
    // as Names builds it, while a Change holds the bare name; the two GEOM changes of the last row
    // are therefore told apart only by position, code first.
    struct Row {
        const char* what;
        std::vector<std::string> other;
        std::vector<std::string> onlyA;
        std::vector<std::string> onlyB;
        std::vector<Change> differ;
    };
    // After the swap GEOM stands before BASE, its own prerequisite, and the file must still load.
    std::vector<std::string> reordered = kGolden;
    std::swap(reordered[0], reordered[1]);
    const Row rows[] = {
        {"the same lines", kGolden, {}, {}, {}},
        // Order is no difference; a unit is its name and type.
        {"another order", reordered, {}, {}, {}},
        {"one unit gone, one new, one of another type",
         {kGolden[0], kGolden[1], kGolden[2], kGolden[3], kGolden[4],
          Unit("documentation", "FWK", "BASE"), Unit("code", "PRD", "Draft.prd", "GEOM ")},
         {"documentation:GEOM"},
         {"documentation:BASE", "code:Draft.prd"},
         {}},
        {"size, time stamp, package kind and the rest of the entry",
         {Unit("code", "FWK", "BASE", "", "2", "20130101120000"),
          Unit("code", "PRD", "GEOM", "BASE "), Unit("code", "PRD", "Part.prd", "BASE "),
          Unit("code", "SPK", "SUITE.1", "", "1", "20120101120000", 1, "Relabelled"), kGolden[4],
          kGolden[5]},
         {},
         {},
         {{"BASE", {Field::Size, Field::Timestamp}},
          {"GEOM", {Field::Package}},
          {"Part.prd", {Field::Definition}},
          {"SUITE.1", {Field::Definition}}}},
        {"levels",
         {Unit("code", "FWK", "BASE", "", "1", "20120101120000", 0, "", "GA4"),
          Unit("code", "FWK", "GEOM", "BASE ", "1", "20120101120000", 0, "", "GA4"),
          Unit("code", "PRD", "Part.prd", "BASE GEOM ", "1", "20120101120000", 0, "", "GA4"),
          Unit("code", "SPK", "SUITE.1", "", "1", "20120101120000", 2, "", "GA4"),
          Unit("code", "HFX", "SUITE.1.4", "SUITE.1 ", "1", "20120101120000", 1, "", "GA4"),
          Unit("documentation", "FWK", "GEOM", "", "1", "20120101120000", 0, "", "GA4")},
         {},
         {},
         {{"BASE", {Field::GALevel}},
          {"GEOM", {Field::GALevel}},
          {"Part.prd", {Field::GALevel}},
          {"SUITE.1", {Field::GALevel, Field::SPKLevel}},
          {"SUITE.1.4", {Field::GALevel}},
          {"GEOM", {Field::GALevel}}}},
    };
    const Loaded golden = LoadLines("golden", kGolden);
    int n = 0;
    for (const Row& row : rows) {
        // The counter gives each row a fresh directory: other0, other1 and so on.
        const Loaded other = LoadLines("other" + std::to_string(n++), row.other);
        const auto diff = ZELCompareInventories(*golden.inventory, *other.inventory);
        ASSERT_TRUE(diff.ok()) << row.what << ": " << diff.error().message;
        EXPECT_EQ(Names(diff->onlyA), row.onlyA) << row.what;
        EXPECT_EQ(Names(diff->onlyB), row.onlyB) << row.what;
        // Must stop the test on a mismatch, since the loop below indexes differ by the row's
        // count.
        ASSERT_EQ(diff->differ.size(), row.differ.size()) << row.what;
        for (std::size_t i = 0; i < row.differ.size(); ++i) {
            EXPECT_EQ(diff->differ[i].a.name, row.differ[i].unit) << row.what;
            EXPECT_EQ(diff->differ[i].b.name, row.differ[i].unit) << row.what;
            EXPECT_EQ(diff->differ[i].fields, row.differ[i].fields) << row.what << " " << i;
        }
        // Equal must agree with the three lists: true for the first two rows, false for the
        // others.
        EXPECT_EQ(diff->Equal(), row.onlyA.empty() && row.onlyB.empty() && row.differ.empty());
    }
}

TEST_F(InventoryDiffTest, DifferencesCarryBothSidesAndSwapWithTheOperands) {
    const Loaded golden = LoadLines("golden", kGolden);
    std::vector<std::string> lines = kGolden;
    lines[0] = Unit("code", "FWK", "BASE", "", "7", "20130101120000");
    // Drops the documentation GEOM, so it is only in the golden inventory: onlyA going forth,
    // onlyB coming back.
    lines.pop_back();
    const Loaded other = LoadLines("other", lines);
    const auto forth = ZELCompareInventories(*golden.inventory, *other.inventory);
    const auto back = ZELCompareInventories(*other.inventory, *golden.inventory);
    ASSERT_TRUE(forth && back);
    ASSERT_EQ(forth->differ.size(), 1u);
    EXPECT_EQ(forth->differ[0].a.size, 1u);
    EXPECT_EQ(forth->differ[0].b.size, 7u);
    EXPECT_EQ(forth->differ[0].b.timestamp, "20130101120000");
    EXPECT_EQ(back->onlyB, forth->onlyA);
    // BASE has size 1 in the golden inventory and 7 in the other, so the side with 7 is b going
    // forth and a coming back.
    EXPECT_EQ(back->differ[0].a, forth->differ[0].b);
    EXPECT_EQ(back->differ[0].b, forth->differ[0].a);
}

TEST_F(InventoryDiffTest, ListedUnitsKeepTheirLevelsAndOnlyAHotFixHasOne) {
    const Loaded golden = LoadLines("golden", kGolden);
    const auto units = ZELListUnits(*golden.inventory);
    ASSERT_TRUE(units.ok()) << units.error().message;
    ASSERT_EQ(units->size(), kGolden.size());
    // The line of SUITE.1.4 has 1 as its service pack level and no field holding 4; the hot fix
    // level 4 can only come from the end of the name.
    const ZELINSUnitSummary hotFix{"SUITE.1.4", ZELINS_code, ZELINS_HFX,       "GA3",      1,
                                   4,           1,           "20120101120000", "SUITE.1.4"};
    EXPECT_EQ((*units)[4], hotFix);
    EXPECT_EQ((*units)[3].spkLevel, 1);
    EXPECT_FALSE((*units)[3].hfxLevel.has_value());
    EXPECT_EQ((*units)[5].type, ZELINS_documentation);
    // InitInst was never called on this one. Listing it gives an empty list, not an error.
    ZELINSInstToc unloaded;
    EXPECT_EQ(ZELListUnits(unloaded), std::vector<ZELINSUnitSummary>());
}

TEST_F(InventoryDiffTest, ThePresentIsTheFirstAlongThePathList) {
    LoadLines("second", kGolden);
    // The directory "first" was never created and the entry between the semicolons is empty; the
    // search must pass over both.
    const std::string list = dir_.File("first") + ";;" + dir_.File("second");
    EXPECT_EQ(ZELLocatePresent(list.c_str()), dir_.File("second") + "/control/PRESENT");

    zeltest::ScopedEnv path("ZELInstallPath", dir_.File("second").c_str());
    EXPECT_EQ(ZELLocatePresent(nullptr), dir_.File("second") + "/control/PRESENT");

    testing::internal::CaptureStderr();
    EXPECT_EQ(ZELLocatePresent(dir_.File("first").c_str()), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " Error ( ZELLocatePresent ) : File " + dir_.File("first") +
                  "/control/PRESENT is not found. Check Setup integrity.\n\n");
}

// The same search as a value: what was found, or why nothing was, and not a word on
// standard error.
TEST_F(InventoryDiffTest, TheSearchForThePresentIsAValue) {
    LoadLines("second", kGolden);
    const std::string second = dir_.File("second") + "/control/PRESENT";
    const std::string first = dir_.File("first") + "/control/PRESENT";
    struct Case {
        std::string what;
        std::optional<std::string> list; // nullopt: the environment's
        std::optional<std::string> environment;
        ZELINSPresentSearch want;
    };
    // lastTried is the path looked at last, so it equals present after a hit and names the missing
    // file after a miss. An empty list counts as none given, just like a null one.
    const std::vector<Case> cases = {
        {"the first that has one",
         dir_.File("first") + ";;" + dir_.File("second"),
         std::nullopt,
         {second, true, second}},
        {"none has one", dir_.File("first"), std::nullopt, {"", true, first}},
        {"from the environment", std::nullopt, dir_.File("second"), {second, true, second}},
        {"no list at all", std::nullopt, std::nullopt, {"", false, ""}},
        {"an empty list", std::string(), std::nullopt, {"", false, ""}},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so a ZELInstallPath from the surrounding environment cannot
        // supply a list to the cases that expect none.
        const zeltest::ScopedEnv environment("ZELInstallPath", c.environment);
        testing::internal::CaptureStderr();
        const std::optional<ZELINSPresentSearch> got =
            ZELSearchPresent(c.list ? c.list->c_str() : nullptr);
        // Comes before the ASSERT because that may leave the test, and the capture has to be ended
        // first.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->present, c.want.present) << c.what;
        EXPECT_EQ(got->listGiven, c.want.listGiven) << c.what;
        EXPECT_EQ(got->lastTried, c.want.lastTried) << c.what;
    }
}

} // namespace
