// Package and dependency queries, and removal, over loaded TOCs.
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/scratch.h"
#include "toc/loaded_toc.h"

namespace {

using zeltest::ScratchDir;
using Named = std::vector<std::pair<std::string, std::string>>; // name, label

// Copies names and labels into strings of their own, so a result can be compared as a whole. A
// null label becomes "<null>", which keeps it apart from an empty one and avoids building a string
// from null.
Named Contents(ZELINSStockName& list) {
    Named out;
    for (uint64_t i = 0; i < list.GetNbName(); ++i) {
        const int at = static_cast<int>(i);
        const char* label = list.GetLabel(at);
        out.emplace_back(list.GetName(at), label ? label : "<null>");
    }
    return out;
}

std::vector<int> Indexes(const ZELINSStockIndex& list) {
    std::vector<int> out;
    for (uint64_t i = 0; i < list.GetNbIndex(); ++i) {
        out.push_back(list.GetIndex(static_cast<int>(i)));
    }
    return out;
}

class Queries : public testing::Test {
  protected:
    // Messages gather in a static store shared by every TOC, so it is reset here to let a test
    // compare the full text from an empty start.
    void SetUp() override { ZELINSToc::sResetInfoMsg(); }
    void TearDown() override { ZELINSToc::sClearInfoMsg(); }
    static std::string Info() { return ZELINSToc::sGetInfoMsg().str(); }

