// The library called from several threads at once, as a multi-threaded installer calls it:
// checks of different installations, loads and lookups of different inventories and media,
// plans on different media, and checksums. Each thread's answers must be exactly those of
// the same calls made one after the other; the suite also runs this program under
// ThreadSanitizer, which must report nothing.
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "integrity/integ_support.h"
#include "zeltoc/check_result.h"
#include "zeltoc/check_units.h"
#include "zeltoc/checksum.h"
#include "zeltoc/checksum_jobs.h"
#include "zeltoc/media_toc.h"
#include "zeltoc/plan.h"
#include "zeltoc/seal.h"
#include "zeltoc/stock_name.h"

namespace {

using integtest::Installation;
using integtest::ReferenceSum;
using integtest::ScopedEnv;
using integtest::Unit;

// Each test first makes its calls alone on the main thread and keeps the answers, then lets
// OnThreads repeat them on two or four threads and compares once the threads are joined. The
// helpers turn calls into values that can be compared with ==: CheckOnce keeps a check together
// with what its observer heard, LoadAndLookUp and Listed write lookups as text, and PlanAll
// collects plans. Thread bodies only compute and return, and the assertions run on the main thread
// afterwards. Several baselines are also asserted to hold something first, because two empty
// answers would be equal too.
const std::string kFixtures = ZEL_FIXTURES_DIR;
const std::string kExample = kFixtures + "/../../examples/install/linux64";
const std::string kDamaged = kFixtures + "/../cli/fixtures/damaged/linux64";

// Runs body(thread) on count threads that start together, and answers what each gave.
template <class Answer, class Body> std::vector<Answer> OnThreads(int count, Body body) {
    // The vector has its full size before a thread starts, so each thread writes only its own
    // element and nothing is reallocated under it. Answer must be default constructible and must
    // not be bool, because neighbouring elements of std::vector<bool> share memory.
    std::vector<Answer> answers(static_cast<std::size_t>(count));
    // The latch opens only when count threads have arrived, so the first thread created can't
    // finish its work before the last one exists.
    std::latch start(count);
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        // The number t is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds only because the threads are joined before this
        // function returns. An exception leaving body would end the program, since nothing catches
        // it in the thread.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            answers[static_cast<std::size_t>(t)] = body(t);
        });
    }
    // Joining also orders the threads' writes before the caller's reads, so answers needs no lock.
    for (std::thread& thread : threads) {
        thread.join();
    }
    return answers;
}

// One check's outcome, whole: the result value, the message string, and what its own
// observer heard.
struct CheckAnswer {
    ZELCheckResult result;
    std::string message;
    std::vector<std::string> heard;
    // The comparison covers the order of the observer's calls as well, so a check on several
    // threads must report its entries and findings in the same order each time to pass.
    bool operator==(const CheckAnswer&) const = default;
};

// The user pointer is the address of CheckAnswer::heard that CheckOnce puts into the observer, so
// the cast here and the pointer there must change together.
void HeardEntry(void* user, int index, int total, const char* name) {
    static_cast<std::vector<std::string>*>(user)->push_back("entry " + std::to_string(index) + "/" +
                                                            std::to_string(total) + " " + name);
}

// The finding is written out as text at once, so nothing kept in the list points to it after the
// callback returns.
void HeardFinding(void* user, const ZELCheckFinding* finding) {
    static_cast<std::vector<std::string>*>(user)->push_back(integtest::Describe(*finding) + " [" +
                                                            finding->message + "]");
}

CheckAnswer CheckOnce(ZELINSInstToc& toc, const std::string& dir, int jobs,
                      const std::vector<std::string>& units = {}) {
    CheckAnswer answer;
    // The observer points into answer, and options points to the observer. All three are locals
    // that live until the check has returned, and each call has its own, so no two threads write
    // to one list.
    const ZELCheckObserver observer{&HeardEntry, &HeardFinding, &answer.heard};
    ZELCheckOptions options;
    options.jobs = jobs;
    options.observer = &observer;
    ZELUnicodeString message;
    answer.result = ZELCheckUnitsWithFindings(toc, message, dir.c_str(), 2, 1, units, options);
    answer.message = message.str();
    return answer;
}

