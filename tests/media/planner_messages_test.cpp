// Where the planners' messages and traces go: the information message (appended to, or
// dropped when it does not exist), the message catalog, and the trace "TOC".

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "planner_support.h"

namespace {

using plantest::kFailed;
using plantest::Names;
using plantest::Unit;
using zeltest::ScopedEnv;
using zeltest::ScratchDir;

// A needs B; B needs the missing M; H is a hot fix.
std::vector<std::string> Medium() {
    // A keeps the default seq 3 and the units after it take 4, 5 and 6. A's 100 and B's 200 make
    // up the 300 bytes GetSizeGA answers for A below.
    Unit a;
    a.name = "A";
    a.prereqs = "B";
    a.size = 100;
    Unit b;
    b.name = "B";
    b.seq = 4;
    b.size = 200;
    // No unit here is named M, so a plan for C is refused although C itself is on the medium.
    Unit c;
    c.name = "C";
    c.seq = 5;
    c.prereqs = "M";
    Unit h;
    h.name = "KLM.HF.7";
    h.pkg = "HFX";
    h.seq = 6;
    h.size = 77;
    return plantest::MediaLines({a, b, c, h});
}

// X is not on the medium and C lacks its prerequisite M, yet the expected text reports X alone and
// says nothing about M.
TEST(PlannerMessages, GetSizeAppendsToTheInformationMessage) {
    plantest::Setup setup(Medium());
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    const Names names{"X", "C"};
    plantest::Outputs out;
    // The reset gives GetSize a message to append to; the line seeded after it must survive in
    // front of the new text.
    ZELINSToc::sResetInfoMsg();
    ZELINSToc::sAppendInfoMsg("earlier\n");
    EXPECT_EQ(setup.Media().GetSize(names.Data(), names.Size(), ZELINS_code, 0, &out.nbToInstall,
                                    out.tabName, nullptr),
              kFailed);
    EXPECT_STREQ(ZELINSToc::sGetInfoMsg().ConvertToChar(),
                 "earlier\nX code is not found on the media\n");
    // The message is static state shared by the whole process, so it is dropped here rather than
    // left for the next test.
    ZELINSToc::sClearInfoMsg();
}

TEST(PlannerMessages, WithoutAnInformationMessageTheResultsAreTheSame) {
    plantest::Setup setup(Medium());
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    ZELINSToc::sClearInfoMsg();
    // One request that can be planned, one that is refused, and an empty one, for which
    // Names::Data() is null and Size() is 0.
    for (const Names& names : {Names{"A"}, Names{"X"}, Names{}}) {
        plantest::Outputs out;
        const uint64_t result =
            setup.Media().GetSize(names.Data(), names.Size(), ZELINS_code, 0, &out.nbToInstall,
                                  out.tabName, nullptr, &out.tabMedia);
        const plantest::Outcome withInfo =
            plantest::RunGetSize(setup.Media(), names, ZELINS_code, 0, nullptr);
        ZELINSToc::sClearInfoMsg();
        plantest::Outcome without = plantest::Capture(result, out, true, "");
        // The first call had no message to write to, so the text is borrowed from the second run.
        // The equality then compares only the result, the count and the name:mark items.
        without.message = withInfo.message;
        EXPECT_EQ(without, withInfo);
    }
}

TEST(PlannerMessages, MessagesComeFromTheCatalogWhenItHasThem) {
    ScratchDir dir;
    // The doubled backslash writes a backslash and an n into the file, while the expected message
    // ends in a real line feed, so reading the catalog must turn the pair into one. /p1 becomes X
    // and /p2 becomes code.
    dir.Write("ZELWFToc.msg", "GetSize.Msg_ProductNotfound = \"/p1 (/p2) missing\\n\"\n"
                              "GetSize.ErrorAlloc = \"no memory\"\n");
    const ScopedEnv catalog("ZELMsgCatalogPath", dir.path().c_str());
    plantest::Setup setup(Medium());
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    EXPECT_EQ(plantest::RunGetSize(setup.Media(), Names{"X"}, ZELINS_code, 0, nullptr).message,
              "X (code) missing\n");
}

// Every trace of the planner variants, in order; GetSize itself writes none.
TEST(PlannerTraces, GetSizeGAAndGetSizeHFXTraceTheirSteps) {
    const ScopedEnv traces("ZELTraceNames", "TOC");
    plantest::Setup setup(Medium());
    ASSERT_TRUE(setup.Loaded()) << setup.Error();
    ZELINSMediaToc& media = setup.Media();

    plantest::Outputs planned;
    // All three planner calls below share this string and nothing empties it between them. Only
    // stderr is compared, so text left by the refused call does no harm.
    ZELUnicodeString message;
    const Names a{"A"};
    // googletest allows one stderr capture at a time, so each capture has to be ended by
    // GetCapturedStderr before the next one starts.
    testing::internal::CaptureStderr();
    EXPECT_EQ(media.GetSizeGA(a.Data(), 1, ZELINS_code, &planned.nbToInstall, planned.tabName,
                              message, nullptr),
              300u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZELINSMediaToc::GetSizeGA: BEGIN \n"
              "ZELINSMediaToc::GetSizeGA nbtoscan= 1\n"
              "-> A\n"
              "ZELINSMediaToc::GetSizeGA: ------Begin for\n "
              "---> A\n"
              "Nb Prereq  :1\n"
              "---> B\n"
              "Nb Prereq  :0\n"
              "ZELINSMediaToc::GetSizeGA: ------End for \n"
              "ZELINSMediaToc::GetSizeGA 2 products to install\n "
              "A B "
              "\nZELINSMediaToc::GetSizeGA total = 300 bytes \n"
              "ZELINSMediaToc::GetSizeGA ----END \n");

    plantest::Outputs refused;
    const Names c{"C"};
    testing::internal::CaptureStderr();
    EXPECT_EQ(media.GetSizeGA(c.Data(), 1, ZELINS_code, &refused.nbToInstall, refused.tabName,
                              message, nullptr),
              kFailed);
    // A refused plan stops its trace at the missing M: there is no "End for" line and no total,
    // and the closing line carries KO.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZELINSMediaToc::GetSizeGA: BEGIN \n"
              "ZELINSMediaToc::GetSizeGA nbtoscan= 1\n"
              "-> C\n"
              "ZELINSMediaToc::GetSizeGA: ------Begin for\n "
              "---> C\n"
              "Nb Prereq  :1\n"
              "---> M\n"
              "ZELINSMediaToc::GetSizeGA Erreur = Prerequisite M code is not found\n\n"
              "ZELINSMediaToc::GetSizeGA ----END  KO \n");

    testing::internal::CaptureStderr();
    EXPECT_EQ(media.GetSizeHFX("KLM.HF.7", ZELINS_code, message), 77u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZELINSMediaToc::GetSizeHFX: BEGIN \n"
              "ZELINSMediaToc::GetSizeHFX HFXName = KLM.HF.7\n"
              "\nZELINSMediaToc::GetSizeHFX total = 77 bytes \n"
              "ZELINSMediaToc::GetSizeHFX ----END \n");

    // Traces are still switched on here, so the empty capture proves that GetSize is silent and
    // that explaining the GA planner does not repeat GetSizeGA's trace. For the same request
    // GetSize answers 700 and GA 300, so the two totals are not interchangeable.
    testing::internal::CaptureStderr();
    EXPECT_EQ(plantest::RunGetSize(media, a, ZELINS_code, 0, nullptr).result, 700u);
    uint64_t n = 0;
    ZELINSPlanReason* reasons = nullptr;
    EXPECT_EQ(ZELExplainPlan(&media, ZELINS_PLANNER_GA, a.Data(), 1, ZELINS_code, 0, 0, nullptr, &n,
                             &reasons, nullptr),
              300u);
    // The array was handed over by ZELExplainPlan and belongs to the caller.
    delete[] reasons;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
