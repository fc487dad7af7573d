// ZELExplainPlan beside the planners: its refusals, and that it leaves the information
// message and the planners' outputs alone. The reasons themselves are checked by every
// planner scenario.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "planner_support.h"
#include "zeltoc/plan_reason.h"

namespace {

using plantest::kFailed;
using plantest::kUntouched;
using plantest::Names;
using plantest::Unit;

// A needs B and carries G/H; G is installed.
class ExplainPlan : public testing::Test {
  protected:
    // Static because it needs no fixture state: it runs while setup_ is still being initialised. H
    // has seq 4 and B seq 5, although B's line comes first.
    static std::vector<std::string> Medium() {
        Unit a;
        a.name = "A";
        a.prereqs = "B";
        a.ifreqs = "G/H";
        a.size = 1;
        Unit b;
        b.name = "B";
        b.seq = 5;
        Unit h;
        h.name = "H";
        h.seq = 4;
        return plantest::MediaLines({a, b, h});
    }
    // A fatal failure in SetUp makes googletest skip the test body, so the tests use Media() and
    // Inst() without checking the load again.
    void SetUp() override { ASSERT_TRUE(setup_.Loaded()) << setup_.Error(); }

    // The fields follow Unit::InventoryLine: type, pkg, name, an empty field, empty prereqs and
    // ifreqs, then size 1. G is only in this inventory, not on the medium.
    plantest::Setup setup_{Medium(),
                           std::vector<std::string>{"code:PRD:G::::1:20120101120000:OSA:GA3:0:G:"}};
    Names request_{"A"};
};

TEST_F(ExplainPlan, RecordsEachPlannedUnitWithItsReason) {
    uint64_t n = kUntouched;
    ZELINSPlanReason* reasons = nullptr;
    // The sizes of A, H and B add up to 1, so 401 is 400 more than their plain sum.
    EXPECT_EQ(ZELExplainPlan(&setup_.Media(), ZELINS_PLANNER_SIZE, request_.Data(), 1, ZELINS_code,
                             0, 0, setup_.Inst(), &n, &reasons, nullptr),
              401u);
    // Ownership is taken before the ASSERT below, which returns early on failure and would
    // otherwise leak the array. The count check also guards the indexing in the loop.
    std::unique_ptr<ZELINSPlanReason[]> owned(reasons);
    ASSERT_EQ(n, 3u);
    struct Expected {
        const char* name;
        int kind;
        const char* from;
        const char* condition;
    };
    // The expected order A, H, B matches seq 3, 4, 5 and not the order of the lines in Medium. H
    // is there because G is installed, so its condition is G; reasons without a condition must
    // give an empty string, not null.
    const Expected expected[] = {{"A", ZELINS_REASON_REQUESTED, "", ""},
                                 {"H", ZELINS_REASON_IFREQ_INSTALLED, "A", "G"},
                                 {"B", ZELINS_REASON_PREREQUISITE, "A", ""}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(reasons[i].name, expected[i].name);
        EXPECT_EQ(reasons[i].kind, expected[i].kind);
        EXPECT_STREQ(reasons[i].from, expected[i].from);
        EXPECT_STREQ(reasons[i].condition, expected[i].condition);
    }
}

TEST_F(ExplainPlan, LeavesTheInformationMessageAlone) {
    ZELINSToc::sResetInfoMsg();
    ZELINSToc::sAppendInfoMsg("earlier\n");
    const Names missing{"X"};
    uint64_t n = kUntouched;
    ZELINSPlanReason* reasons = nullptr;
    // The caller's string already holds text, so the check below shows that the refusal is
    // appended to it while the information message keeps only its own line.
    ZELUnicodeString message("mine\n");
    EXPECT_EQ(ZELExplainPlan(&setup_.Media(), ZELINS_PLANNER_SIZE, missing.Data(), 1, ZELINS_code,
                             0, 0, setup_.Inst(), &n, &reasons, &message),
              kFailed);
    // A name that is not found counts as a planner failure: the count goes from kUntouched to 0,
    // unlike the argument refusals in the next test.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(reasons, nullptr);
    EXPECT_STREQ(message.ConvertToChar(), "mine\nX code is not found on the media\n");
    EXPECT_STREQ(ZELINSToc::sGetInfoMsg().ConvertToChar(), "earlier\n");
    ZELINSToc::sClearInfoMsg();
}

TEST_F(ExplainPlan, RefusesWhatItCannotAnswerWithoutWritingAnything) {
    ZELINSMediaToc& media = setup_.Media();
    // Only its address matters: a pointer still equal to &marker shows that the call did not write
    // the output. It is a local object, so reasons must not be deleted in this test.
    ZELINSPlanReason marker{};
    struct Call {
        const char* label;
        const ZELINSMediaToc* media;
        ZELINSPlanner planner;
        uint64_t nbNames;
        bool withOutputs;
    };
    // Each row spoils one argument and keeps the others usable, so a refusal can be traced to that
    // argument.
    const Call calls[] = {{"no medium", nullptr, ZELINS_PLANNER_SIZE, 1, true},
                          {"no outputs", &media, ZELINS_PLANNER_SIZE, 1, false},
                          {"unknown planner", &media, static_cast<ZELINSPlanner>(7), 1, true}};
    for (const Call& call : calls) {
        SCOPED_TRACE(call.label);
        uint64_t n = kUntouched;
        ZELINSPlanReason* reasons = &marker;
        EXPECT_EQ(ZELExplainPlan(call.media, call.planner, request_.Data(), call.nbNames,
                                 ZELINS_code, 0, 0, setup_.Inst(), call.withOutputs ? &n : nullptr,
                                 call.withOutputs ? &reasons : nullptr, nullptr),
                  kFailed);
        // Without outputs the call received null pointers and never saw these variables, so there
        // is nothing to compare.
        if (call.withOutputs) {
            EXPECT_EQ(n, kUntouched);
            EXPECT_EQ(reasons, &marker);
        }
    }
    // The service-pack planner explains one service pack.
    const Names two{"A", "B"};
    // This refusal does write its outputs: starting from kUntouched and &marker, they must end as
    // 0 and null.
    uint64_t n = kUntouched;
    ZELINSPlanReason* reasons = &marker;
    EXPECT_EQ(ZELExplainPlan(&media, ZELINS_PLANNER_SPK, two.Data(), two.Size(), ZELINS_code, 0, 0,
                             setup_.Inst(), &n, &reasons, nullptr),
              kFailed);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(reasons, nullptr);
}

} // namespace
