// The check on several threads against the check on one: the same message string, findings,
// status, observer calls in the same order on the caller's thread, and the same stopping
// point; and the pool that shares a unit's files out, told back in list order.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "integ_support.h"
#include "integrity/examine_pool.h"
#include "zeltoc/check_result.h"
#include "zeltoc/check_units.h"

namespace {

namespace fs = std::filesystem;

using integtest::Installation;
using integtest::LoadPresent;
using integtest::ReferenceSum;
using integtest::ScopedEnv;
using integtest::ScratchDir;
using integtest::StopGuard;
using integtest::Unit;

std::size_t ThreadsOfProcess() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// The threads of the process once those that were joined have left it: a joined thread can
// still be listed while the kernel ends it, so the count is read again until it is down to
// expected, for a generous while at most.
std::size_t ThreadsOnceJoinedLeft(std::size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t count = ThreadsOfProcess();
    while (count > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = ThreadsOfProcess();
    }
    return count;
}

// Everything a check hands back or tells, in order.
struct Observed {
    int status = 0;
    std::string message;
    ZELCheckResult result;
    // Entries and findings in the order the observer heard them, with their texts.
    std::vector<std::string> calls;
    bool allOnCaller = true;
    // The threads of the process while the observer was told of the first entry.
    std::size_t threadsDuring = 0;
};

class Observer {
  public:
    Observer(Observed& into, std::optional<int> stopAt) : into_(into), stopAt_(stopAt) {
        const ZELCheckObserver observer{&Observer::OnEntry, &Observer::OnFinding, this};
        ZELCheckSetObserver(&observer);
    }
    ~Observer() { ZELCheckSetObserver(nullptr); }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

  private:
    void Mark() {
        if (std::this_thread::get_id() != caller_) {
            into_.allOnCaller = false;
        }
    }
    static void OnEntry(void* user, int index, int total, const char* name) {
        auto& self = *static_cast<Observer*>(user);
        self.Mark();
        if (self.into_.threadsDuring == 0) {
            self.into_.threadsDuring = ThreadsOfProcess();
        }
        self.into_.calls.push_back("entry " + std::to_string(index) + "/" + std::to_string(total) +
                                   " " + name);
        if (self.stopAt_ && index == *self.stopAt_) {
            ZELCheckRequestStop(2);
        }
    }
    static void OnFinding(void* user, const ZELCheckFinding* finding) {
        auto& self = *static_cast<Observer*>(user);
        self.Mark();
        self.into_.calls.push_back(integtest::Describe(*finding) + " [" + finding->message + "]");
    }

    Observed& into_;
    std::optional<int> stopAt_;
    std::thread::id caller_ = std::this_thread::get_id();
};

// How many listed lines a check on several threads reads ahead before it examines them;
// 0 for its own number.
class QueuedLines {
  public:
    explicit QueuedLines(std::size_t lines) { zel::integrity::testing::SetQueuedLines(lines); }
    ~QueuedLines() { zel::integrity::testing::SetQueuedLines(0); }
    QueuedLines(const QueuedLines&) = delete;
    QueuedLines& operator=(const QueuedLines&) = delete;
};

// One check of dir with jobs threads; stopAt asks for a stop when the walk reaches that entry.
Observed CheckOn(int jobs, ZELINSInstToc& toc, const std::string& dir, int level, int docRecords,
                 std::optional<int> stopAt = std::nullopt) {
    const StopGuard guard;
    ZELCheckSetJobs(jobs);
    Observed observed;
    {
        const Observer observer(observed, stopAt);
        ZELUnicodeString message;
        observed.result =
            ZELCheckIntegrityWithFindings(toc, message, dir.c_str(), level, docRecords);
        observed.status = observed.result.status;
        observed.message = message.str();
    }
    ZELCheckSetJobs(1);
    return observed;
}

void ExpectSame(const Observed& one, const Observed& many, const std::string& what) {
    EXPECT_EQ(many.message, one.message) << what;
    EXPECT_EQ(many.status, one.status) << what;
    EXPECT_EQ(many.calls, one.calls) << what;
    EXPECT_TRUE(many.result == one.result) << what;
    EXPECT_TRUE(many.allOnCaller) << what;
}

const std::string kFixtures = ZEL_FIXTURES_DIR;

class CheckThreads : public ::testing::Test {
  protected:
    ScopedEnv noCatalog{"ZELMsgCatalogPath", std::nullopt};
    ScopedEnv noSkipList{"ZELReffilesPath", std::nullopt};