// An installation of many files of several outcomes, so that a check has work for its
// threads: good, wrong, missing and unverified files in three units.
class Busy {
  public:
    // The seed goes only into the file names, so two objects with different seeds give different
    // messages while their good files have the same contents. With seed 1 and k = 2 the files are
    // good1_2 (2 * 97 = 194 bytes) and bad1_2, and the name gone1_2 is listed without being
    // written. For k = 0 the good file is empty.
    explicit Busy(int seed) {
        inst_.Pcfg();
        inst_.Present({Unit("code", "FWK", "A"), Unit("code", "PRD", "U", "A"),
                       Unit("code", "PRD", "V", "A MISSING")});
        std::vector<std::string> lines;
        for (int k = 0; k < 60; ++k) {
            const std::string n = std::to_string(seed) + "_" + std::to_string(k);
            const std::string good = integtest::RandomBytes(static_cast<std::size_t>(k) * 97, k);
            inst_.File("data/good" + n, good);
            inst_.File("data/bad" + n, "bad" + n);
            // Four lines per k make 240 in all: the right sum, a sum that does not belong to the
            // contents, a file that does not exist, and the good file again without a sum.
            lines.push_back(".\\data\\good" + n + " " + std::to_string(ReferenceSum(good)));
            lines.push_back(".\\data\\bad" + n + " 12345");
            lines.push_back(".\\data\\gone" + n + " 7");
            lines.push_back(".\\data\\good" + n);
        }
        // A lists the first 40 lines (k from 0 to 9), U all 240, and V the last 80 in reverse (k
        // from 59 down to 40). Many files are therefore listed by two control files, and in
        // different orders.
        inst_.Control("A", {lines.begin(), lines.begin() + 40});
        inst_.Control("U", lines);
        inst_.Control("V", {lines.rbegin(), lines.rbegin() + 80});
        // Loading comes last, after PRESENT and the control files have been written.
        inst_.Load();
    }
    // The reference points into inst_, so the Busy object must outlive the threads that use it.
    ZELINSInstToc& toc() { return inst_.toc(); }
    std::string dir() const { return inst_.dir(); }

  private:
    Installation inst_;
};

class Threads : public ::testing::Test {
  protected:
    // The environment is arranged before the test body starts its threads and restored after it
    // has joined them, because changing it while another thread reads it would be a data race.
    ScopedEnv noCatalog{"ZELMsgCatalogPath", std::nullopt};
    ScopedEnv noSkipList{"ZELReffilesPath", std::nullopt};
    integtest::StopGuard noStop;
};

// Two threads checking two installations at once, through the flat defaults (the
// installed observer and thread count): each gets the check it gets alone.
TEST_F(Threads, TwoChecksAtOnceFindWhatEachFindsAlone) {
    Busy first(1);
    Busy second(2);
    ZELINSInstToc* tocs[2] = {&first.toc(), &second.toc()};
    const std::string dirs[2] = {first.dir(), second.dir()};
    std::vector<ZELCheckResult> alone;
    std::vector<std::string> aloneMessages;
    for (int i = 0; i < 2; ++i) {
        ZELUnicodeString message;
        alone.push_back(ZELCheckIntegrityWithFindings(*tocs[i], message, dirs[i].c_str(), 2, 0));
        aloneMessages.push_back(message.str());
        ASSERT_EQ(alone.back().status, 0);
        // A check that found little would make the comparison below worth little, so the baseline
        // must hold more than 100 findings.
        ASSERT_GT(alone.back().findings.size(), 100u);
    }
    constexpr int kRounds = 20;
    // Each thread returns only the rounds that differed, so an empty list means success and a
    // failure prints the rounds concerned.
    const auto answers = OnThreads<std::vector<std::string>>(2, [&](int t) {
        std::vector<std::string> wrong;
        for (int round = 0; round < kRounds; ++round) {
            ZELUnicodeString message;
            // The same loaded inventory is checked in each of the 20 rounds, so anything a check
            // left behind in it would show as a difference from the baseline too.
            const ZELCheckResult result =
                ZELCheckIntegrityWithFindings(*tocs[t], message, dirs[t].c_str(), 2, 0);
            if (!(result == alone[static_cast<std::size_t>(t)]) ||
                message.str() != aloneMessages[static_cast<std::size_t>(t)]) {
                wrong.push_back("round " + std::to_string(round));
            }
        }
        return wrong;
    });
    EXPECT_EQ(answers[0], std::vector<std::string>());
    EXPECT_EQ(answers[1], std::vector<std::string>());
}