    // Value-initialised: zero-filled, as callers make it.
    std::unique_ptr<ZELINSStockName> list = std::make_unique<ZELINSStockName>();
};

TEST_F(Queries, GetPackageGathersEachNameOnceSortedWithTheLabelOfItsFirstEntry) {
    LoadedToc toc;
    ASSERT_EQ(toc.Load(ContainerFixture("packages.toc")), 1);
    toc.GetPackage(ZELINS_PDO, ZELINS_documentation, list.get(), 0);
    EXPECT_EQ(Contents(*list), (Named{{"A", "Doc A"}, {"B", "Doc B first"}}));
    // The list still holds A and B from the query before; it comes back empty because a query
    // replaces what the list held instead of adding to it.
    toc.GetPackage(ZELINS_PDO, ZELINS_code, list.get(), 0);
    EXPECT_EQ(list->GetNbName(), 0u);
    // No line carries FIX, so a FIX list is always empty.
    toc.GetPackage(ZELINS_FIX, ZELINS_unknownQ, list.get(), 0);
    EXPECT_EQ(list->GetNbName(), 0u);
    EXPECT_EQ(Info(), "");
}

TEST_F(Queries, GetPackageOfTypeFourLabelsFromCodeThenKex2) {
    LoadedToc toc;
    ASSERT_EQ(toc.Load(ContainerFixture("packages.toc")), 1);
    // Asking with unknownQ gathers names across types. The label then comes from the code entry,
    // as for P1, or from the kex2 entry when there is no code one, as for P2.
    toc.GetPackage(ZELINS_PRD, ZELINS_unknownQ, list.get(), 0);
    EXPECT_EQ(Contents(*list), (Named{{"P1", "P1 from code"}, {"P2", "P2 from kex2"}}));
    EXPECT_EQ(Info(), "");

    // S2 is documentation only: neither a code nor a kex2 entry can label it.
    toc.GetPackage(ZELINS_SLT, ZELINS_unknownQ, list.get(), 0);
    // One name that cannot be labelled empties the whole list, and the message tells which name it
    // was.
    EXPECT_EQ(list->GetNbName(), 0u);
    EXPECT_EQ(Info(), "ZELINSToc::GetPackage: internal error on S2 for type unknownQ\n");
}

TEST_F(Queries, GetPackageVisibleOnlyWhenTheFlagIsExactlyOne) {
    LoadedToc toc; // "PCFG.list" lists A and B
    ASSERT_EQ(toc.Load(ContainerFixture("visible/units.toc")), 1);
    toc.GetPackage(ZELINS_PDO, ZELINS_documentation, list.get(), 1);
    EXPECT_EQ(Contents(*list), (Named{{"A", "Doc A"}, {"B", "Doc B"}}));
    // Any value but 1 turns the visibility filter off, so the third documentation name comes back
    // for 0 and for 2 alike.
    for (const int flag : {0, 2}) {
        toc.GetPackage(ZELINS_PDO, ZELINS_documentation, list.get(), flag);
        EXPECT_EQ(list->GetNbName(), 3u) << flag;
    }
    LoadedToc hidden; // an empty "PCFG.list": nothing is visible
    ASSERT_EQ(hidden.Load(ContainerFixture("visible_empty/units.toc")), 1);
    hidden.GetPackage(ZELINS_PDO, ZELINS_documentation, list.get(), 1);
    EXPECT_EQ(list->GetNbName(), 0u);
    EXPECT_EQ(Info(), "");
}

TEST_F(Queries, GetPackageOPTGathersExtrasThatAreNotAsked) {
    LoadedToc toc;
    ASSERT_EQ(toc.Load(ContainerFixture("opt.toc")), 1);
    const _TabcharNameLength asked[2] = {"X", "Y"};
    // The names asked for are left out of the result: with X and Y asked just Z remains, and with
    // X alone Y comes back too.
    toc.GetPackageOPT(asked, 2, list.get(), 0);
    EXPECT_EQ(Contents(*list), (Named{{"Z", "Product Z"}}));
    const _TabcharNameLength onlyX[1] = {"X"};
    toc.GetPackageOPT(onlyX, 1, list.get(), 0);
    EXPECT_EQ(Contents(*list), (Named{{"Y", "Product Y"}, {"Z", "Product Z"}}));
    EXPECT_EQ(Info(), "");

    // Every entry's extras, whatever the names: Q has no code entry to label it.
    toc.GetPackageOPT(asked, 2, list.get(), 1);
    EXPECT_EQ(list->GetNbName(), 0u);
    EXPECT_EQ(Info(), "ZELINSToc::GetPackageOPT : internal error on Q\n");
}

TEST_F(Queries, GetPackageIncludingExtraListsTheCodeUnitsThatIncludeIt) {
    LoadedToc toc;
    ASSERT_EQ(toc.Load(ContainerFixture("opt.toc")), 1);
    // K includes Z too, but as kex2.
    toc.GetPackageIncludingExtra("Z", list.get());
    EXPECT_EQ(Contents(*list), (Named{{"G", "Group G"}, {"X", "Product X"}}));
    // The query before showed that Q is an extra of some entry, but no code unit includes it. That
    // is an ordinary empty answer, so no message is left.
    toc.GetPackageIncludingExtra("Q", list.get());
    EXPECT_EQ(list->GetNbName(), 0u);
    EXPECT_EQ(Info(), "");
}

// The lookups answer the same whether the loader built the indexes or not.
class DependencyQueries : public Queries, public testing::WithParamInterface<bool> {};

TEST_P(DependencyQueries, EachMatchingEntryOnceInFileOrderForTheTypeAsked) {
    LoadedToc toc;
    // The parameter decides whether Load calls RebuildIndex, so the same expectations run once
    // over the indexes and once over a scan of the entries.
    ASSERT_EQ(toc.Load(ContainerFixture("deps.toc"), GetParam()), 1);
    ZELINSStockIndex found;
    struct Case {
        const char* query;
        const char* name;
        ZELINSType type;
        std::vector<int> indexes;
    };
    // The numbers are positions in the loaded file. Entry 6 is kex2 and turns up in all three
    // kinds of query, each time just for its own type. F1.OLD is an extra of entries 5 and 6 but
    // nobody's prerequisite, so the kinds do not mix.
    const Case cases[] = {
        {"prereq", "F1", ZELINS_code, {1, 3, 5}},
        {"prereq", "F1", ZELINS_documentation, {2}},
        {"prereq", "F1", ZELINS_kex2, {6}},
        {"prereq", "F1", ZELINS_samples, {}},
        {"prereq", "F1.OLD", ZELINS_code, {}},
        {"ifreq", "F1", ZELINS_code, {4}},
        {"ifreq", "F1", ZELINS_kex2, {6}},
        {"ifreq", "C1", ZELINS_code, {}}, // conditions do not count
        {"extra", "F1.OLD", ZELINS_code, {5}},
        {"extra", "F1.OLD", ZELINS_kex2, {6}},
        {"extra", "F1", ZELINS_code, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " " + c.name + " " + ZELINSTypeName[c.type]);
        // A false count stands in for an earlier result; a query that forgot to empty the list
        // would report far more entries than expected.
        found.nbIndex = 99; // a query empties the list first
        const std::string query = c.query;
        if (query == "prereq") {
            toc.GetPrerequing(c.name, c.type, &found);
        } else if (query == "ifreq") {
            toc.GetIfrequing(c.name, c.type, &found);
        } else {
            toc.GetSuperseding(c.name, c.type, &found);
            // The single lookup must agree with the full one: it gives the first index of the
            // list, or -1 when the list is empty.
            EXPECT_EQ(toc.GetOneSuperseding(c.name, c.type),
                      c.indexes.empty() ? -1 : c.indexes.front());
        }
        EXPECT_EQ(Indexes(found), c.indexes);
    }
    EXPECT_EQ(toc.GetIndex("P2", ZELINS_code), 3);
    // The type is part of the lookup, so P2 is found as code but not as kex2. Names must match in
    // full: P does not find P2, and a long name that no entry bears simply answers -1.
    EXPECT_EQ(toc.GetIndex("P2", ZELINS_kex2), -1);
    EXPECT_EQ(toc.GetIndex("P", ZELINS_code), -1);
    EXPECT_EQ(toc.GetIndex(std::string(60, 'F').c_str(), ZELINS_code), -1);
    EXPECT_EQ(Info(), "");
}

TEST_P(DependencyQueries, RemoveMovesTheLaterEntriesDownAndKeepsTheLookupsTrue) {
    LoadedToc toc;
    ASSERT_EQ(toc.Load(ContainerFixture("packages.toc"), GetParam()), 1);
    ZELUnicodeString message("unchanged");
    // The first B goes; the second B becomes the first entry of that name.
    EXPECT_EQ(toc.Remove("B", ZELINS_documentation, message), 1);
    // A successful removal leaves the caller's message as it was; text is written there when
    // nothing is found.
    EXPECT_EQ(message.str(), "unchanged");
    EXPECT_EQ(toc.GetNbToc(), 7);
    EXPECT_EQ(toc.GetIndex("B", ZELINS_documentation), 1);
    EXPECT_STREQ(toc.GetEntry(1)->GetLabel(), "Doc B second");
    EXPECT_EQ(toc.GetIndex("A", ZELINS_documentation), 0);
    // S2 is now the last of the seven entries. A lookup still using positions from before the
    // removal would answer 7, which is past the end.
    EXPECT_EQ(toc.GetIndex("S2", ZELINS_documentation), 6);
    toc.GetPackage(ZELINS_PDO, ZELINS_documentation, list.get(), 0);
    EXPECT_EQ(Contents(*list), (Named{{"A", "Doc A"}, {"B", "Doc B second"}}));

    LoadedToc deps;
    ASSERT_EQ(deps.Load(ContainerFixture("deps.toc"), GetParam()), 1);
    ASSERT_EQ(deps.Remove("D1", ZELINS_documentation, message), 1);
    ZELINSStockIndex found;
    deps.GetPrerequing("F1", ZELINS_code, &found);
    // D1 was entry 2, so the code entries 1, 3 and 5 become 1, 2 and 4: the one before the gap
    // stays and those after it drop by one.
    EXPECT_EQ(Indexes(found), (std::vector<int>{1, 2, 4}));
    deps.GetPrerequing("F1", ZELINS_documentation, &found);
    EXPECT_EQ(found.GetNbIndex(), 0u);
}

INSTANTIATE_TEST_SUITE_P(IndexedOrScanned, DependencyQueries, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // The text becomes part of the test's name, where GoogleTest takes no
                             // spaces or punctuation.
                             return info.param ? "Indexed" : "Scanned";
                         });