    void TearDown() override { ZELCheckSetJobs(1); }
};

TEST_F(CheckThreads, TheSettingIsOneUntilSetAndStaysInItsRange) {
    EXPECT_EQ(ZELCheckJobs(), 1);
    const std::vector<std::pair<int, int>> cases = {{4, 4},  {1, 1},       {0, 1},
                                                    {-3, 1}, {1024, 1024}, {5000, 1024}};
    for (const auto& [asked, kept] : cases) {
        ZELCheckSetJobs(asked);
        EXPECT_EQ(ZELCheckJobs(), kept) << asked;
    }
}

// Many files of every outcome in one unit, so that the threads interleave: good, wrong,
// missing, allowed missing, skipped, unverified, unreadable, not regular, outside, looping.
class ManyOutcomes : public CheckThreads {
  protected:
    ScratchDir refs;
    Installation inst;
    ScopedEnv skipList{"ZELReffilesPath", refs.path()};

    void SetUp() override {
        inst.Pcfg();
        inst.Present({Unit("code", "FWK", "A"), Unit("code", "PRD", "U", "A"),
                      Unit("code", "PRD", "V", "A"), Unit("code", "PRD", "W", "A GONE")});
        inst.File("NLS.txt", "French\n");
        ASSERT_EQ(::mkfifo(inst.Path("fifo").c_str(), 0600), 0);
        fs::create_directories(inst.Path("dir"));
        fs::create_symlink("loop-b", inst.Path("loop-a"));
        fs::create_symlink("loop-a", inst.Path("loop-b"));
        fs::create_symlink(refs.File("CI3SkippedFiles"), inst.Path("out"));
        std::string skipped;
        std::vector<std::string> lines;
        for (int k = 0; k < 40; ++k) {
            const std::string n = std::to_string(k);
            const std::string good = std::string(static_cast<std::size_t>(k) * 300, 'g') + n;
            inst.File("data/good" + n, good);
            inst.File("data/bad" + n, "bad" + n);
            inst.File("data/nosum" + n, "x");
            inst.File("data/skip" + n, "s");
            inst.File("data/one" + n, "\x01");
            skipped += "skip" + n + "\nd*deleted" + n + "\n";
            const std::vector<std::string> round = {
                ".\\data\\good" + n + " " + std::to_string(ReferenceSum(good)),
                ".\\data\\bad" + n + " 12345",
                ".\\data\\gone" + n + " 99",
                ".\\data\\nosum" + n,
                ".\\data\\bad" + n + " 0",
                ".\\resources\\msgcatalog\\German\\m" + n,
                ".\\data\\skip" + n + " 5",
                ".\\data\\deleted" + n + " 7",
                ".\\data\\one" + n + " 1",
                ".\\dir 5",
                ".\\fifo 5",
                ".\\out 5",
                ".\\loop-a 5",
                "..\\glued" + n,
                "",
            };
            lines.insert(lines.end(), round.begin(), round.end());
        }
        refs.Write("CI3SkippedFiles", skipped);
        inst.Control(
            "A", {".\\data\\good1 " + std::to_string(ReferenceSum(std::string(300, 'g') + "1"))});
        inst.Control("U", lines);
        inst.Control("V", {".\\data\\bad2 1", ".\\data\\gone"});
        inst.Control("W", lines);
        inst.Load();
    }
};

TEST_F(ManyOutcomes, EveryNumberOfThreadsFindsWhatOneFinds) {
    for (const int level : {0, 1, 2}) {
        for (const int docRecords : {0, 1}) {
            const Observed one = CheckOn(1, inst.toc(), inst.dir(), level, docRecords);
            for (const int jobs : {2, 3, 8}) {
                ExpectSame(one, CheckOn(jobs, inst.toc(), inst.dir(), level, docRecords),
                           "level " + std::to_string(level) + " records " +
                               std::to_string(docRecords) + " jobs " + std::to_string(jobs));
            }
        }
    }
    // Files read ahead in batches that end within a unit, after one, or every line.
    for (const std::size_t lines : {std::size_t{1}, std::size_t{7}, std::size_t{561}}) {
        const QueuedLines batches(lines);
        const Observed one = CheckOn(1, inst.toc(), inst.dir(), 2, 0);
        ExpectSame(one, CheckOn(3, inst.toc(), inst.dir(), 2, 0),
                   "batches of " + std::to_string(lines));
        for (int stopAt = 1; stopAt <= 4; ++stopAt) {
            ExpectSame(CheckOn(1, inst.toc(), inst.dir(), 2, 0, stopAt),
                       CheckOn(2, inst.toc(), inst.dir(), 2, 0, stopAt),
                       "batches of " + std::to_string(lines) + " stop at " +
                           std::to_string(stopAt));
        }
    }
    // The fixture does hold what it is meant to: every outcome, told in list order.
    const Observed one = CheckOn(1, inst.toc(), inst.dir(), 2, 0);
    EXPECT_EQ(one.result.filesChecked, 1u + 2 * 40 * 14 + 2);
    EXPECT_EQ(one.result.checksumsComputed, 1u + 2 * 40 * 3 + 1);
    const std::string base = inst.dir();
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < 13 && i < one.result.findings.size(); ++i) {
        keys.push_back(one.result.findings[i].key + " " + one.result.findings[i].name.value_or(""));
    }
    const std::vector<std::string> expectedKeys = {
        "CheckSumMisMatch " + base + "/data/bad0",
        "FilenotFound " + base + "/data/gone0",
        "AllowedLanguage " + base + "/resources/msgcatalog/German/m0",
        "CheckSumSkipped " + base + "/data/skip0",
        "AllowedDeleted " + base + "/data/deleted0",
        "rOpenFailed " + base + "/data/one0",
        "notRegular " + base + "/dir",
        "notRegular " + base + "/fifo",
        "outsideInstall " + base + "/out",
        "rOpenFailed " + base + "/loop-a",
        "outsideInstall " + base + "./glued0",
        "CheckSumMisMatch " + base + "/data/bad1",
        "FilenotFound " + base + "/data/gone1",
    };
    EXPECT_EQ(keys, expectedKeys);
}