// Checks of four installations on four threads, each with its own observer and thread
// count, some narrowed to units.
TEST_F(Threads, ChecksOfDifferentInstallationsWithTheirOwnObservers) {
    Busy busy(3);
    // The Loaded objects own the inventories that the cases refer to by plain pointer, so they are
    // declared before the cases and live until the threads are done.
    integtest::Loaded example = integtest::LoadPresent(kExample + "/control/PRESENT");
    integtest::Loaded damaged = integtest::LoadPresent(kDamaged + "/control/PRESENT");
    ASSERT_EQ(example.result, 1) << example.message;
    ASSERT_EQ(damaged.result, 1) << damaged.message;
    struct Case {
        ZELINSInstToc* toc;
        std::string dir;
        int jobs;
        std::vector<std::string> units;
    };
    // The first and the last case use the same loaded inventory, so two threads check one object
    // at once, one of them narrowed to unit U. The number of cases must match the four threads
    // started below, since thread t takes cases[t].
    const std::vector<Case> cases = {
        {&busy.toc(), busy.dir(), 3, {}},
        {example.toc.get(), kExample, 2, {}},
        {damaged.toc.get(), kDamaged, 1, {}},
        {&busy.toc(), busy.dir(), 2, {"U"}},
    };
    std::vector<CheckAnswer> alone;
    for (const Case& c : cases) {
        alone.push_back(CheckOnce(*c.toc, c.dir, c.jobs, c.units));
        ASSERT_FALSE(alone.back().heard.empty());
    }
    const auto answers = OnThreads<std::vector<CheckAnswer>>(4, [&](int t) {
        std::vector<CheckAnswer> rounds;
        const Case& c = cases[static_cast<std::size_t>(t)];
        for (int round = 0; round < 5; ++round) {
            rounds.push_back(CheckOnce(*c.toc, c.dir, c.jobs, c.units));
        }
        return rounds;
    });
    for (std::size_t t = 0; t < cases.size(); ++t) {
        for (const CheckAnswer& answer : answers[t]) {
            EXPECT_TRUE(answer == alone[t]) << "case " << t;
        }
    }
}

// The names and labels that GetPackage lists.
std::string Listed(const ZELINSToc& toc, ZELINSPkg pkg) {
    // The text holds one "name=label " per entry in list order, so a change of order makes two
    // results differ as well.
    const auto list = std::make_unique<ZELINSStockName>();
    toc.GetPackage(pkg, ZELINS_unknownQ, list.get(), 0);
    std::string text;
    for (int i = 0; i < static_cast<int>(list->GetNbName()); ++i) {
        text += std::string(list->GetName(i)) + "=" + list->GetLabel(i) + " ";
    }
    return text;
}

// What loads of an inventory and a medium and their lookups answer, in one comparable text.
std::vector<std::string> LoadAndLookUp(const std::string& present, const std::string& medium) {
    // The inventory and the medium are local to the call, so threads running this share only the
    // files on disk and whatever the library keeps for itself. The first two answers begin with
    // the load results, and the caller checks them by position.
    std::vector<std::string> answers;
    ZELINSInstToc inst;
    ZELUnicodeString message;
    answers.push_back("inst " + std::to_string(inst.InitInst(present.c_str(), message)) + " " +
                      message.str());
    ZELINSMediaToc media;
    answers.push_back("media " + std::to_string(media.InitMedia(medium.c_str(), message)) + " " +
                      message.str());
    for (int i = 0; i < media.GetNbToc(); ++i) {
        // Entries and prefixes are parallel: index i below GetNbToc() names the same unit in both,
        // and both pointers are used without a null check.
        const ZELINSUnitToc& entry = *media.GetEntry(i);
        const ZELINSMediaPrefix& prefix = *media.GetPrefix(i);
        ZELUnicodeString line;
        const int found = media.GetUnitToc(line, entry.GetName());
        answers.push_back(std::string(entry.GetName()) + " " + std::to_string(found) + " " +
                          line.str() + " seq " + std::to_string(prefix.seq) + " installed " +
                          std::to_string(inst.IsInstalled(entry.GetName(), entry.GetType())) +
                          " max " +
                          std::to_string(inst.GetMaxSPKLevel(entry.GetName(), entry.GetType())));
    }
    // This goes the other way, looking up the inventory's names on the medium, where a name need
    // not be present; that answer is compared like the others.
    for (int i = 0; i < inst.GetNbToc(); ++i) {
        ZELUnicodeString line;
        const char* name = inst.GetEntry(i)->GetName();
        answers.push_back(std::string(name) + " on medium " +
                          std::to_string(media.GetUnitToc(line, name)) + " " + line.str());
    }
    answers.push_back("products " + Listed(media, ZELINS_PRD));
    answers.push_back("frameworks " + Listed(inst, ZELINS_FWK));
    answers.push_back("levels " + std::string(inst.GetGALevel()) + " " +
                      std::to_string(inst.GetSPKLevel(1)) + " " +
                      std::to_string(inst.GetHFXLevel()));
    return answers;
}