TEST_F(Queries, RemoveOfTheMiddleEntryAndOfAnAbsentName) {
    LoadedToc toc;
    const std::string path = ContainerFixture("three_lines.toc");
    ASSERT_EQ(toc.Load(path), 1);
    // Filled before the removal on purpose, to see what a list already handed out shows once the
    // entries have moved.
    toc.GetPackage(ZELINS_PRD, ZELINS_code, list.get(), 0);
    ZELUnicodeString message;
    EXPECT_EQ(toc.Remove("MNO", ZELINS_code, message), 1);
    ASSERT_EQ(toc.GetNbToc(), 2);
    // A list filled before the removal still shows the label of the entry that moved down
    // (the removed entry's own label is gone with it).
    ASSERT_EQ(list->GetNbName(), 2u);
    // The list held MNO at 0 and PQR at 1. Just slot 1 is read, because the label of MNO went with
    // its entry.
    EXPECT_STREQ(list->GetName(1), "PQR");
    EXPECT_STREQ(list->GetLabel(1), "Product PQR");
    EXPECT_STREQ(toc.GetEntry(0)->GetName(), "KLM");
    EXPECT_STREQ(toc.GetEntry(1)->GetName(), "PQR");
    EXPECT_STREQ(toc.GetEntry(1)->GetLabel(), "Product PQR");
    EXPECT_EQ(toc.GetEntry(2), nullptr);
    EXPECT_EQ(toc.GetIndex("PQR", ZELINS_code), 1);
    EXPECT_EQ(toc.GetIndex("MNO", ZELINS_code), -1);
    // The raw lines are not moved.
    EXPECT_EQ(toc.Line(1), "code:PRD:MNO::KLM::100:20120101120000:OSA:GA3:0:Product MNO:");

    EXPECT_EQ(toc.Remove("MNO", ZELINS_code, message), 0);
    EXPECT_EQ(message.str(), "ZELINSToc::Remove: MNO code: not found in " + path + "\n");
    // KLM is present, but not as kex2, so nothing is removed. The message holds this failure
    // alone, which shows that the text is replaced and not appended.
    EXPECT_EQ(toc.Remove("KLM", ZELINS_kex2, message), 0);
    EXPECT_EQ(message.str(), "ZELINSToc::Remove: KLM kex2: not found in " + path + "\n");
    EXPECT_EQ(toc.GetNbToc(), 2);
}