// The threads and the observer a check is given are its own: they stand in for the settings
// of the process, which stay as they are, and a check narrowed to units finds on several
// threads what it finds on one.
TEST_F(ManyOutcomes, TheThreadsAndObserverGivenToACheckAreItsOwn) {
    const StopGuard guard;
    ZELCheckSetJobs(1);
    Observed installed;
    const Observer unused(installed, std::nullopt);
    for (const std::vector<std::string>& units :
         {std::vector<std::string>{"V"}, std::vector<std::string>{"U", "W"},
          std::vector<std::string>{}}) {
        std::vector<Observed> byJobs;
        for (const int jobs : {1, 2, 4}) {
            Observed observed;
            const ZELCheckObserver own{
                [](void* user, int index, int total, const char* name) {
                    static_cast<Observed*>(user)->calls.push_back("entry " + std::to_string(index) +
                                                                  "/" + std::to_string(total) +
                                                                  " " + name);
                },
                [](void* user, const ZELCheckFinding* finding) {
                    static_cast<Observed*>(user)->calls.push_back(integtest::Describe(*finding) +
                                                                  " [" + finding->message + "]");
                },
                &observed};
            ZELCheckOptions options;
            options.jobs = jobs;
            options.observer = &own;
            const std::size_t before = ThreadsOfProcess();
            ZELUnicodeString message;
            observed.result = ZELCheckUnitsWithFindings(inst.toc(), message, inst.dir().c_str(), 2,
                                                        0, units, options);
            observed.status = observed.result.status;
            observed.message = message.str();
            EXPECT_EQ(ThreadsOnceJoinedLeft(before), before);
            byJobs.push_back(std::move(observed));
        }
        ASSERT_FALSE(byJobs[0].calls.empty());
        EXPECT_EQ(byJobs[0].calls.front(), "entry 1/" +
                                               std::to_string(units.empty() ? 4 : units.size()) +
                                               " " + (units.empty() ? "A" : units.front()));
        for (std::size_t i = 1; i < byJobs.size(); ++i) {
            ExpectSame(byJobs[0], byJobs[i], "units " + std::to_string(units.size()));
        }
    }
    // The observer of the process heard nothing, and the setting is as it was.
    EXPECT_TRUE(installed.calls.empty());
    EXPECT_EQ(ZELCheckJobs(), 1);
}

// The walk stops before the entry after the one where the stop came, and the findings end
// at that entry's boundary, whatever the number of threads.
TEST_F(ManyOutcomes, AStopEndsTheWalkAtTheSameEntry) {
    for (int stopAt = 1; stopAt <= 4; ++stopAt) {
        const Observed one = CheckOn(1, inst.toc(), inst.dir(), 2, 0, stopAt);
        EXPECT_TRUE(one.result.interrupted);
        EXPECT_EQ(one.result.entriesReached, stopAt);
        for (const int jobs : {2, 4}) {
            ExpectSame(one, CheckOn(jobs, inst.toc(), inst.dir(), 2, 0, stopAt),
                       "stop at " + std::to_string(stopAt) + " jobs " + std::to_string(jobs));
        }
    }
}

// One thread is the caller's own: no other is started; more start their workers, which
// the check ends with it.
TEST_F(ManyOutcomes, OnlyAskedForThreadsAreStarted) {
    const std::size_t before = ThreadsOfProcess();
    EXPECT_EQ(CheckOn(1, inst.toc(), inst.dir(), 2, 0).threadsDuring, before);
    EXPECT_EQ(CheckOn(4, inst.toc(), inst.dir(), 2, 0).threadsDuring, before + 3);
    EXPECT_EQ(ThreadsOnceJoinedLeft(before), before);
    EXPECT_EQ(CheckOn(4, inst.toc(), inst.dir(), 0, 0).threadsDuring, before);
    EXPECT_EQ(ThreadsOfProcess(), before);
}