// The plans of every product of a medium onto an inventory, one request each and one of
// them all.
std::vector<ZELINSPlan> PlanAll(const std::string& present, const std::string& medium) {
    // The result is empty when either load fails. Otherwise it holds one plan per code product in
    // medium order and then the combined plan as the last element, which PlansOnDifferentMedia
    // relies on when it reads back(). A medium without code products gives just that combined
    // plan.
    ZELINSInstToc inst;
    ZELINSMediaToc media;
    ZELUnicodeString message;
    std::vector<ZELINSPlan> plans;
    if (inst.InitInst(present.c_str(), message) != 1 ||
        media.InitMedia(medium.c_str(), message) != 1) {
        return plans;
    }
    ZELINSPlanRequest all;
    all.inst = &inst;
    for (int i = 0; i < media.GetNbToc(); ++i) {
        const ZELINSUnitToc& entry = *media.GetEntry(i);
        if (entry.GetPkg() != ZELINS_PRD || entry.GetType() != ZELINS_code) {
            continue;
        }
        ZELINSPlanRequest one;
        one.inst = &inst;
        one.names = {entry.GetName()};
        // Only the requests for a single product set onMedia; the combined request keeps the
        // default.
        one.onMedia = true;
        plans.push_back(media.GetPlan(one).value());
        all.names.emplace_back(entry.GetName());
    }
    plans.push_back(media.GetPlan(all).value());
    return plans;
}

struct Inputs {
    std::string present;
    std::string medium;
};

// The pairs overlap on purpose of the rotation below: the last two share an inventory, and the
// first and last share a medium, so threads working on different pairs still read the same file at
// the same time.
const std::vector<Inputs>& TheInputs() {
    static const std::vector<Inputs> inputs = {
        {kExample + "/control/PRESENT", kFixtures + "/../../examples/media/TOC"},
        {kDamaged + "/control/PRESENT", kFixtures + "/media/load/lookups.toc"},
        {kFixtures + "/inst/basic/control/PRESENT", kFixtures + "/media/load/prefixes.toc"},
        {kFixtures + "/inst/basic/control/PRESENT", kFixtures + "/../../examples/media/TOC"},
    };
    return inputs;
}

TEST_F(Threads, LoadsAndLookupsOfDifferentInventoriesAndMedia) {
    const std::vector<Inputs>& inputs = TheInputs();
    std::vector<std::vector<std::string>> alone;
    for (const Inputs& in : inputs) {
        alone.push_back(LoadAndLookUp(in.present, in.medium));
        // The prefixes are 7 and 8 characters long and contain the load result 1, so a fixture
        // that fails to load stops the test instead of being compared as an error text.
        ASSERT_EQ(alone.back()[0].substr(0, 7), "inst 1 ") << in.present;
        ASSERT_EQ(alone.back()[1].substr(0, 8), "media 1 ") << in.medium;
    }
    const auto answers = OnThreads<std::vector<std::vector<std::string>>>(4, [&](int t) {
        std::vector<std::vector<std::string>> rounds;
        for (int round = 0; round < 10; ++round) {
            // The threads rotate through the inputs, so in the same round no two of the four have
            // the same pair. Thread 1 in round 3 takes (1 + 3) % 4 = 0. The comparison after the
            // join repeats this formula, and the two must stay the same.
            const Inputs& in = inputs[static_cast<std::size_t>(t + round) % inputs.size()];
            rounds.push_back(LoadAndLookUp(in.present, in.medium));
        }
        return rounds;
    });
    for (std::size_t t = 0; t < answers.size(); ++t) {
        for (std::size_t round = 0; round < answers[t].size(); ++round) {
            EXPECT_EQ(answers[t][round], alone[(t + round) % inputs.size()])
                << "thread " << t << " round " << round;
        }
    }
}

