#include "zeltoc/reverse_deps.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "inst/inst_helpers.h"

// Failure messages show a need whole; found by argument lookup, so beside the type.
void PrintTo(const ZELINSNeed& need, std::ostream* out) {
    *out << "{" << need.unit << " " << ZELINSPkgName[need.pkg] << " " << static_cast<int>(need.kind)
         << " " << need.needed << " [" << need.condition << "] " << need.depth << "}";
}

namespace {

using insttest::Lines;
using insttest::Load;
using insttest::Loaded;
using Kind = ZELINSNeedKind;
using BreakKind = ZELINSLoadBreakKind;
using Verdict = ZELINSRemovalVerdict;

// A unit's line of the OS "OSA" and GA level "GA3".
std::string Unit(const std::string& type, const std::string& pkg, const std::string& name,
                 const std::string& prereqs = "", const std::string& ifreqs = "", int spk = 0,
                 const std::string& os = "OSA") {
    return type + ":" + pkg + ":" + name + "::" + prereqs + ":" + ifreqs +
           ":1:20120101120000:" + os + ":GA3:" + std::to_string(spk) + ":Label of " + name + ":";
}

// Frameworks, products with prerequisites and a pair, two framework service packs of which
// the first belongs to the superseded service pack SUITE.1, a hot fix, a product whose pair
// has a condition that is not installed, and documentation units of the same names.
const std::vector<std::string> kInventory = {
    Unit("code", "FWK", "BASE"),
    Unit("code", "FWK", "GEOM", "BASE "),
    Unit("code", "PRD", "Part.prd", "BASE GEOM ", "Draft.prd/Link.prd "),
    Unit("code", "PRD", "Draft.prd", "GEOM GEOM "),
    Unit("code", "PRD", "Link.prd", "Part.prd Draft.prd "),
    Unit("code", "PRD", "Opt.prd", "", "Absent.prd/GEOM "),
    Unit("code", "FSP", "GEOM.1", "GEOM ", "", 1),
    Unit("code", "SPK", "SUITE.1", "", "GEOM/GEOM.1 ", 1),
    Unit("code", "FSP", "GEOM.2", "GEOM ", "", 2),
    Unit("code", "SPK", "SUITE.2", "", "GEOM/GEOM.2 ", 2),
    Unit("code", "HFX", "SUITE.2.1", "SUITE.2 ", "", 2),
    Unit("documentation", "FWK", "GEOM"),
    Unit("documentation", "PDO", "PartDoc.prd", "GEOM "),
};

class ReverseDepsTest : public testing::Test {
  protected:
    Loaded LoadInventory(const std::vector<std::string>& lines) {
        Loaded loaded = Load(dir_.Write("control/PRESENT", Lines(lines)));
        EXPECT_EQ(loaded.result, 1) << loaded.message;
        return loaded;
    }