struct InstallationCase {
    const char* name;
    std::string dir;
};

TEST_F(CheckThreads, TheExampleAndTheDamagedInstallationsFindTheSame) {
    const std::vector<InstallationCase> cases = {
        {"example", kFixtures + "/../../examples/install/linux64"},
        {"damaged", kFixtures + "/../cli/fixtures/damaged/linux64"},
    };
    for (const InstallationCase& c : cases) {
        integtest::Loaded loaded = LoadPresent(c.dir + "/control/PRESENT");
        ASSERT_EQ(loaded.result, 1) << c.name << loaded.message;
        const int total = loaded.toc->GetNbToc();
        for (const int level : {1, 2}) {
            const Observed one = CheckOn(1, *loaded.toc, c.dir, level, 1);
            ExpectSame(one, CheckOn(4, *loaded.toc, c.dir, level, 1), c.name);
            for (int stopAt = 1; stopAt <= total; ++stopAt) {
                ExpectSame(CheckOn(1, *loaded.toc, c.dir, level, 1, stopAt),
                           CheckOn(3, *loaded.toc, c.dir, level, 1, stopAt),
                           std::string(c.name) + " stop at " + std::to_string(stopAt));
            }
        }
    }
}

// Tells come in index order however the examinations finish; an exception from one
// examination comes out in place of its tell, after every earlier tell; the pool serves
// again afterwards.
TEST(ExaminePool, TellsInOrderAndRaisesInPlace) {
    zel::integrity::ExaminePool pool(4);
    ASSERT_EQ(pool.workers(), 3u);
    for (const std::optional<std::size_t> failing :
         {std::optional<std::size_t>(), std::optional<std::size_t>(0),
          std::optional<std::size_t>(357), std::optional<std::size_t>(999)}) {
        constexpr std::size_t kCount = 1000;
        std::vector<std::size_t> values(kCount);
        std::vector<std::size_t> told;
        std::atomic<std::size_t> examined{0};
        const auto examine = [&](std::size_t i) {
            // Late indexes finish first when the early ones take longer.
            volatile std::size_t spin = 0;
            for (std::size_t k = 0; k < (kCount - i) * 50; ++k) {
                spin = spin + k;
            }
            ++examined;
            if (failing && i == *failing) {
                throw std::runtime_error("examine " + std::to_string(i));
            }
            values[i] = i * 3;
        };
        const auto tell = [&](std::size_t i) {
            EXPECT_EQ(values[i], i * 3);
            told.push_back(i);
            return true;
        };
        std::string raised;
        try {
            pool.Run(kCount, examine, tell);
        } catch (const std::runtime_error& error) {
            raised = error.what();
        }
        const std::size_t expectedTold = failing ? *failing : kCount;
        ASSERT_EQ(told.size(), expectedTold);
        for (std::size_t i = 0; i < told.size(); ++i) {
            ASSERT_EQ(told[i], i);
        }
        EXPECT_EQ(raised, failing ? "examine " + std::to_string(*failing) : "");
        if (!failing) {
            EXPECT_EQ(examined.load(), kCount);
        }
    }
}

// An exception from a tell ends the run too; the workers are out of it when it comes out.
TEST(ExaminePool, ATellThatThrowsEndsTheRun) {
    zel::integrity::ExaminePool pool(3);
    std::vector<std::size_t> told;
    EXPECT_THROW(pool.Run(
                     500, [](std::size_t) {},
                     [&](std::size_t i) {
                         if (i == 10) {
                             throw std::bad_alloc();
                         }
                         told.push_back(i);
                         return true;
                     }),
                 std::bad_alloc);
    EXPECT_EQ(told.size(), 10u);
    std::atomic<std::size_t> sum{0};
    pool.Run(
        100, [&](std::size_t i) { sum += i; }, [](std::size_t) { return true; });
    EXPECT_EQ(sum.load(), 4950u);
}

// A tell that answers false ends the run after it: no later tell, and the pool serves again.
TEST(ExaminePool, ATellThatAnswersFalseEndsTheRun) {
    zel::integrity::ExaminePool pool(3);
    for (const std::size_t last : {std::size_t{0}, std::size_t{41}, std::size_t{499}}) {
        std::vector<std::size_t> told;
        pool.Run(
            500, [](std::size_t) {},
            [&](std::size_t i) {
                told.push_back(i);
                return i != last;
            });
        ASSERT_EQ(told.size(), last + 1);
        EXPECT_EQ(told.back(), last);
    }
    std::atomic<std::size_t> sum{0};
    pool.Run(
        100, [&](std::size_t i) { sum += i; }, [](std::size_t) { return true; });
    EXPECT_EQ(sum.load(), 4950u);
}

} // namespace