// Lookups of one loaded medium from several threads at once: its indexes are built by
// whichever lookup comes first.
TEST_F(Threads, LookupsOfOneMediumAtOnce) {
    const std::string path = kFixtures + "/../../examples/media/TOC";
    const auto lookUp = [](const ZELINSMediaToc& media) {
        std::vector<std::string> found;
        for (const ZELINSPkg pkg : {ZELINS_FWK, ZELINS_PRD, ZELINS_SPK, ZELINS_HFX}) {
            found.push_back(Listed(media, pkg));
        }
        for (int i = 0; i < media.GetNbToc(); ++i) {
            const auto list = std::make_unique<ZELINSStockName>();
            media.GetPackageIncludingExtra(media.GetEntry(i)->GetName(), list.get());
            found.push_back(std::to_string(list->GetNbName()));
        }
        return found;
    };
    // The baseline comes from a medium object of its own. Looking up in the shared one first would
    // build its indexes before the threads start.
    ZELINSMediaToc alone;
    ZELUnicodeString message;
    ASSERT_EQ(alone.InitMedia(path.c_str(), message), 1);
    const std::vector<std::string> expected = lookUp(alone);
    for (int round = 0; round < 5; ++round) {
        // A fresh medium is loaded in each round, because only the first lookups on an object can
        // meet while its indexes are being built.
        ZELINSMediaToc shared;
        ASSERT_EQ(shared.InitMedia(path.c_str(), message), 1);
        const auto answers =
            OnThreads<std::vector<std::string>>(4, [&](int) { return lookUp(shared); });
        for (const std::vector<std::string>& answer : answers) {
            EXPECT_EQ(answer, expected);
        }
    }
}

TEST_F(Threads, PlansOnDifferentMedia) {
    const std::vector<Inputs>& inputs = TheInputs();
    std::vector<std::vector<ZELINSPlan>> alone;
    for (const Inputs& in : inputs) {
        alone.push_back(PlanAll(in.present, in.medium));
        // At least two plans mean that both files loaded and that the medium offered at least one
        // code product besides the combined plan.
        ASSERT_GE(alone.back().size(), 2u) << in.medium;
    }
    // The combined plan of the example medium must really be a plan, so that the test does not
    // compare refusals alone.
    ASSERT_EQ(alone[0].back().status, ZELINS_PLAN_PLANNED);
    const auto answers = OnThreads<std::vector<std::vector<ZELINSPlan>>>(4, [&](int t) {
        std::vector<std::vector<ZELINSPlan>> rounds;
        for (int round = 0; round < 10; ++round) {
            const Inputs& in = inputs[static_cast<std::size_t>(t + round) % inputs.size()];
            rounds.push_back(PlanAll(in.present, in.medium));
        }
        return rounds;
    });
    for (std::size_t t = 0; t < answers.size(); ++t) {
        for (std::size_t round = 0; round < answers[t].size(); ++round) {
            EXPECT_TRUE(answers[t][round] == alone[(t + round) % inputs.size()])
                << "thread " << t << " round " << round;
        }
    }
}

