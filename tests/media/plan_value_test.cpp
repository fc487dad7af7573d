// The plan value of GetPlan as a whole, totals that do not fit, and requests that give a
// count without names.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "planner_support.h"
#include "zeltoc/plan.h"

namespace {

using plantest::kFailed;
using plantest::kUntouched;
using plantest::Names;
using plantest::Unit;

// The expected messages below are compared whole, so key, parameters and rendered text must each
// match, down to a trailing line feed.
ZELINSPlanMessage Msg(std::string key, std::vector<std::string> params, std::string text) {
    return ZELINSPlanMessage{std::move(key), std::move(params), std::move(text)};
}

// Fields not set here keep the defaults of Unit: type code, package PRD, mark '1', no
// prerequisites and no pairs. The tests rely on this, so a changed default there shifts the
// expected plans here.
Unit Sized(const std::string& name, int seq, uint64_t size, uint64_t mediaSize = 0) {
    Unit unit;
    unit.name = name;
    unit.seq = seq;
    unit.size = size;
    unit.mediaSize = mediaSize;
    return unit;
}

// The worked closure with a framework and an installed unit in the request: A needs the
// framework B and carries the pair G/H; G is installed.
TEST(PlanValue, HoldsTheWholePlanOfOneRun) {
    Unit a = Sized("A", 10, 100, 7);
    a.prereqs = "B";
    a.ifreqs = "G/H";
    Unit b = Sized("B", 12, 30, 8);
    b.pkg = "FWK";
    b.mark = '2';
    // The pair G/H reads condition/required. H is not in the request; it joins the plan because A
    // carries the pair and G is installed. Without G in the inventory the expected units below
    // would not hold.
    const Unit h = Sized("H", 11, 20, 9);
    const Unit g = Sized("G", 13, 50);
    // G stands both on the medium and in the inventory. InventoryLine leaves out the mark, the
    // sequence number and the media size, which exist only on a medium's line.
    plantest::Setup setup(plantest::MediaLines({a, b, h, g}),
                          std::vector<std::string>{g.InventoryLine()});
    // The rest of the test needs the medium and the inventory loaded, so a failed load stops it
    // here and prints the loader's own message.
    ASSERT_TRUE(setup.Loaded()) << setup.Error();

    // Planner and type are left at their defaults. The expected total carries the 400 extra bytes
    // that the size planner adds in the cases further down.
    ZELINSPlanRequest request;
    request.names = {"A", "G"};
    request.onMedia = true;
    request.inst = setup.Inst();
    ZELINSPlan expected;
    expected.status = ZELINS_PLAN_PLANNED;
    // The sum is 100 for A, 20 for H and 30 for B, that is 150, and the total adds 400 to it. The
    // 50 bytes of G are not counted, because it is already installed.
    expected.total = 550;
    expected.sum = 150;
    // Units are expected by ascending sequence number, 10, 11, 12, although the medium lists B
    // before H. The last two strings say where a unit came from: the unit that called for it, then
    // the installed condition of the pair, so H has A and G, while the requested A has neither.
    expected.units = {{"A", ZELINS_code, ZELINS_PRD, "Label of A", '1', 10, 100, 7,
                       ZELINS_REASON_REQUESTED, "", ""},
                      {"H", ZELINS_code, ZELINS_PRD, "Label of H", '1', 11, 20, 9,
                       ZELINS_REASON_IFREQ_INSTALLED, "A", "G"},
                      {"B", ZELINS_code, ZELINS_FWK, "Label of B", '2', 12, 30, 8,
                       ZELINS_REASON_PREREQUISITE, "A", ""}};
    // G appears in this list although it is absent from the units: being installed keeps a name
    // out of the plan, not out of the names found on the medium.
    expected.onMedia = {"A", "H", "B", "G"};
    expected.messages = {Msg("", {"G", "code"}, "G code"),
                         Msg("GetSize.Msg_AlreadyInstalled", {"G", "code"},
                             "G code : already installed software\n")};
    EXPECT_EQ(setup.Media().GetPlan(request), expected);

    // Media-size mode counts the media sizes, in kilobytes.
    request.mediaSizeFlag = 1;
    // The media sizes 7, 9 and 8 give a sum of 24, which stays in bytes. The total is in kilobytes
    // and reads 1, so a small plan does not round down to 0. Everything else in the plan must stay
    // as in the first run.
    expected.total = 1;
    expected.sum = 24;
    expected.kilobytes = true;
    EXPECT_EQ(setup.Media().GetPlan(request), expected);
}

// The status tells the outcome by itself, whatever the total: another front end needs no
// rule of its own to tell a refusal from an empty plan or a hot fix the medium lacks.
TEST(PlanValue, TheStatusSaysWhatBecameOfTheRequest) {
    plantest::Setup setup(plantest::MediaLines({Sized("A", 3, 1)}));
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    struct Row {
        ZELINSPlanner planner;
        std::vector<std::string> names;
        ZELINSType type;
        ZELINSPlanStatus status;
        // Both ZELINS_PLAN_REFUSED and ZELINS_PLAN_NOT_ON_MEDIA are expected to count as refused,
        // while ZELINS_PLAN_NOTHING is not, even where its total is the failure value.
        bool refused;
        uint64_t total;
        std::string messages;
    };
    // The same one-byte unit A costs 401 with the size planner, 1 plus 400, and just 1 with the
    // hot-fix planner, which adds nothing to the unit's size.
    const Row rows[] = {
        {ZELINS_PLANNER_SIZE, {"A"}, ZELINS_code, ZELINS_PLAN_PLANNED, false, 401, ""},
        {ZELINS_PLANNER_SIZE,
         {},
         ZELINS_code,
         ZELINS_PLAN_NOTHING,
         false,
         0,
         " ZELInsMediaToc =  Nothing to install\n"},
        // GetSizeGA's empty plan: its total is the failure answer, yet nothing was refused.
        {ZELINS_PLANNER_GA,
         {},
         ZELINS_code,
         ZELINS_PLAN_NOTHING,
         false,
         kFailed,
         " ZELInsMediaToc =  Nothing to install\n"},
        {ZELINS_PLANNER_SIZE,
         {"Z"},
         ZELINS_code,
         ZELINS_PLAN_REFUSED,
         true,
         kFailed,
         "Z code is not found on the media\n"},
        {ZELINS_PLANNER_HFX, {"A"}, ZELINS_code, ZELINS_PLAN_PLANNED, false, 1, ""},
        {ZELINS_PLANNER_HFX,
         {"Z"},
         ZELINS_code,
         ZELINS_PLAN_NOT_ON_MEDIA,
         true,
         kFailed,
         "Prerequisite Z code is not found\n"},
        // A unit of another type is not the one asked for.
        {ZELINS_PLANNER_HFX,
         {"A"},
         ZELINS_documentation,
         ZELINS_PLAN_NOT_ON_MEDIA,
         true,
         kFailed,
         "Prerequisite A documentation is not found\n"},
    };
    for (const Row& row : rows) {
        ZELINSPlanRequest request;
        request.planner = row.planner;
        request.names = row.names;
        request.type = row.type;
        const ZELINSPlan plan = setup.Media().GetPlan(request).value();
        // Several rows share a planner, so the label joins the planner's number with the first
        // name, or "-" for an empty request, to show which row failed.
        const std::string what = std::to_string(row.planner) + " " +
                                 (row.names.empty() ? std::string("-") : row.names[0]);
        EXPECT_EQ(plan.status, row.status) << what;
        EXPECT_EQ(plan.Refused(), row.refused) << what;
        EXPECT_EQ(plan.total, row.total) << what;
        EXPECT_EQ(plan.MessageText(), row.messages) << what;
    }
    // The flat hot-fix planner answers as before: a failure, with the same message.
    ZELUnicodeString message;
    // The flat call has no status to return, so a hot fix missing from the medium shows up as all
    // bits set plus the message.
    EXPECT_EQ(setup.Media().GetSizeHFX("Z", ZELINS_code, message), kFailed);
    EXPECT_EQ(message.str(), "Prerequisite Z code is not found\n");
}

struct TooLargeCase {
    const char* what;
    ZELINSPlanner planner;
    std::vector<Unit> units;
    std::vector<std::string> names;
    int mediaSizeFlag;
    // The planner's result: all bits set, or the total for the cases that still fit.
    uint64_t result;
    // This name goes into the expected message text and is also the message's single parameter, so
    // it must be spelled as the method is.
    const char* plannerName;
};

// GoogleTest finds this overload through the namespace of TooLargeCase and prints the description
// when a case fails, instead of the raw bytes of the struct.
void PrintTo(const TooLargeCase& c, std::ostream* os) {
    *os << c.what;
}

// Two of these add up to 2^64, which wraps to 0 in 64 bits. One of them plus one less than it
// gives 2^64 - 1, the failure value itself, without wrapping.
constexpr uint64_t kHalf = uint64_t{1} << 63;

// The pack's pair P/Q calls for Q once P is installed. The test puts P into the inventory, so the
// sizes of the pack and of Q are added together.
Unit Pack(uint64_t size) {
    Unit unit = Sized("SP.3", 3, size);
    unit.pkg = "SPK";
    unit.ifreqs = "P/Q";
    unit.spkLevel = 3;
    return unit;
}

class TotalTooLarge : public testing::TestWithParam<TooLargeCase> {};

// The planner refuses with its message, and the plan value says the same.
TEST_P(TotalTooLarge, RefusesRatherThanWraps) {
    const TooLargeCase& c = GetParam();
    // P is written to the inventory for each case but is not a unit of any medium; it matters to
    // the service-pack case, where it meets the condition of P/Q.
    Unit p = Sized("P", 20, 1);
    plantest::Setup setup(plantest::MediaLines(c.units),
                          std::vector<std::string>{p.InventoryLine()});
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    ZELINSMediaToc& media = setup.Media();
    const Names names(c.names);
    // A case that still fits expects an empty text, so a stray message on a successful call fails
    // the test too.
    const std::string message = c.result == kFailed
                                    ? std::string("ZELINSMediaToc::") + c.plannerName +
                                          ": the total size is too large to be counted\n"
                                    : std::string();

    plantest::Outputs out;
    ZELUnicodeString text;
    uint64_t result = 0;
    // GetSize reports through the shared information message, whereas the other three planners
    // fill the text passed to them. The reset keeps earlier text out of the comparison, and the
    // message is copied into text before sClearInfoMsg runs.
    ZELINSToc::sResetInfoMsg();
    switch (c.planner) {
    case ZELINS_PLANNER_SIZE:
        result = media.GetSize(names.Data(), names.Size(), ZELINS_code, c.mediaSizeFlag,
                               &out.nbToInstall, out.tabName, setup.Inst());
        text = ZELINSToc::sGetInfoMsg();
        break;
    case ZELINS_PLANNER_GA:
        result = media.GetSizeGA(names.Data(), names.Size(), ZELINS_code, &out.nbToInstall,
                                 out.tabName, text, nullptr);
        break;
    case ZELINS_PLANNER_SPK:
        result = media.GetSizeSPK(c.names[0].c_str(), ZELINS_code, &out.nbToInstall, out.tabName,
                                  text, setup.Inst());
        break;
    case ZELINS_PLANNER_HFX:
        result = media.GetSizeHFX(c.names[0].c_str(), ZELINS_code, text);
        break;
    }
    ZELINSToc::sClearInfoMsg();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(text.str(), message);
    // A refused call must leave the outputs as they were: the count keeps its marker value and no
    // name table is handed over. GetSizeHFX is not given these outputs, so for it the check holds
    // by itself.
    if (c.result == kFailed) {
        EXPECT_EQ(out.nbToInstall, kUntouched);
        EXPECT_EQ(out.tabName, nullptr);
    }

    // The same request is made again through GetPlan. It mirrors the flat call, including the null
    // inventory for the GA planner, so both results can be held against c.result.
    ZELINSPlanRequest request;
    request.planner = c.planner;
    request.names = c.names;
    request.mediaSizeFlag = c.mediaSizeFlag;
    request.inst = c.planner == ZELINS_PLANNER_GA ? nullptr : setup.Inst();
    const ZELINSPlan plan = media.GetPlan(request).value();
    EXPECT_EQ(plan.total, c.result);
    if (c.result == kFailed) {
        EXPECT_EQ(plan.status, ZELINS_PLAN_REFUSED);
        EXPECT_TRUE(plan.units.empty());
        // An ASSERT, because the next line reads the first element. Exactly one message is
        // expected, with no units beside it.
        ASSERT_EQ(plan.messages.size(), 1u);
        EXPECT_EQ(plan.messages[0], Msg("GetSize.Error_TotalTooLarge", {c.plannerName}, message));
    }
}

// The size planner's limit is traced from both sides. With a size of 2^64 - 1 - 400 the 400 extra
// bytes give 2^64 - 1, which would read as a failure and is refused; one byte less gives 2^64 - 2,
// which is returned as a total. In the media-size case the total would fit once turned into
// kilobytes, so the refusal shows that the sum in bytes is what must fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TotalTooLarge,
    testing::Values(TooLargeCase{"two units of 2^63 bytes",
                                 ZELINS_PLANNER_SIZE,
                                 {Sized("A", 3, kHalf), Sized("B", 4, kHalf)},
                                 {"A", "B"},
                                 0,
                                 kFailed,
                                 "GetSize"},
                    TooLargeCase{"the 400 bytes of code overflow",
                                 ZELINS_PLANNER_SIZE,
                                 {Sized("A", 3, ~uint64_t{0})},
                                 {"A"},
                                 0,
                                 kFailed,
                                 "GetSize"},
                    TooLargeCase{"the 400 bytes of code reach the failure value",
                                 ZELINS_PLANNER_SIZE,
                                 {Sized("A", 3, ~uint64_t{0} - 400)},
                                 {"A"},
                                 0,
                                 kFailed,
                                 "GetSize"},
                    TooLargeCase{"one byte below the failure value",
                                 ZELINS_PLANNER_SIZE,
                                 {Sized("A", 3, ~uint64_t{0} - 401)},
                                 {"A"},
                                 0,
                                 ~uint64_t{0} - 1,
                                 "GetSize"},
                    TooLargeCase{"media sizes of 2^63 bytes",
                                 ZELINS_PLANNER_SIZE,
                                 {Sized("A", 3, 1, kHalf), Sized("B", 4, 1, kHalf)},
                                 {"A", "B"},
                                 1,
                                 kFailed,
                                 "GetSize"},
                    TooLargeCase{"GA: two units of 2^63 bytes",
                                 ZELINS_PLANNER_GA,
                                 {Sized("A", 3, kHalf), Sized("B", 4, kHalf)},
                                 {"A", "B"},
                                 0,
                                 kFailed,
                                 "GetSizeGA"},
                    TooLargeCase{"GA: a sum equal to the failure value",
                                 ZELINS_PLANNER_GA,
                                 {Sized("A", 3, kHalf), Sized("B", 4, kHalf - 1)},
                                 {"A", "B"},
                                 0,
                                 kFailed,
                                 "GetSizeGA"},
                    TooLargeCase{"SPK: the pack and the unit its pair calls for",
                                 ZELINS_PLANNER_SPK,
                                 {Pack(kHalf), Sized("Q", 4, kHalf)},
                                 {"SP.3"},
                                 0,
                                 kFailed,
                                 "GetSizeSPK"},
                    TooLargeCase{"HFX: a size equal to the failure value",
                                 ZELINS_PLANNER_HFX,
                                 {Sized("KLM.HF.1", 3, ~uint64_t{0})},
                                 {"KLM.HF.1"},
                                 0,
                                 kFailed,
                                 "GetSizeHFX"}),
    [](const testing::TestParamInfo<TooLargeCase>& info) {
        // Test names may hold only letters, digits and underscores, which rules out the
        // descriptions. The index is used instead, so a case inserted in the middle renumbers
        // those after it.
        return "Case" + std::to_string(info.index);
    });

