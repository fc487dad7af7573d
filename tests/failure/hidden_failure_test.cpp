// Operations that fail inside (here: an allocation that fails) answer their failure value
// and say so where they have a channel, instead of an answer that passes for a whole one:
// a partial list, the caller's outputs untouched, a stale copy of the information message,
// levels half read, an empty product-line text with no word. Each case fails the first,
// second, third... allocation of one call in turn, until the call makes no more, and looks
// at every answer.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "integrity/integ_support.h"
#include "toc/install_location.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/inventory_diff.h"
#include "zeltoc/levels.h"
#include "zeltoc/media_toc.h"
#include "zeltoc/plan.h"
#include "zeltoc/platform/env.h"
#include "zeltoc/result.h"
#include "zeltoc/reverse_deps.h"
#include "zeltoc/stock_name.h"
#include "zeltoc/unit_files.h"

namespace zel {
void ResetLevels();
} // namespace zel

namespace {

// The first allocation that fails, counted from 1 once armed (0 while disarmed), and how
// many fail from it on: a fallback that allocates meets a failure too.
std::atomic<long> gFailAt{0};
std::atomic<long> gFailing{1};
std::atomic<long> gSeen{0};
std::atomic<bool> gFired{false};

} // namespace

// Every allocation of the program comes here; only the armed one fails.
void* operator new(std::size_t size) {
    const long at = gFailAt.load();
    const long seen = at > 0 ? gSeen.fetch_add(1) + 1 : 0;
    if (at > 0 && seen >= at && seen < at + gFailing.load()) {
        gFired = true;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete[](void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using integtest::ScopedEnv;
using integtest::ScratchDir;

const std::string kFixtures = ZEL_FIXTURES_DIR;

// One operation under the failing allocations.
struct Case {
    const char* name;
    // Sets the scene, disarmed.
    std::function<void()> prepare;
    // The call, armed: its answer and what it said, in one text.
    std::function<std::string()> call;
    // What the call answers when nothing fails.
    std::string whole;
    // What it must answer when the failure reaches its own guard.
    std::string failed;
    // Any other answer the failure of an inner step may give (a specified message); none.
    std::function<bool(const std::string&)> alsoAllowed = [](const std::string&) { return false; };
};

// The medium's entries that SYSTEM is a prerequisite of, and the information message.
class Lookups : public ZELINSMediaToc {
  public:
    using ZELINSToc::GetPrerequing;
};

// What the call answered: the list's count and positions.
std::string Listed(const ZELINSStockIndex& list) {
    std::string answer = "n=" + std::to_string(list.GetNbIndex());
    for (int i = 0; i < static_cast<int>(list.GetNbIndex()); ++i) {
        answer += " " + std::to_string(list.GetIndex(i));
    }
    return answer;
}

class HiddenFailures : public ::testing::Test {
  protected:
    ScopedEnv noCatalog{"ZELMsgCatalogPath", std::nullopt};
    ScopedEnv noTrace{"ZELTraceNames", std::nullopt};
    ScratchDir dir;

    // Fails allocation 1, 2, 3... of the call in turn (and the one or two after it), and
    // looks at what each run gave.
    static void Sweep(const Case& c) {
        gFailAt = 0;
        c.prepare();
        ASSERT_EQ(c.call(), c.whole) << c.name << ": the call alone";
        bool sawFailed = false;
        for (long failing = 1; failing <= 3; ++failing) {
            gFailing = failing;
            SweepFrom(c, sawFailed);
        }
        gFailing = 1;
        EXPECT_TRUE(sawFailed) << c.name << ": never answered\n" << c.failed;
    }

    static void SweepFrom(const Case& c, bool& sawFailed) {
        for (long n = 1; n < 100000; ++n) {
            c.prepare();
            testing::internal::CaptureStderr();
            gSeen = 0;
            gFired = false;
            gFailAt = n;
            std::string answer = c.call();
            gFailAt = 0;
            answer += "|" + testing::internal::GetCapturedStderr();
            if (!gFired) {
                EXPECT_EQ(answer, c.whole + "|") << c.name << ": no failure at " << n;
                break;
            }
            sawFailed = sawFailed || answer == c.failed;
            EXPECT_TRUE(answer == c.whole + "|" || answer == c.failed || c.alsoAllowed(answer))
                << c.name << ": allocations " << n << " to " << n + gFailing - 1
                << " failed and the call answered\n"
                << answer;
        }
    }
};

TEST_F(HiddenFailures, EachAnswersItsFailureValue) {
    // A medium whose index lists are built at the first lookup, so that the lookup itself
    // allocates.
    const std::string mediumPath = kFixtures + "/../../examples/media/TOC";
    std::unique_ptr<Lookups> media;
    const auto loadMedium = [&] {
        media = std::make_unique<Lookups>();
        ZELUnicodeString message;
        ASSERT_EQ(media->InitMedia(mediumPath.c_str(), message), 1);
    };
    loadMedium();
    // Made before the call: the list of the caller is no allocation of the library's.
    const auto list = std::make_unique<ZELINSStockIndex>();
    media->GetPrerequing("SYSTEM", ZELINS_code, list.get());
    const std::string prerequing = Listed(*list);
    ASSERT_NE(prerequing, "n=0");

    // The information message copied out, after something was added since the last copy.
    char* copied = nullptr;
    const auto infoScene = [&copied] {
        ZELINSToc::sResetInfoMsg();
        ZELINSToc::sAppendInfoMsg(ZELUnicodeString("first\n"));
        ZELINSToc::sGetInfoMsg(&copied);
        ZELINSToc::sAppendInfoMsg(ZELUnicodeString("second\n"));
    };

    // Three service packs of a unit that is not installed itself: the maximum is 3. The name
    // is too long for a string to hold it without an allocation.
    const std::string longBase = "ABASENAMELONGERTHANANYSHORTSTRING";
    integtest::Installation inst;
    inst.Present({integtest::Unit("code", "FWK", "KLM"),
                  integtest::Unit("code", "SPK", longBase + ".1"),
                  integtest::Unit("code", "SPK", longBase + ".2"),
                  integtest::Unit("code", "SPK", longBase + ".3")});
    ZELINSInstToc& toc = inst.Load();
    const std::string servicePack = longBase + ".2";

    // Levels read from one installation, then asked of another.
    const std::string first = dir.Write(
        "a/control/PRESENT", "code:FWK:KLM::::5120:20120101120000:OSA:GA3:0:Framework KLM:\n"
                             "code:SPK:KLM.2::::1:20120101120000:OSA:GA3:2:SP2:\n");
    const std::string second = dir.Write(
        "b/control/PRESENT", "code:FWK:KLM::::5120:20120101120000:OSA:GA4:0:Framework KLM:\n"
                             "code:SPK:KLM.5::::1:20120101120000:OSA:GA4:5:SP5:\n"
                             "code:HFX:KLM.5.9::::1:20120101120000:OSA:GA4:5:HF9:\n");
    const std::string firstDir = dir.File("a");
    const std::string secondDir = dir.File("b");
    // The next call without a path list reads again, and gets the second's levels whole.
    ScopedEnv installPath("ZELInstallPath", secondDir);
    const auto levelsAfter = [] {
        const char* ga = ZELGetGALevel(nullptr);
        return " after " + std::string(ga ? ga : "null") + " " +
               std::to_string(ZELGetSPKLevel(nullptr)) + " " +
               std::to_string(ZELGetHFXLevel(nullptr));
    };
    ScopedEnv lines("ZELProductLineFile", kFixtures + "/platform/product_lines.txt");

    const std::vector<Case> cases = {
        {"GetPrerequing",
         [&] {
             loadMedium();
             ZELINSToc::sResetInfoMsg();
         },
         [&] {
             media->GetPrerequing("SYSTEM", ZELINS_code, list.get());
             gFailAt = 0;
             return Listed(*list) + " info [" + ZELINSToc::sGetInfoMsg().str() + "]";
         },
         prerequing + " info []",
         "n=0 info [ZELINSToc::GetPrerequing: not enough memory; no entry listed\n]|",
         // With no memory for the message either, the empty list alone.
         [](const std::string& answer) { return answer == "n=0 info []|"; }},
        {"sGetInfoMsg", infoScene,
         [&] {
             char* out = nullptr;
             ZELINSToc::sGetInfoMsg(&out);
             gFailAt = 0;
             return std::string(out ? out : "null");
         },
         "first\nsecond\n", "null|"},
        {"GetSPKMaxAndControlNameBase", [] {},
         [&] {
             int spkMax = 77;
             char base[48] = "untouched";
             toc.GetSPKMaxAndControlNameBase(servicePack.c_str(), ZELINS_code, 1, spkMax, base);
             gFailAt = 0;
             return std::to_string(spkMax) + " [" + base + "]";
         },
         "3 [" + longBase + "]", "-1 []|"},
        {"ZELGetSPKLevel",
         [&] {
             zel::ResetLevels();
             ASSERT_EQ(ZELGetSPKLevel(firstDir.c_str()), 2);
         },
         [&] {
             const int spk = ZELGetSPKLevel(secondDir.c_str());
             gFailAt = 0;
             return std::to_string(spk) + levelsAfter();
         },
         "5 after GA4 5 9",
         "2 after GA4 5 9| Error ( ZELGetSPKLevel ) : the levels could not be read "
         "(std::bad_alloc).\n\n",
         // A step that answers its own specified failure (no PRESENT found, one that cannot
         // be opened or parsed) leaves the first levels too, with its own message.
         [](const std::string& answer) {
             return answer.rfind("2 after GA4 5 9| Error ( ZELGetSPKLevel ) : ", 0) == 0 ||
                    answer.rfind("2 after GA4 5 9|Cannot open file ", 0) == 0 ||
                    answer.rfind("2 after GA4 5 9|ZELINSInstToc: Init of line number 1", 0) == 0;
         }},
        {"GetLabelForProductLine", [] {},
         [] {
             const ZELUnicodeString text = ZELSysEnvManager::GetLabelForProductLine("ENG");
             gFailAt = 0;
             return text.str() + " then " + ZELSysEnvManager::GetLabelForProductLine("ENG").str();
         },
         "Engineering Suite then Engineering Suite",
         " then Engineering Suite|ZELSysEnvManager: the product-line texts of ENG could not be "
         "read (std::bad_alloc)\n",
         // The read of the file that fails on its own says which file.
         [&](const std::string& answer) {
             return answer == " then Engineering Suite|ZELSysEnvManager: the product-line texts "
                              "of ENG could not be read (" +
                                  kFixtures + "/platform/product_lines.txt)\n";
         }},
    };
    for (const Case& c : cases) {
        Sweep(c);
    }
    ZELINSToc::sResetInfoMsg();
    zel::ResetLevels();
}

// A value interface's answer: "ok" and the size of its value, or its error whole.
template <typename T>
std::string Answered(const ZELResult<T>& result, std::size_t (*size)(const T&)) {
    gFailAt = 0;
    if (!result.ok()) {
        const ZELError& error = result.error();
        return "error " + std::to_string(static_cast<int>(error.code)) + " " + error.message +
               " (" + error.systemReason + ")";
    }
    return "ok " + std::to_string(size(*result));
}

template <typename T> std::size_t Count(const std::vector<T>& items) {
    return items.size();
}

std::size_t Differences(const ZELINSInventoryDiff& diff) {
    return diff.onlyA.size() + diff.onlyB.size() + diff.differ.size();
}

std::size_t Removable(const ZELINSRemovalCheck& check) {
    return check.removed.size() + check.needs.size();
}

// Out of memory, the value interfaces answer an error that says so, never a short value.
TEST_F(HiddenFailures, ValueInterfacesAnswerAnError) {
    integtest::Installation inst;
    inst.Present({integtest::Unit("code", "FWK", "ABASEFRAMEWORKNAMELONGERTHANSHORT"),
                  integtest::Unit("code", "PRD", "ATOOLPRODUCTNAMELONGERTHANSHORT",
                                  "ABASEFRAMEWORKNAMELONGERTHANSHORT"),
                  integtest::Unit("code", "PRD", "OTHER.prd")});
    ZELINSInstToc& toc = inst.Load();
    integtest::Installation other;
    other.Present({integtest::Unit("code", "FWK", "ABASEFRAMEWORKNAMELONGERTHANSHORT")});
    ZELINSInstToc& otherToc = other.Load();
    const std::string base = "ABASEFRAMEWORKNAMELONGERTHANSHORT";
    const std::string instDir = inst.dir();
    const std::vector<std::string> removed{base, "NOSUCHUNITWITHANAMELONGERTHANSHORT"};
    const auto failed = [](const std::string& function) {
        return "error 1 " + function + ": out of memory (Cannot allocate memory)|";
    };
    // Without memory for the message either, the code alone.
    const auto codeAlone = [](const std::string& answer) { return answer == "error 1  ()|"; };

    // A plan of a product with prerequisites, from the example medium.
    ZELINSMediaToc media;
    ZELUnicodeString loadMessage;
    ASSERT_EQ(media.InitMedia((kFixtures + "/../../examples/media/TOC").c_str(), loadMessage), 1);
    ZELINSPlanRequest request;
    request.names = {"Assembly.prd"};
    const std::size_t planned = media.GetPlan(request).value().units.size();
    ASSERT_GT(planned, 1u);

    const ZELOwnerIndex index = ZELOwnerIndex::Make(toc, instDir.c_str()).value();
    const std::string ownedPath = instDir + "/a/path/longer/than/any/short/string/f.so";

    const std::vector<Case> cases = {
        {"OwnersOfPath", [] {},
         [&] { return Answered(index.OwnersOfPath(ownedPath.c_str()), Count); }, "ok 0",
         failed("ZELOwnerIndex::OwnersOfPath"), codeAlone},
        {"OwnersOfListed", [] {},
         [&] { return Answered(index.OwnersOfListed(ownedPath.c_str()), Count); }, "ok 0",
         failed("ZELOwnerIndex::OwnersOfListed"), codeAlone},
        {"GetPlan", [] {},
         [&] {
             return Answered(
                 media.GetPlan(request), +[](const ZELINSPlan& plan) {
                     return plan.Refused() ? std::size_t{0} : plan.units.size();
                 });
         },
         "ok " + std::to_string(planned), failed("ZELINSMediaToc::GetPlan"), codeAlone},
        // A product without its control file: a value with one finding.
        {"ZELListUnitFiles", [] {},
         [&] {
             return Answered(
                 ZELListUnitFiles(toc, instDir.c_str(), "OTHER.prd"),
                 +[](const ZELUnitFiles& files) {
                     return files.installed && files.status == 0 ? files.findings.size()
                                                                 : std::size_t{99};
                 });
         },
         "ok 1", failed("ZELListUnitFiles"), codeAlone},
        // The products' control files are missing: an index of nothing, with two findings.
        {"ZELOwnerIndex::Make", [] {},
         [&] {
             return Answered(
                 ZELOwnerIndex::Make(toc, instDir.c_str()),
                 +[](const ZELOwnerIndex& index) { return index.findings().size(); });
         },
         "ok 3", failed("ZELOwnerIndex::Make"), codeAlone},
        {"ZELGetNeededBy", [] {},
         [&] { return Answered(ZELGetNeededBy(toc, base.c_str(), ZELINS_code, true), Count); },
         "ok 1", failed("ZELGetNeededBy"), codeAlone},
        {"ZELGetNeeds", [] {},
         [&] {
             return Answered(ZELGetNeeds(toc, "ATOOLPRODUCTNAMELONGERTHANSHORT", ZELINS_code, true),
                             Count);
         },
         "ok 1", failed("ZELGetNeeds"), codeAlone},
        {"ZELCheckRemoval", [] {},
         [&] { return Answered(ZELCheckRemoval(toc, removed, ZELINS_code), Removable); }, "ok 2",
         failed("ZELCheckRemoval"), codeAlone},
        {"ZELListUnits", [] {}, [&] { return Answered(ZELListUnits(toc), Count); }, "ok 3",
         failed("ZELListUnits"), codeAlone},
        {"ZELCompareInventories", [] {},
         [&] { return Answered(ZELCompareInventories(toc, otherToc), Differences); }, "ok 2",
         failed("ZELCompareInventories"), codeAlone},
    };
    for (const Case& c : cases) {
        Sweep(c);
    }
}

} // namespace