// Checks verified against seals on two threads at once, each on its own threads too, the
// seals large enough to be read in parts: each finds what it finds alone.
TEST_F(Threads, SealedChecksAtOnceFindWhatEachFindsAlone) {
    Busy first(5);
    Busy second(6);
    Busy* const busy[2] = {&first, &second};
    std::string seals[2];
    std::vector<ZELSealedCheck> alone;
    for (int i = 0; i < 2; ++i) {
        // The line beginning with "# entries: " is cut out of the text, line feed included,
        // because the loop below adds entries to it. Were that line absent, find would give npos
        // and erase would throw std::out_of_range.
        std::string text = ZELSealText(ZELSealInstallation(busy[i]->toc(), busy[i]->dir().c_str()));
        // Paths no control file lists, past the size read in one part.
        text.erase(text.find("# entries: "),
                   text.find('\n', text.find("# entries: ")) - text.find("# entries: ") + 1);
        // The text grows to at least 5 << 19 = 2,621,440 bytes. An added line has about 165 bytes,
        // so this takes thousands of them, each with a different path.
        for (int k = 0; text.size() < (std::size_t{5} << 19); ++k) {
            text += "./zz/sealed-but-no-longer-listed-" + std::to_string(k) +
                    " type=file mode=0644 uid=0 gid=0 size=1 time=1.0 sha256digest=" +
                    std::string(64, 'a') + "\n";
        }
        seals[i] = text;
        ZELUnicodeString message;
        ZELCheckOptions options;
        options.jobs = 3;
        alone.push_back(ZELCheckWithSeal(busy[i]->toc(), message, busy[i]->dir().c_str(), 2, 0, {},
                                         options, seals[i], false));
        ASSERT_EQ(alone.back().sealStatus, 1) << alone.back().sealError;
        // The three control files hold 360 lines together, so a count above 1000 has to draw on
        // the paths added to the seal.
        ASSERT_GT(alone.back().findings.size(), 1000u);
    }
    const auto answers = OnThreads<std::vector<std::string>>(2, [&](int t) {
        std::vector<std::string> wrong;
        for (int round = 0; round < 3; ++round) {
            ZELUnicodeString message;
            ZELCheckOptions options;
            options.jobs = 3;
            const ZELSealedCheck sealed =
                ZELCheckWithSeal(busy[t]->toc(), message, busy[t]->dir().c_str(), 2, 0, {}, options,
                                 seals[t], false);
            if (!(sealed == alone[static_cast<std::size_t>(t)])) {
                wrong.push_back("round " + std::to_string(round));
            }
        }
        return wrong;
    });
    EXPECT_EQ(answers[0], std::vector<std::string>());
    EXPECT_EQ(answers[1], std::vector<std::string>());
}

TEST_F(Threads, ChecksumsOfDifferentFiles) {
    integtest::ScratchDir dir;
    std::vector<std::string> paths;
    std::vector<uint32_t> expected;
    // Sizes around the slices of the summing on several threads, and a file too large for
    // one of them.
    const std::vector<std::size_t> sizes = {0, 1, 4095, 65536, 1 << 20, (8u << 20) + 3};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string bytes = integtest::RandomBytes(sizes[i], static_cast<unsigned>(i));
        paths.push_back(dir.Write("f" + std::to_string(i), bytes));
        expected.push_back(ZELCalcCheckSum(paths.back().c_str()));
        // The empty file at index 0 is not compared with ReferenceSum; for that file the threads
        // are held only to what the first call answered.
        if (i > 0) {
            ASSERT_EQ(expected.back(), ReferenceSum(bytes)) << sizes[i];
        }
    }
    const auto answers = OnThreads<std::vector<uint32_t>>(4, [&](int t) {
        std::vector<uint32_t> sums;
        for (int round = 0; round < 3; ++round) {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                // Each thread starts at a different file but goes through all six, so the files
                // are also read by several threads at once. Thread 2 at i = 5 reads file (5 + 2) %
                // 6 = 1.
                const std::size_t at = (i + static_cast<std::size_t>(t)) % paths.size();
                // Even threads use the plain function and odd ones the version with three jobs,
                // and both are held to the same expected sum.
                const uint32_t sum = t % 2 == 0 ? ZELCalcCheckSum(paths[at].c_str())
                                                : ZELCalcCheckSumJobs(paths[at].c_str(), 3);
                sums.push_back(sum == expected[at] ? 1 : 0);
            }
        }
        return sums;
    });
    for (const std::vector<uint32_t>& sums : answers) {
        // Three rounds over six files give 18 marks, and each must be 1.
        EXPECT_EQ(sums, std::vector<uint32_t>(3 * paths.size(), 1));
    }
}

} // namespace
