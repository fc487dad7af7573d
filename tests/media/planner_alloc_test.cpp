// The planners' outputs when an allocation fails: the message of the planner, all bits
// set, and nothing handed over or left allocated (the sanitizer build checks the last).

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/plan_handout.h"
#include "planner_support.h"

namespace {

using plantest::kFailed;
using plantest::kUntouched;
using plantest::Names;
using plantest::Outcome;
using plantest::Unit;

// Fails the n-th allocation (counted from 1 over every kind); the others succeed.
class FailingAllocator : public zel::PlanAllocator {
  public:
    // With failAt 0 no request fails, because the first one is already number 1; the object then
    // only counts.
    explicit FailingAllocator(int failAt) : failAt_(failAt) {}
    // Requests that do not fail go to the base class, so the planner works with real memory and
    // has to release it. Each override must ask Fails exactly once, since asking is what counts
    // the request.
    _TabcharNameLength* Names(std::size_t n) override {
        return Fails() ? nullptr : zel::PlanAllocator::Names(n);
    }
    char* Marks(std::size_t n) override { return Fails() ? nullptr : zel::PlanAllocator::Marks(n); }
    void* Block(std::size_t bytes) override {
        return Fails() ? nullptr : zel::PlanAllocator::Block(bytes);
    }
    int Calls() const { return calls_; }