    zeltest::ScopedEnv noCatalog_{"ZELMsgCatalogPath", nullptr};
    zeltest::ScratchDir dir_;
};

TEST_F(ReverseDepsTest, UnitsThatNeedAUnit) {
    const Loaded loaded = LoadInventory(kInventory);
    struct Row {
        const char* name;
        ZELINSType type;
        bool recursive;
        std::vector<ZELINSNeed> needs;
    };
    const Row rows[] = {
        {"GEOM",
         ZELINS_code,
         false,
         {{"Part.prd", ZELINS_PRD, Kind::Prerequisite, "GEOM", "", 1},
          {"Draft.prd", ZELINS_PRD, Kind::Prerequisite, "GEOM", "", 1},
          {"GEOM.1", ZELINS_FSP, Kind::Prerequisite, "GEOM", "", 1},
          {"GEOM.1", ZELINS_FSP, Kind::Framework, "GEOM", "", 1},
          {"GEOM.2", ZELINS_FSP, Kind::Prerequisite, "GEOM", "", 1},
          {"GEOM.2", ZELINS_FSP, Kind::Framework, "GEOM", "", 1}}},
        {"GEOM",
         ZELINS_documentation,
         false,
         {{"PartDoc.prd", ZELINS_PDO, Kind::Prerequisite, "GEOM", "", 1}}},
        {"Link.prd",
         ZELINS_code,
         false,
         {{"Part.prd", ZELINS_PRD, Kind::IfRequisite, "Link.prd", "Draft.prd", 1}}},
        {"GEOM.2",
         ZELINS_code,
         false,
         {{"SUITE.2", ZELINS_SPK, Kind::ServicePack, "GEOM.2", "GEOM", 1}}},
        // SUITE.1 is below the installation's service-pack level: its pair holds no more.
        {"GEOM.1", ZELINS_code, false, {}},
        {"NoSuch", ZELINS_code, true, {}},
        {"BASE",
         ZELINS_code,
         true,
         {{"GEOM", ZELINS_FWK, Kind::Prerequisite, "BASE", "", 1},
          {"Part.prd", ZELINS_PRD, Kind::Prerequisite, "BASE", "", 1},
          {"Draft.prd", ZELINS_PRD, Kind::Prerequisite, "GEOM", "", 2},
          {"Link.prd", ZELINS_PRD, Kind::Prerequisite, "Part.prd", "", 2},
          {"GEOM.1", ZELINS_FSP, Kind::Prerequisite, "GEOM", "", 2},
          {"GEOM.1", ZELINS_FSP, Kind::Framework, "GEOM", "", 2},
          {"GEOM.2", ZELINS_FSP, Kind::Prerequisite, "GEOM", "", 2},
          {"GEOM.2", ZELINS_FSP, Kind::Framework, "GEOM", "", 2},
          {"SUITE.2", ZELINS_SPK, Kind::ServicePack, "GEOM.2", "GEOM", 3},
          {"SUITE.2.1", ZELINS_HFX, Kind::Prerequisite, "SUITE.2", "", 4}}},
    };
    for (const Row& row : rows) {
        const auto needs = ZELGetNeededBy(*loaded.inventory, row.name, row.type, row.recursive);
        ASSERT_TRUE(needs.ok()) << row.name << ": " << needs.error().message;
        EXPECT_EQ(*needs, row.needs) << row.name << " " << ZELINSTypeName[row.type];
    }
}

TEST_F(ReverseDepsTest, WithoutRecursionOnlyTheDirectNeedsCome) {
    const Loaded loaded = LoadInventory(kInventory);
    const auto direct = ZELGetNeededBy(*loaded.inventory, "BASE", ZELINS_code, false);
    ASSERT_TRUE(direct.ok()) << direct.error().message;
    EXPECT_EQ(*direct, (std::vector<ZELINSNeed>{
                           {"GEOM", ZELINS_FWK, Kind::Prerequisite, "BASE", "", 1},
                           {"Part.prd", ZELINS_PRD, Kind::Prerequisite, "BASE", "", 1}}));
    // An inventory whose load failed needs nothing.
    ZELINSInstToc unloaded;
    EXPECT_EQ(ZELGetNeededBy(unloaded, "BASE", ZELINS_code, true), std::vector<ZELINSNeed>());
}

TEST_F(ReverseDepsTest, WhatAUnitNeeds) {
    const Loaded loaded = LoadInventory(kInventory);
    struct Row {
        const char* name;
        ZELINSType type;
        bool recursive;
        std::vector<ZELINSNeed> needs;
    };
    const Row rows[] = {
        // Its prerequisites, then its pair, in force since Draft.prd is installed.
        {"Part.prd",
         ZELINS_code,
         false,
         {{"Part.prd", ZELINS_PRD, Kind::Prerequisite, "BASE", "", 1},
          {"Part.prd", ZELINS_PRD, Kind::Prerequisite, "GEOM", "", 1},
          {"Part.prd", ZELINS_PRD, Kind::IfRequisite, "Link.prd", "Draft.prd", 1}}},
        // A prerequisite listed twice is needed once; a pair whose condition is absent is
        // not in force.
        {"Draft.prd",
         ZELINS_code,
         false,
         {{"Draft.prd", ZELINS_PRD, Kind::Prerequisite, "GEOM", "", 1}}},
        {"Opt.prd", ZELINS_code, false, {}},
        {"GEOM.1",
         ZELINS_code,
         false,
         {{"GEOM.1", ZELINS_FSP, Kind::Prerequisite, "GEOM", "", 1},
          {"GEOM.1", ZELINS_FSP, Kind::Framework, "GEOM", "", 1}}},
        // A superseded service pack's pairs hold no more.
        {"SUITE.1", ZELINS_code, false, {}},
        {"SUITE.2.1",
         ZELINS_code,
         true,
         {{"SUITE.2.1", ZELINS_HFX, Kind::Prerequisite, "SUITE.2", "", 1},
          {"SUITE.2", ZELINS_SPK, Kind::ServicePack, "GEOM.2", "GEOM", 2},
          {"GEOM.2", ZELINS_FSP, Kind::Prerequisite, "GEOM", "", 3},
          {"GEOM.2", ZELINS_FSP, Kind::Framework, "GEOM", "", 3},
          {"GEOM", ZELINS_FWK, Kind::Prerequisite, "BASE", "", 4}}},
        // Each unit's needs once, at the depth it is first reached, in TOC order; the unit
        // asked about is not reached again through the pair that names it.
        {"Link.prd",
         ZELINS_code,
         true,
         {{"Link.prd", ZELINS_PRD, Kind::Prerequisite, "Part.prd", "", 1},
          {"Link.prd", ZELINS_PRD, Kind::Prerequisite, "Draft.prd", "", 1},
          {"Part.prd", ZELINS_PRD, Kind::Prerequisite, "BASE", "", 2},
          {"Part.prd", ZELINS_PRD, Kind::Prerequisite, "GEOM", "", 2},
          {"Part.prd", ZELINS_PRD, Kind::IfRequisite, "Link.prd", "Draft.prd", 2},
          {"Draft.prd", ZELINS_PRD, Kind::Prerequisite, "GEOM", "", 2},
          {"GEOM", ZELINS_FWK, Kind::Prerequisite, "BASE", "", 3}}},
        {"PartDoc.prd",
         ZELINS_documentation,
         false,
         {{"PartDoc.prd", ZELINS_PDO, Kind::Prerequisite, "GEOM", "", 1}}},
        {"PartDoc.prd", ZELINS_code, true, {}},
        {"NoSuch", ZELINS_code, true, {}},
    };
    for (const Row& row : rows) {
        const auto needs = ZELGetNeeds(*loaded.inventory, row.name, row.type, row.recursive);
        ASSERT_TRUE(needs.ok()) << row.name << ": " << needs.error().message;
        EXPECT_EQ(*needs, row.needs) << row.name << " " << ZELINSTypeName[row.type];
    }
}

TEST_F(ReverseDepsTest, AMissingUnitIsNamedAndNeedsNothingFurther) {
    const Loaded loaded =
        LoadInventory({Unit("code", "FWK", "BASE"), Unit("code", "PRD", "Tool.prd", "BASE GONE ")});
    EXPECT_EQ(
        ZELGetNeeds(*loaded.inventory, "Tool.prd", ZELINS_code, true),
        (std::vector<ZELINSNeed>{{"Tool.prd", ZELINS_PRD, Kind::Prerequisite, "BASE", "", 1},
                                 {"Tool.prd", ZELINS_PRD, Kind::Prerequisite, "GONE", "", 1}}));
    ZELINSInstToc unloaded;
    EXPECT_EQ(ZELGetNeeds(unloaded, "BASE", ZELINS_code, true), std::vector<ZELINSNeed>());
}

// A null name is the caller's mistake, not a unit that nothing needs.
TEST_F(ReverseDepsTest, ANullNameIsAnError) {
    const Loaded loaded = LoadInventory(kInventory);
    const auto neededBy = ZELGetNeededBy(*loaded.inventory, nullptr, ZELINS_code, false);
    ASSERT_FALSE(neededBy.ok());
    EXPECT_EQ(neededBy.error(),
              (ZELError{ZELErrorCode::InvalidArgument, "ZELGetNeededBy: no name", ""}));
    const auto needs = ZELGetNeeds(*loaded.inventory, nullptr, ZELINS_code, true);
    ASSERT_FALSE(needs.ok());
    EXPECT_EQ(needs.error(), (ZELError{ZELErrorCode::InvalidArgument, "ZELGetNeeds: no name", ""}));
}

TEST_F(ReverseDepsTest, RemovalChecks) {
    const Loaded loaded = LoadInventory(kInventory);
    struct Row {
        std::vector<std::string> names;
        ZELINSRemovalCheck check;
    };
    const Row rows[] = {
        // A framework that two framework service packs belong to: what stays would not load.
        {{"GEOM"},
         {{"GEOM"},
          {},
          {{"Part.prd", ZELINS_PRD, Kind::Prerequisite, "GEOM", "", 1},
           {"Draft.prd", ZELINS_PRD, Kind::Prerequisite, "GEOM", "", 1},
           {"GEOM.1", ZELINS_FSP, Kind::Prerequisite, "GEOM", "", 1},
           {"GEOM.1", ZELINS_FSP, Kind::Framework, "GEOM", "", 1},
           {"GEOM.2", ZELINS_FSP, Kind::Prerequisite, "GEOM", "", 1},
           {"GEOM.2", ZELINS_FSP, Kind::Framework, "GEOM", "", 1}},
          {{BreakKind::NoFramework, "GEOM.1", "GEOM", ""},
           {BreakKind::NoFramework, "GEOM.2", "GEOM", ""}},
          12,
          Verdict::Breaks}},
        {{"Link.prd"},
         {{"Link.prd"},
          {},
          {{"Part.prd", ZELINS_PRD, Kind::IfRequisite, "Link.prd", "Draft.prd", 1}},
          {},
          12,
          Verdict::Allowed}},
        // With Draft.prd gone the pair is no longer in force, and Link.prd goes with it.
        {{"Link.prd", "Draft.prd"}, {{"Link.prd", "Draft.prd"}, {}, {}, {}, 11, Verdict::Allowed}},
        // Without SUITE.2 the level falls to 1, and SUITE.1's pair holds again.
        {{"SUITE.2.1", "SUITE.2", "GEOM.2", "GEOM.1"},
         {{"SUITE.2.1", "SUITE.2", "GEOM.2", "GEOM.1"},
          {},
          {{"SUITE.1", ZELINS_SPK, Kind::ServicePack, "GEOM.1", "GEOM", 1}},
          {},
          9,
          Verdict::Needed}},
        // Names given twice count once; names of another type are not found.
        {{"NoSuch", "Opt.prd", "PartDoc.prd", "Opt.prd"},
         {{"Opt.prd"}, {"NoSuch", "PartDoc.prd"}, {}, {}, 12, Verdict::NotFound}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ZELCheckRemoval(*loaded.inventory, row.names, ZELINS_code), row.check)
            << row.names.front();
    }
    // The inventory itself is left as it was.
    EXPECT_EQ(loaded.inventory->GetNbToc(), static_cast<int>(kInventory.size()));
}

TEST_F(ReverseDepsTest, RemovalsThatLeaveNoLoadableInventory) {
    // The first line gives the operating system that every later code line must have.
    const Loaded loaded = LoadInventory({Unit("code", "FWK", "A"),
                                         Unit("documentation", "FWK", "D", "", "", 0, "OSB"),
                                         Unit("code", "FWK", "C")});
    const std::string path = dir_.File("control/PRESENT");
    const ZELINSRemovalCheck header =
        ZELCheckRemoval(*loaded.inventory, {"A"}, ZELINS_code).value();
    EXPECT_EQ(
        header.breaks,
        (std::vector<ZELINSLoadBreak>{
            {BreakKind::HeaderMismatch, "", "",
             "ZELINSToc::SetOS: Operating system mismatch on line number 2 from file " + path +
                 ":\nOSB operating system expected, and OSA operating system found\n"}}));
    EXPECT_EQ(header.verdict, Verdict::Breaks);

    // The documentation line alone is an inventory of its own operating system.
    const ZELINSRemovalCheck both =
        ZELCheckRemoval(*loaded.inventory, {"C", "A"}, ZELINS_code).value();
    EXPECT_EQ(both.breaks, std::vector<ZELINSLoadBreak>());
    EXPECT_EQ(both.entriesLeft, 1);

    const Loaded single = LoadInventory({Unit("code", "FWK", "A")});
    EXPECT_EQ(ZELCheckRemoval(*single.inventory, {"A"}, ZELINS_code).value().breaks,
              (std::vector<ZELINSLoadBreak>{{BreakKind::Empty, "", "", ""}}));

    // An inventory that did not load cannot be checked: the removal is never let through.
    ZELINSInstToc unloaded;
    const ZELResult<ZELINSRemovalCheck> unchecked = ZELCheckRemoval(unloaded, {"A"}, ZELINS_code);
    ASSERT_FALSE(unchecked.ok());
    EXPECT_EQ(unchecked.error(), (ZELError{ZELErrorCode::NotLoaded,
                                           "ZELCheckRemoval: the inventory did not load", ""}));
}

// What forcing may override: the needs of units that stay, and nothing else.
TEST_F(ReverseDepsTest, ForceOverridesOnlyTheNeedsOfUnitsThatStay) {
    struct Row {
        Verdict verdict;
        bool allowed;
        bool forced;
    };
    const Row rows[] = {
        {Verdict::Allowed, true, true},
        {Verdict::NotFound, false, false},
        {Verdict::Breaks, false, false},
        {Verdict::Needed, false, true},
    };
    for (const Row& row : rows) {
        ZELINSRemovalCheck check;
        check.verdict = row.verdict;
        EXPECT_EQ(check.Allows(false), row.allowed) << static_cast<int>(row.verdict);
        EXPECT_EQ(check.Allows(true), row.forced) << static_cast<int>(row.verdict);
    }
    // A name not found outweighs a break, and a break outweighs a need.
    const Loaded loaded = LoadInventory(kInventory);
    EXPECT_EQ(ZELCheckRemoval(*loaded.inventory, {"GEOM", "NoSuch"}, ZELINS_code).value().verdict,
              Verdict::NotFound);
}

} // namespace