// A count above 0 with no names is refused with a message; nothing is written.
TEST(PlanRequest, ACountWithoutNamesIsRefused) {
    plantest::Setup setup(plantest::MediaLines({Sized("A", 3, 1)}));
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    ZELINSMediaToc& media = setup.Media();

    plantest::Outputs size;
    ZELINSToc::sResetInfoMsg();
    // The null pointer and the count are passed by hand, since the Names helper gives a null
    // pointer only together with a size of 0.
    EXPECT_EQ(media.GetSize(nullptr, 2, ZELINS_code, 0, &size.nbToInstall, size.tabName, nullptr,
                            &size.tabMedia),
              kFailed);
    EXPECT_EQ(ZELINSToc::sGetInfoMsg().str(),
              "ZELINSMediaToc::GetSize: 2 names requested but none given\n");
    ZELINSToc::sClearInfoMsg();
    EXPECT_EQ(size.nbToInstall, kUntouched);
    EXPECT_EQ(size.tabName, nullptr);

    plantest::Outputs ga;
    // The text already present must survive: GetSizeGA appends its message to the caller's string,
    // as the expected "before" line shows.
    ZELUnicodeString message("before\n");
    EXPECT_EQ(media.GetSizeGA(nullptr, 3, ZELINS_code, &ga.nbToInstall, ga.tabName, message,
                              nullptr, &ga.tabMedia),
              kFailed);
    EXPECT_EQ(message.str(),
              "before\nZELINSMediaToc::GetSizeGA: 3 names requested but none given\n");
    EXPECT_EQ(ga.nbToInstall, kUntouched);
    EXPECT_EQ(ga.tabName, nullptr);

    // No names and a count of 0 is the empty request.
    ZELINSToc::sResetInfoMsg();
    // The outputs can be reused because the refused call left them untouched. GetSize answers 0
    // for an empty request, unlike GetSizeGA, whose empty plan returns the failure value.
    EXPECT_EQ(media.GetSize(nullptr, 0, ZELINS_code, 0, &size.nbToInstall, size.tabName, nullptr),
              0u);
    EXPECT_EQ(ZELINSToc::sGetInfoMsg().str(), " ZELInsMediaToc =  Nothing to install\n");
    ZELINSToc::sClearInfoMsg();
}

} // namespace