TEST(QueriesThreads, FirstLookupsOnSeveralThreadsAtOnceAnswerAsOneThreadDoes) {
    // The indexes are built by the first lookup after the load: threads that all start with
    // a lookup at once must build them once and read them whole.
    constexpr int kUnits = 2000;
    std::string content;
    // The units form a chain in which each one requires the unit before it. So the one dependent
    // of U5 is U6, and the last unit, U1999, has none.
    for (int i = 0; i < kUnits; ++i) {
        content += "code:PRD:U" + std::to_string(i) +
                   "::" + (i > 0 ? "U" + std::to_string(i - 1) + " " : std::string()) +
                   "::0:20120101120000:OSA:GA1:0:L:\n";
    }
    ScratchDir dir;
    const std::string path = dir.Write("threads.toc", content);
    // Each round loads a new TOC, because the race over building the indexes can happen just once
    // per load.
    for (int round = 0; round < 5; ++round) {
        LoadedToc toc;
        ASSERT_EQ(toc.Load(path), 1);
        // One counter per thread, so the threads share no slot and need no lock. The counts are
        // checked after the joins, back on the test's own thread.
        std::vector<int> wrong(8, 0);
        std::latch start(static_cast<std::ptrdiff_t>(wrong.size()));
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < wrong.size(); ++t) {
            // The loop variable t is captured by value because it changes while the threads run.
            // The rest is captured by reference, which holds because the threads are joined before
            // those objects go.
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                ZELINSStockIndex found;
                // Steps of 7 from a different start spread the first lookups over different units.
                // Threads 0 to 6 cover every unit between them, and thread 7 repeats those of
                // thread 0 from U7 on.
                for (int i = static_cast<int>(t); i < kUnits; i += 7) {
                    const std::string unit = "U" + std::to_string(i);
                    toc.GetPrerequing(unit.c_str(), ZELINS_code, &found);
                    const std::vector<int> expected =
                        i + 1 < kUnits ? std::vector<int>{i + 1} : std::vector<int>{};
                    if (toc.GetIndex(unit.c_str(), ZELINS_code) != i ||
                        Indexes(found) != expected) {
                        ++wrong[t];
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0)) << "round " << round;
    }
}