  private:
    // Counts before comparing, so the failed request is included in Calls. Only one number
    // matches, and requests after the failure succeed again.
    bool Fails() { return ++calls_ == failAt_; }
    int failAt_;
    int calls_ = 0;
};

// A needs B: two units planned, both in the on-media list.
std::vector<std::string> Medium() {
    Unit a;
    a.name = "A";
    a.prereqs = "B";
    a.size = 10;
    Unit b;
    b.name = "B";
    b.seq = 4;
    b.size = 20;
    return plantest::MediaLines({a, b});
}

// Runs GetSize for A with the marks and the on-media list asked for as well, so that all its
// allocations take place. The message is copied into a string before the info message is cleared.
Outcome CallGetSize(plantest::Setup& setup, zel::PlanAllocator& allocator) {
    plantest::Outputs out;
    const Names names{"A"};
    ZELINSToc::sResetInfoMsg();
    const uint64_t result = zel::PlanGetSize(
        setup.Media(), names.Data(), names.Size(), ZELINS_code, 0, &out.nbToInstall, out.tabName,
        nullptr, &out.tabMedia, &out.nbOnMedia, &out.tabOnMedia, allocator);
    const std::string message = ZELINSToc::sGetInfoMsg().ConvertToChar();
    ZELINSToc::sClearInfoMsg();
    return plantest::Capture(result, out, true, message);
}

// Only the result and the message are set. The other members keep their defaults, so comparing
// with this also demands that no count, names or on-media list was handed over.
Outcome Refused(const std::string& message) {
    Outcome o;
    o.result = kFailed;
    o.message = message;
    return o;
}

TEST(PlannerAllocation, GetSizeHandsOverEverythingWhenNothingFails) {
    plantest::Setup setup(Medium());
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    FailingAllocator never(0);
    Outcome expected;
    // A and B have 10 + 20 bytes, and the 400 bytes of code come on top. In the planned list the
    // mark follows the name after a colon.
    expected.result = 430;
    expected.count = 2;
    expected.planned = std::vector<std::string>{"A:1", "B:1"};
    expected.onMediaCount = 2;
    expected.onMedia = std::vector<std::string>{"A", "B"};
    EXPECT_EQ(CallGetSize(setup, never), expected);
    // Names, marks, the on-media array and its two blocks.
    EXPECT_EQ(never.Calls(), 5);
}

struct FailureCase {
    int failAt;
    const char* message;
};

class GetSizeAllocationFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(GetSizeAllocationFailure, LeavesTheOutputsAsTheCallerHadThem) {
    plantest::Setup setup(Medium());
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    FailingAllocator allocator(GetParam().failAt);
    EXPECT_EQ(CallGetSize(setup, allocator), Refused(GetParam().message));
}

// The later the failure, the more has to be undone: at request 5 the names, the marks, the
// on-media array and its first block already exist. The two on-media failures share the text that
// a full to-install list gives, so the message alone does not tell them apart.
INSTANTIATE_TEST_SUITE_P(
    EachAllocation, GetSizeAllocationFailure,
    testing::Values(FailureCase{1, " ZELInsMediaToc =  Allocation TabName  failed \n"},
                    FailureCase{2, " ZELInsMediaToc =  Allocation TabMedia  failed \n"},
                    // The on-media array, then its second block, the first one made.
                    FailureCase{3, "ZELINSMediaToc::GetSize: internal error nbtoinstall"},
                    FailureCase{5, "ZELINSMediaToc::GetSize: internal error nbtoinstall"}),
    [](const testing::TestParamInfo<FailureCase>& info) {
        return "Allocation" + std::to_string(info.param.failAt);
    });

TEST(PlannerAllocation, GetSizeGAAndGetSizeSPKReportTheirOwnFailure) {
    Unit spk;
    spk.name = "SP.3";
    spk.pkg = "SPK";
    spk.ifreqs = "P/Q";
    spk.size = 5;
    Unit q;
    q.name = "Q";
    q.seq = 4;
    // P in the inventory meets the condition of the pair P/Q, so the pack's plan has Q as well.
    // Only GetSizeSPK below is given that inventory.
    plantest::Setup setup(plantest::MediaLines({spk, q}),
                          std::vector<std::string>{"code:PRD:P::::1:20120101120000:OSA:GA3:0:P:"});
    ASSERT_TRUE(setup.Loaded()) << setup.Error();

    // Failing the first or the second request gives the same message here, whereas GetSize has a
    // text for each. The text already in the message must stay in front of it.
    for (const int failAt : {1, 2}) {
        SCOPED_TRACE(failAt);
        plantest::Outputs ga;
        ZELUnicodeString gaMessage("before\n");
        FailingAllocator gaAllocator(failAt);
        const Names names{"SP.3"};
        const uint64_t gaResult =
            zel::PlanGetSizeGA(setup.Media(), names.Data(), 1, ZELINS_code, &ga.nbToInstall,
                               ga.tabName, gaMessage, nullptr, &ga.tabMedia, gaAllocator);
        EXPECT_EQ(plantest::Capture(gaResult, ga, true, gaMessage.ConvertToChar()),
                  Refused("before\nZELINSMediaToc::GetSizeGA : Allocation failed"));

        plantest::Outputs sp;
        ZELUnicodeString spMessage("before\n");
        FailingAllocator spAllocator(failAt);
        const uint64_t spResult =
            zel::PlanGetSizeSPK(setup.Media(), "SP.3", ZELINS_code, &sp.nbToInstall, sp.tabName,
                                spMessage, setup.Inst(), &sp.tabMedia, spAllocator);
        EXPECT_EQ(plantest::Capture(spResult, sp, true, spMessage.ConvertToChar()),
                  Refused("before\nZELINSMediaToc::GetSizeSPK : Allocation failed"));
    }
}

TEST(PlannerAllocation, FailuresBeforeTheOutputsAllocateNothing) {
    plantest::Setup setup(Medium());
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    FailingAllocator counting(0);
    plantest::Outputs out;
    // X is not on the medium and the allocator does not fail, so the refusal comes from the
    // request itself. No calls at all means that the planner allocates its outputs only after the
    // names have been resolved.
    const Names names{"X"};
    ZELINSToc::sResetInfoMsg();
    EXPECT_EQ(zel::PlanGetSize(setup.Media(), names.Data(), 1, ZELINS_code, 0, &out.nbToInstall,
                               out.tabName, nullptr, &out.tabMedia, &out.nbOnMedia, &out.tabOnMedia,
                               counting),
              kFailed);
    ZELINSToc::sClearInfoMsg();
    EXPECT_EQ(counting.Calls(), 0);
    EXPECT_EQ(out.nbToInstall, kUntouched);
    EXPECT_EQ(out.nbOnMedia, kUntouched);
}

} // namespace
