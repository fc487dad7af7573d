// The planners at their limits: 4096 units planned, closures over the whole medium, and
// each working list one element past its 4096.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "planner_support.h"

namespace {

using plantest::kFailed;
using plantest::Names;
using plantest::Outcome;
using plantest::Unit;

constexpr int kLimit = 4096;

std::string U(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "U%04d", i);
    return name;
}

// "P0000 P0001 ..." for count names of a prefix.
std::string NameList(const char* prefix, int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        char name[16];
        // Each name is followed by a blank, the separator in prerequisite lists, so the whole list
        // ends in one as well.
        std::snprintf(name, sizeof name, "%s%04d ", prefix, i);
        list += name;
    }
    return list;
}

// count units U0000.. of size 1, numbered from 3 in file order.
std::vector<Unit> Units(int count) {
    std::vector<Unit> units;
    for (int i = 0; i < count; ++i) {
        Unit unit;
        unit.name = U(i);
        unit.seq = 3 + i;
        // With size 1 the sum of a plan equals its number of units, so the totals in the tests
        // below also show how many units were counted.
        unit.size = 1;
        units.push_back(unit);
    }
    return units;
}

Names FirstNames(int count) {
    Names names;
    for (int i = 0; i < count; ++i) {
        names.Add(U(i));
    }
    return names;
}

// GetSizeGA refuses a request that is too long with this same text, the name GetSize in it
// included.
const std::string kNbToInstall = "ZELINSMediaToc::GetSize: internal error nbtoinstall";

Outcome Refused(const std::string& message) {
    Outcome o;
    o.result = kFailed;
    o.message = message;
    return o;
}

TEST(PlannerLimits, PlansExactly4096Units) {
    plantest::Setup setup(plantest::MediaLines(Units(kLimit)));
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    // The on-media list is not asked for, since its own limit would refuse this request. The
    // planned entries come back as bare names, with no mark after them. The total below is 4096
    // units of size 1 plus the 400 bytes of code.
    const Outcome o =
        plantest::RunGetSize(setup.Media(), FirstNames(kLimit), ZELINS_code, 0, nullptr, false);
    EXPECT_EQ(o.result, uint64_t{kLimit + 400});
    ASSERT_TRUE(o.planned);
    ASSERT_EQ(o.planned->size(), std::size_t{kLimit});
    EXPECT_EQ(o.planned->front(), "U0000");
    EXPECT_EQ(o.planned->back(), "U4095");
    EXPECT_EQ(o.message, "");
}

TEST(PlannerLimits, OneUnitPast4096PlannedFails) {
    // U0000 needs U4096: the second pass finds the to-install list full.
    std::vector<Unit> units = Units(kLimit + 1);
    // The request alone fills the list to exactly 4096; U4096 is not requested and comes in only
    // through this prerequisite.
    units[0].prereqs = U(kLimit);
    plantest::Setup setup(plantest::MediaLines(units));
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    EXPECT_EQ(plantest::RunGetSize(setup.Media(), FirstNames(kLimit), ZELINS_code, 0, nullptr),
              Refused(kNbToInstall));
}

TEST(PlannerLimits, RequestOf4097NamesFailsBeforeAnyOutput) {
    // Only U0000 to U0003 exist, yet the refusal is about the limit and not about unknown names,
    // so the length of the request decides before the names do.
    plantest::Setup setup(plantest::MediaLines(Units(4)));
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    const Names names = FirstNames(kLimit + 1);
    EXPECT_EQ(plantest::RunGetSize(setup.Media(), names, ZELINS_code, 0, nullptr, true, true),
              Refused(kNbToInstall));

    plantest::Outputs out;
    ZELUnicodeString message;
    EXPECT_EQ(setup.Media().GetSizeGA(names.Data(), names.Size(), ZELINS_code, &out.nbToInstall,
                                      out.tabName, message, nullptr, &out.tabMedia),
              kFailed);
    EXPECT_EQ(plantest::Capture(kFailed, out, true, message.ConvertToChar()),
              Refused(kNbToInstall));
}