TEST_F(Queries, ResultsStopAtTheLimitWithAMessage) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::string text;
    // Three entries over the limit of 4096, so the names run from P00000 to P04098.
    const int count = zel::kMaxNames + 3;
    for (int i = 0; i < count; ++i) {
        char name[16];
        // Padding to five digits makes the sorted order the same as the numeric order, so the last
        // name kept can be foretold as P04095.
        std::snprintf(name, sizeof name, "P%05d", i);
        text += std::string("code:PRD:") + name + ":" + name +
                "X:BASE::1:20120101120000:OSA:GA3:0:L" + name + ":\n";
    }
    LoadedToc toc;
    ASSERT_EQ(toc.Load(dir.Write("big.toc", text)), 1);
    ASSERT_EQ(toc.GetNbToc(), count);

    toc.GetPackage(ZELINS_PRD, ZELINS_code, list.get(), 0);
    ASSERT_EQ(list->GetNbName(), static_cast<uint64_t>(zel::kMaxNames));
    EXPECT_STREQ(list->GetName(zel::kMaxNames - 1), "P04095");
    EXPECT_STREQ(list->GetLabel(zel::kMaxNames - 1), "LP04095");
    // Three names are left out, but the message appears once.
    EXPECT_EQ(Info(), "ZELINSToc::GetPackage: the list is full at 4096 names, further names are "
                      "left out\n");

    ZELINSToc::sResetInfoMsg();
    ZELINSStockIndex found;
    toc.GetPrerequing("BASE", ZELINS_code, &found);
    ASSERT_EQ(found.GetNbIndex(), static_cast<uint64_t>(zel::kMaxNames));
    // Every entry requires BASE, so position and entry index are the same; the last one kept is
    // 4095.
    EXPECT_EQ(found.GetIndex(zel::kMaxNames - 1), zel::kMaxNames - 1);
    EXPECT_EQ(Info(), "ZELINSToc::GetPrerequing: the list is full at 4096 entries, further "
                      "entries are left out\n");

    // Extras without a code entry of their own: the limit first, then the labelling fails.
    ZELINSToc::sResetInfoMsg();
    // With the flag at 1 the asked names are not used, so a null array with a count of 0 will do.
    toc.GetPackageOPT(nullptr, 0, list.get(), 1);
    EXPECT_EQ(list->GetNbName(), 0u);
    // P00000X is the first gathered extra and has no code entry. The labelling fails on it at once
    // and empties the list, although 4096 names had been gathered.
    EXPECT_EQ(Info(), "ZELINSToc::GetPackageOPT: the list is full at 4096 names, further names "
                      "are left out\nZELINSToc::GetPackageOPT : internal error on P00000X\n");
}

} // namespace