// A chain U0000 -> U0001 -> ... closes over the whole medium, one pass a unit.
TEST(PlannerLimits, ClosesAChainOver4096Units) {
    std::vector<Unit> units = Units(kLimit);
    // U0000 gets number 4098 and U4095 gets 3. The closure reaches U0000 first and U4095 last,
    // while the plan is sorted by sequence number, so the expected order is the reverse of the
    // discovery. The last unit gets no prerequisite, as there is no U4096 on this medium.
    for (int i = 0; i < kLimit; ++i) {
        // Numbered backwards, so that the plan's order is not the order of discovery.
        units[static_cast<std::size_t>(i)].seq = 3 + kLimit - 1 - i;
        if (i + 1 < kLimit) {
            units[static_cast<std::size_t>(i)].prereqs = U(i + 1);
        }
    }
    plantest::Setup setup(plantest::MediaLines(units));
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    const Names request{U(0)};
    const Outcome o = plantest::RunGetSize(setup.Media(), request, ZELINS_code, 0, nullptr, false);
    ASSERT_TRUE(o.planned);
    ASSERT_EQ(o.planned->size(), std::size_t{kLimit});
    EXPECT_EQ(o.planned->front(), "U4095"); // sequence number 3
    EXPECT_EQ(o.planned->at(1), "U4094");
    EXPECT_EQ(o.planned->back(), "U0000");
    EXPECT_EQ(o.result, uint64_t{kLimit + 400});

    uint64_t n = 0;
    ZELINSPlanReason* reasons = nullptr;
    // The explanation must reach the same total as GetSize and give its reasons in the plan's
    // order: U4095, needed by U4094, comes first and the requested U0000 last.
    EXPECT_EQ(ZELExplainPlan(&setup.Media(), ZELINS_PLANNER_SIZE, request.Data(), request.Size(),
                             ZELINS_code, 0, 0, nullptr, &n, &reasons, nullptr),
              o.result);
    // The caller owns the array and releases it with delete[]. The owner is set up before the next
    // assertion, which leaves the function when it fails and would otherwise leak the array.
    std::unique_ptr<ZELINSPlanReason[]> owned(reasons);
    ASSERT_EQ(n, uint64_t{kLimit});
    EXPECT_STREQ(reasons[0].name, "U4095");
    EXPECT_EQ(reasons[0].kind, ZELINS_REASON_PREREQUISITE);
    EXPECT_STREQ(reasons[0].from, "U4094");
    EXPECT_EQ(reasons[kLimit - 1].kind, ZELINS_REASON_REQUESTED);
}

TEST(PlannerLimits, ClosesAFanOver4096UnitsWithGetSizeGA) {
    std::vector<Unit> units = Units(kLimit);
    // Every other unit is a direct prerequisite of U0000, so this closure is wide and one step
    // deep, the opposite of the chain above.
    for (int i = 1; i < kLimit; ++i) {
        units[0].prereqs += U(i) + " ";
    }
    plantest::Setup setup(plantest::MediaLines(units));
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    const Names request{U(0)};
    plantest::Outputs out;
    ZELUnicodeString message;
    // GetSizeGA adds no 400 bytes of code, so the total is the plain 4096. The null last argument
    // shows that the marks need not be asked for.
    EXPECT_EQ(setup.Media().GetSizeGA(request.Data(), 1, ZELINS_code, &out.nbToInstall, out.tabName,
                                      message, nullptr, nullptr),
              uint64_t{kLimit});
    EXPECT_EQ(out.nbToInstall, uint64_t{kLimit});
    EXPECT_STREQ(message.ConvertToChar(), "");
}

// The on-media list has a limit of its own: once it holds 4096 numbers no more unit is
// planned, so asking for it plans at most 4095 units.
TEST(PlannerLimits, OnMediaListFullRefusesTheNextUnit) {
    plantest::Setup setup(plantest::MediaLines(Units(kLimit)));
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    EXPECT_EQ(plantest::RunGetSize(setup.Media(), FirstNames(kLimit), ZELINS_code, 0, nullptr,
                                   false, true),
              Refused(kNbToInstall));

    // One name fewer fits, and the total is 4095 + 400 = 4495.
    const Outcome o = plantest::RunGetSize(setup.Media(), FirstNames(kLimit - 1), ZELINS_code, 0,
                                           nullptr, false, true);
    EXPECT_EQ(o.result, uint64_t{kLimit - 1 + 400});
    ASSERT_TRUE(o.onMedia);
    EXPECT_EQ(o.onMedia->size(), std::size_t{kLimit - 1});

    // The explanation plans as GetSize does with or without that list.
    const Names all = FirstNames(kLimit);
    // The same 4096 names are refused with the list and planned without it. After the refusal n is
    // still 0, and delete[] does nothing for a null pointer, so one line serves both rounds.
    for (const int withOnMedia : {1, 0}) {
        uint64_t n = 0;
        ZELINSPlanReason* reasons = nullptr;
        EXPECT_EQ(ZELExplainPlan(&setup.Media(), ZELINS_PLANNER_SIZE, all.Data(), all.Size(),
                                 ZELINS_code, 0, withOnMedia, nullptr, &n, &reasons, nullptr),
                  withOnMedia ? kFailed : uint64_t{kLimit + 400});
        delete[] reasons;
        EXPECT_EQ(n, withOnMedia ? 0u : uint64_t{kLimit});
    }
}

struct ListLimitCase {
    // Also the name of the test, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    // A function and not a ready list, so the thousands of names are built when the case runs and
    // not when the tests are registered.
    std::function<std::vector<Unit>()> medium;
    bool withInventory;
    int mediaSizeFlag;
    std::string message;
    std::vector<std::string> request = {"A"};
};

void PrintTo(const ListLimitCase& c, std::ostream* os) {
    *os << c.label;
}

class PlannerListLimit : public testing::TestWithParam<ListLimitCase> {};

TEST_P(PlannerListLimit, FailsWithItsMessage) {
    const ListLimitCase& c = GetParam();
    // The inventory holds G, the condition of the pairs below.
    plantest::Setup setup(plantest::MediaLines(c.medium()),
                          c.withInventory ? std::optional<std::vector<std::string>>(
                                                {"code:PRD:G::::1:20120101120000:OSA:GA3:0:G:"})
                                          : std::nullopt);
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    EXPECT_EQ(plantest::RunGetSize(setup.Media(), Names(c.request), ZELINS_code, c.mediaSizeFlag,
                                   setup.Inst()),
              Refused(c.message));
}

Unit UnitA(const std::string& prereqs, const std::string& ifreqs, const char* name = "A") {
    Unit a;
    a.name = name;
    // A gets 3 and any name with another first letter gets 4, so the two units of one medium have
    // different sequence numbers.
    a.seq = name[0] == 'A' ? 3 : 4;
    a.prereqs = prereqs;
    a.ifreqs = ifreqs;
    return a;
}

// The end of each message names the list that ran full. In the first two cases A alone brings
// exactly 4096 entries, which still fit, and B adds the one too many. In the Scanned case A itself
// takes a place, so the last of its 4096 missing prerequisites is entry 4097.
INSTANTIATE_TEST_SUITE_P(
    EachList, PlannerListLimit,
    testing::Values(
        // 4097 distinct prerequisites of two units.
        ListLimitCase{
            "ToScanAfter",
            [] {
                return std::vector<Unit>{UnitA(NameList("P", kLimit), ""), UnitA("Q", "", "B")};
            },
            false,
            0,
            "ZELINSMediaToc::GetSize: internal error nbtoscanafter",
            {"A", "B"}},
        // 4097 distinct pairs of two units.
        ListLimitCase{"Ifreq",
                      [] {
                          // C0/R0 to C4095/R4095 fill the list, and C/R from B is the next one. No
                          // inventory is given, so pairs take up places even while their condition
                          // is not met.
                          std::string pairs;
                          for (int i = 0; i < kLimit; ++i) {
                              pairs += "C" + std::to_string(i) + "/R" + std::to_string(i) + " ";
                          }
                          return std::vector<Unit>{UnitA("", pairs), UnitA("", "C/R", "B")};
                      },
                      false,
                      0,
                      "ZELINSMediaToc::GetSize: internal error nbifreq",
                      {"A", "B"}},
        // 4096 prerequisites fill the next scan list; the pair's required unit, though
        // already among them, finds it full.
        ListLimitCase{"ToScanAfterFromAPair",
                      [] { return std::vector<Unit>{UnitA(NameList("P", kLimit), "G/P0000")}; },
                      true, 0, "ZELINSMediaToc::GetSize: internal error nbtoscanafter3"},
        // In media-size mode missing prerequisites are recorded as examined: A and 4095
        // of them fill the scanned list.
        ListLimitCase{"Scanned", [] { return std::vector<Unit>{UnitA(NameList("M", kLimit), "")}; },
                      false, 1, "ZELINSMediaToc::GetSize: internal error nbscanned2"}),
    [](const testing::TestParamInfo<ListLimitCase>& info) { return info.param.label; });

} // namespace
