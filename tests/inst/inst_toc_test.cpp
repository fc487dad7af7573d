/*
 * Loads inventory files through InitInst and checks the resulting entries, six name tables,
 * answers to queries, messages and trace output. Most tests write a small PRESENT file into a
 * scratch directory and pass its path to Load; two read the basic fixture instead. Load returns
 * the inventory together with its result and message, so a test first settles whether the load
 * succeeded (1) or failed (-1) and only then asks about contents. IsInstalled answers 0 for a name
 * it finds and -1 otherwise, so 0 means success there but not in the load result.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inst_helpers.h"
#include "zeltoc/inst_toc.h"

namespace {

using insttest::CodeLine;
using insttest::Fixture;
using insttest::Lines;
using insttest::Load;
using insttest::Table;
using zeltest::ScratchDir;
using Names = std::vector<std::string>;

// The 13 entries are the unit names alone: 8 in table 0, 1 in table 1, 3 in table 2 and SAMP in
// table 5. Extra products such as KXE and DEX fill tables without adding entries.
TEST(InstTocLoad, BuildsTheSixTablesInTheirOrder) {
    const auto loaded = Load(Fixture("inst/basic/control/PRESENT"));
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    const ZELINSInstToc& inv = *loaded.inventory;
    EXPECT_EQ(inv.GetNbToc(), 13);
    EXPECT_STREQ(inv.GetOS(), "OSA");
    EXPECT_STREQ(inv.GetGALevel(), "GA3");

    // Table 0 is not sorted the way table 3 is: the shorter KLM stands before KLM.5, and KLM.5
    // before KLM.3.
    EXPECT_EQ(Table(inv, 0), (Names{"KLM", "KLM.5", "KLM.3", "PONE", "PTWO", "BB", "A", "AB"}));
    EXPECT_EQ(Table(inv, 1), (Names{"KX"}));
    EXPECT_EQ(Table(inv, 2), (Names{"DOCA", "KLM", "DOCP"}));
    // Extra products of code units, longest first, then in byte order: BB, A, AB as met.
    EXPECT_EQ(Table(inv, 3), (Names{"AB", "BB", "A"}));
    EXPECT_EQ(Table(inv, 4), (Names{"KXE"}));
    // Samples names, then documentation extras; the samples unit's own extra SEX has no
    // table and is passed over.
    EXPECT_EQ(Table(inv, 5), (Names{"SAMP", "DEX"}));
    // Both calls ask one step past the end. The tables are numbered 0 to 5, so table 6 counts zero
    // names, and table 0 holds indexes 0 to 7, so index 8 gives a null pointer, which a caller
    // must check before using the name.
    EXPECT_EQ(inv.GetNbInstNames(6), 0u);
    EXPECT_EQ(inv.GetInstName(0, 8), nullptr);
}

// Fields are found by position, so a parser that merged neighbouring colons would shift what
// follows. In the E2 line the empty prerequisites must leave Q/R as the conditional requirement
// and 7 as the size, not move them one field forward.
TEST(InstTocLoad, EmptyFieldsKeepTheirPlaces) {
    ScratchDir dir;
    // Two colons: one empty field (prerequisites); three: two (extras and prerequisites).
    const std::string path = dir.Write(
        "PRESENT", Lines({"code:PRD:E2:X ::Q/R :7:20120101120000:OSA:GA3:2:Two colons:9 :",
                          "code:PRD:E3:::Q/R :8:20120101120000:OSA:GA3:3:Three colons:",
                          "code:PRD:E4::::::OSA:GA3:::"}));
    const auto loaded = Load(path);
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    const ZELINSInstToc& inv = *loaded.inventory;

    const ZELINSUnitToc* e2 = inv.GetEntry(0);
    // The counts are asserted before index 0 is read, so a miscounted list ends the test instead
    // of reading an element that is not there.
    ASSERT_EQ(e2->GetNbExtra(), 1);
    EXPECT_STREQ(e2->GetExtra(0), "X");
    EXPECT_EQ(e2->GetNbPrereq(), 0);
    ASSERT_EQ(e2->GetNbIfreq(), 1);
    EXPECT_STREQ(e2->GetIfreq(0)->condition, "Q");
    EXPECT_STREQ(e2->GetIfreq(0)->required, "R");
    EXPECT_EQ(e2->GetSize(), 7u);
    EXPECT_EQ(e2->GetSPKLevel(), 2);
    EXPECT_STREQ(e2->GetLabel(), "Two colons");
    EXPECT_EQ(e2->GetSizeSlot(0), 9u);

    const ZELINSUnitToc* e3 = inv.GetEntry(1);
    EXPECT_EQ(e3->GetNbExtra(), 0);
    EXPECT_EQ(e3->GetNbPrereq(), 0);
    ASSERT_EQ(e3->GetNbIfreq(), 1);
    EXPECT_STREQ(e3->GetIfreq(0)->required, "R");
    EXPECT_EQ(e3->GetSize(), 8u);
    EXPECT_STREQ(e3->GetTimestamp(), "20120101120000");
    EXPECT_STREQ(e3->GetOS(), "OSA");
    EXPECT_EQ(e3->GetSPKLevel(), 3);
    EXPECT_STREQ(e3->GetLabel(), "Three colons");

    // A run of six colons: size and time stamp empty, OS and GA level in their places.
    const ZELINSUnitToc* e4 = inv.GetEntry(2);
    // Six colons after E4 enclose five empty fields: extras, prerequisites, conditional
    // requirements, size and time stamp. The next text, OSA, is therefore the operating system. An
    // empty number reads as 0 and an empty text as "", not as a null pointer.
    EXPECT_EQ(e4->GetSize(), 0u);
    EXPECT_STREQ(e4->GetTimestamp(), "");
    EXPECT_STREQ(e4->GetOS(), "OSA");
    EXPECT_STREQ(e4->GetGALevel(), "GA3");
    EXPECT_STREQ(e4->GetLabel(), "");
}

// The framework's own line carries level 0, so an answer of 3 or 5 can only come from its service
// packs. The highest level must win, not the last one read: 5 then 3 still gives 5. In that case
// the packs also precede the framework, so the result may not depend on the framework being read
// first.
TEST(InstTocLoad, FrameworkTakesTheHighestServicePackInEitherOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int expected;
    };
    const Case cases[] = {
        {"one service pack", {CodeLine("FWK", "X"), CodeLine("FSP", "X.3", "", "X ", 3)}, 3},
        {"3 then 5",
         {CodeLine("FWK", "X"), CodeLine("FSP", "X.3", "", "X ", 3),
          CodeLine("FSP", "X.5", "", "X ", 5)},
         5},
        {"5 then 3, before the framework",
         {CodeLine("FSP", "X.5", "", "X ", 5), CodeLine("FSP", "X.3", "", "X ", 3),
          CodeLine("FWK", "X")},
         5},
        {"no service pack", {CodeLine("FWK", "X")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto loaded = Load(dir.Write("PRESENT", Lines(c.lines)));
        ASSERT_EQ(loaded.result, 1) << loaded.message;
        EXPECT_EQ(loaded.inventory->GetMaxSPKLevel("X", ZELINS_code), c.expected);
        // Only the framework's record is raised; a name without an entry answers 0.
        EXPECT_EQ(loaded.inventory->GetMaxSPKLevel("X", ZELINS_documentation), 0);
        EXPECT_EQ(loaded.inventory->GetMaxSPKLevel("NOPE", ZELINS_code), 0);
    }
}

// Result and entry count both become -1, so a loop bounded by GetNbToc runs zero times over a
// failed inventory. Duplicates are refused within one type even when other units lie between them,
// and a service pack needs a framework of its own type: X as documentation does not serve the code
// unit X.3.
TEST(InstTocLoad, FailuresSetTheMessageAndNbTocMinusOne) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // "%s" stands for the path of the file.
        std::string message;
    };
    const std::string osb = "code:PRD:Q::::1:20120101120000:OSB:GA3:0:Other OS:";
    const Case cases[] = {
        {"duplicate within code",
         {CodeLine("PRD", "P"), CodeLine("PRD", "Q"), CodeLine("PRD", "P")},
         "ZELINSInstToc:Duplicate entry in %s\n"},
        {"duplicate within samples",
         {CodeLine("PRD", "P"), "samples:SMP:S::::1:20120101120000:OSA:GA3:0:S:",
          "samples:SMP:S::::1:20120101120000:OSA:GA3:0:S:"},
         "ZELINSInstToc:Duplicate entry in %s\n"},
        {"service pack without its framework",
         {CodeLine("PRD", "P"), CodeLine("FSP", "X.3", "", "X ", 3)},
         "ZELINSInsToc: Np Framework associated with X.3\n"},
        {"framework of another type",
         {CodeLine("PRD", "P"), "documentation:FWK:X::::1:20120101120000:OSA:GA3:0:Doc X:",
          CodeLine("FSP", "X.3", "", "X ", 3)},
         "ZELINSInsToc: Np Framework associated with X.3\n"},
        {"line the parser refuses",
         {CodeLine("PRD", "P"), "unknownM:PRD:Q::::1:20120101120000:OSA:GA3:0:Q:"},
         "ZELINSInstToc: Init of line number 2 from %s failed\n"
         "ZELINSUnitToc: unknown type: unknownM\n"},
        {"another operating system",
         {CodeLine("PRD", "P"), osb},
         "ZELINSToc::SetOS: Operating system mismatch on line number 2 from file %s:\n"
         "OSA operating system expected, and OSB operating system found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = dir.Write("PRESENT", Lines(c.lines));
        const auto loaded = Load(path);
        EXPECT_EQ(loaded.result, -1);
        EXPECT_EQ(loaded.inventory->GetNbToc(), -1);
        std::string expected = c.message;
        // The path is known only once the scratch directory exists, so it is put in here. One
        // replacement is enough because no message holds more than one "%s", and the framework
        // messages hold none.
        if (const auto at = expected.find("%s"); at != std::string::npos) {
            expected.replace(at, 2, path);
        }
        EXPECT_EQ(loaded.message, expected);
        // A failed inventory answers that nothing is installed.
        EXPECT_EQ(loaded.inventory->IsInstalled("P", ZELINS_code), -1);
    }
}

// Uniqueness applies per type, so P may be both a code and a documentation unit, and each type is
// asked separately. The documentation line also names OSD after a code line with OSA, and the load
// still succeeds.
TEST(InstTocLoad, SameNameUnderCodeAndDocumentationLoads) {
    ScratchDir dir;
    const auto loaded = Load(dir.Write(
        "PRESENT",
        Lines({CodeLine("PRD", "P"), "documentation:PDO:P::::1:20120101120000:OSD:GA3:0:Doc P:"})));
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    EXPECT_EQ(loaded.inventory->IsInstalled("P", ZELINS_code), 0);
    EXPECT_EQ(loaded.inventory->IsInstalled("P", ZELINS_documentation), 0);
}

TEST(InstTocLoad, MissingAndEmptyFiles) {
    ScratchDir dir;
    const std::string missing = dir.File("PRESENT");
    // This load must come before the Write below, which creates PRESENT in the same directory.
    const auto absent = Load(missing);
    EXPECT_EQ(absent.result, -1);
    EXPECT_EQ(absent.inventory->GetNbToc(), -1);
    EXPECT_EQ(absent.message, "ZELINSToc::file " + missing + "  not found\n");

    const auto empty = Load(dir.Write("PRESENT", ""));
    EXPECT_EQ(empty.result, -1);
    EXPECT_EQ(empty.inventory->GetNbToc(), -1);
    // An empty file fails without writing a message: the text Load put there beforehand is still
    // in place. A caller must therefore judge failure by the result, not by whether the message
    // changed.
    EXPECT_EQ(empty.message, "untouched");
}

// The tables hold at most 4096 names; one more fails the load instead of being lost.
TEST(InstTocLoad, TablesStopAtTheirLimit) {
    // Numbering starts at 0, so 4096 units run from U0 to U4095, and the names stay distinct so
    // that the duplicate check does not fail the load first.
    const auto codeUnits = [](int count, const std::string& prefix) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            lines.push_back(CodeLine("PRD", prefix + std::to_string(i)));
        }
        return lines;
    };
    ScratchDir dir;
    const auto full = Load(dir.Write("PRESENT", Lines(codeUnits(4096, "U"))));
    ASSERT_EQ(full.result, 1) << full.message;
    EXPECT_EQ(full.inventory->GetNbInstNames(0), 4096u);
    EXPECT_EQ(full.inventory->IsInstalled("U4095", ZELINS_code), 0);

    const std::string over = dir.Write("PRESENT", Lines(codeUnits(4097, "U")));
    const auto tooMany = Load(over);
    EXPECT_EQ(tooMany.result, -1);
    EXPECT_EQ(tooMany.inventory->GetNbToc(), -1);
    EXPECT_EQ(tooMany.message, "ZELINSInstToc: more than 4096 code units in " + over + "\n");

    // 2 x 2049 distinct extra products of code units overflow table 3.
    std::string extrasA;
    std::string extrasB;
    // Each line stays below the limit with 2049 extras; only together, at 4098, do they pass 4096.
    // The limit thus counts the names gathered from all code units, not those of one line. The
    // trailing space ends each name in the list.
    for (int i = 0; i < 2049; ++i) {
        extrasA += "XA" + std::to_string(i) + " ";
        extrasB += "XB" + std::to_string(i) + " ";
    }
    const std::string extras =
        dir.Write("PRESENT", Lines({CodeLine("PRD", "P", extrasA), CodeLine("PRD", "Q", extrasB)}));
    const auto tooManyExtras = Load(extras);
    EXPECT_EQ(tooManyExtras.result, -1);
    EXPECT_EQ(tooManyExtras.message,
              "ZELINSInstToc: more than 4096 code extra products in " + extras + "\n");
}

TEST(InstTocLoad, TablesAnswerEveryNameTheyHoldAndNoOther) {
    // Enough names for the tables to grow several times; the extras' table is sorted after
    // it is filled and must still find each of them.
    std::vector<std::string> lines;
    // A name of the greatest length, kNameMax. Swapping its first letter for X gives an extra
    // product of the same length, so both tables are tried at the limit.
    const std::string k47(zel::kNameMax, 'L');
    lines.push_back(CodeLine("PRD", k47, "X" + k47.substr(1) + " "));
    for (int i = 0; i < 3000; ++i) {
        lines.push_back(CodeLine("PRD", "U" + std::to_string(i),
                                 i % 3 == 0 ? "E" + std::to_string(i) + " " : ""));
    }
    ScratchDir dir;
    const auto loaded = Load(dir.Write("PRESENT", Lines(lines)));
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    const ZELINSInstToc& inv = *loaded.inventory;
    for (int i = 0; i < 3000; ++i) {
        const std::string unit = "U" + std::to_string(i);
        const std::string extra = "E" + std::to_string(i);
        ASSERT_EQ(inv.IsInstalled(unit.c_str(), ZELINS_code), 0) << unit;
        // Asking with ZELINS_unknownM finds the code extras but not the code units, and
        // ZELINS_code does the reverse, so a name must not leak from one table into the other.
        ASSERT_EQ(inv.IsInstalled(unit.c_str(), ZELINS_unknownM), -1) << unit;
        ASSERT_EQ(inv.IsInstalled(extra.c_str(), ZELINS_unknownM), i % 3 == 0 ? 0 : -1) << extra;
        ASSERT_EQ(inv.IsInstalled(extra.c_str(), ZELINS_code), -1) << extra;
    }
    EXPECT_EQ(inv.IsInstalled(k47.c_str(), ZELINS_code), 0);
    EXPECT_EQ(inv.IsInstalled(("X" + k47.substr(1)).c_str(), ZELINS_unknownM), 0);
    // A name is matched whole: neither a longer one nor a part of one.
    EXPECT_EQ(inv.IsInstalled((k47 + "L").c_str(), ZELINS_code), -1);
    EXPECT_EQ(inv.IsInstalled(k47.substr(1).c_str(), ZELINS_code), -1);
    EXPECT_EQ(inv.IsInstalled("U", ZELINS_code), -1);
    EXPECT_EQ(inv.IsInstalled("", ZELINS_code), -1);
    // Every third of the 3000 units brings an extra, which makes 1000, and the long X name adds
    // one.
    EXPECT_EQ(inv.GetNbInstNames(3), 1001u);
}

TEST(InstTocLoad, TracesTheHeaderAndTheTables) {
    ScratchDir dir;
    const std::string path =
        dir.Write("PRESENT", Lines({CodeLine("FWK", "K"), CodeLine("PRD", "P", "E "),
                                    "kex2:PRD:X::::1:20120101120000:OSA:GA3:0:X:",
                                    "documentation:PDO:D::::1:20120101120000:OSA:GA3:0:D:"}));
    // The variable has to be set before Load, since the trace is written during the load, and
    // stderr is captured only around that call.
    zeltest::ScopedEnv traces("ZELTraceNames", "TOC");
    testing::internal::CaptureStderr();
    const auto loaded = Load(path);
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    // The tables are traced as code, documentation, kex and code extras, which is not their
    // numeric order 0, 1, 2, 3.
    const std::string expected = "ZELINSInstToc::ZELINSInstToc OS = OSA\n"
                                 "ZELINSInstToc::ZELINSInstToc GALevel = GA3\n"
                                 "ZELINSInstToc::ZELINSInstToc SPKLevel = 0\n"
                                 "ZELINSInstToc::ZELINSInstToc: 2 objets installes\nK\nP\n"
                                 "ZELINSInstToc::ZELINSInstToc: 1 objets docinstalles\nD\n"
                                 "ZELINSInstToc::ZELINSInstToc: 1 objets kex installes\nX\n"
                                 "ZELINSInstToc::ZELINSInstToc: 1 extra_products de code\nE\n"
                                 "ZELINSInsToc::ZELINSInsToc END\n ";
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    // Other trace text may come first, but the summary must be the last thing printed, including
    // the single space after the final line feed.
    EXPECT_EQ(printed.substr(printed.size() - expected.size()), expected);
}

TEST(InstTocLoad, CopiesOwnTheirTables) {
    auto loaded = Load(Fixture("inst/basic/control/PRESENT"));
    ASSERT_EQ(loaded.result, 1);
    const ZELINSInstToc copy(*loaded.inventory);
    ZELINSInstToc assigned;
    assigned = *loaded.inventory;
    // The source is destroyed before either copy is read, so a copy that merely pointed at its
    // tables or entries would now read freed memory. Copy construction and assignment are both
    // covered.
    loaded.inventory.reset();

    // The casts give both pointers one type, which the braced list needs to deduce its element
    // type; &assigned by itself is a pointer to non-const.
    for (const ZELINSInstToc* inv :
         {static_cast<const ZELINSInstToc*>(&copy), static_cast<const ZELINSInstToc*>(&assigned)}) {
        EXPECT_EQ(inv->GetNbToc(), 13);
        EXPECT_EQ(Table(*inv, 3), (Names{"AB", "BB", "A"}));
        EXPECT_EQ(inv->IsInstalled("KX", ZELINS_kex2), 0);
        EXPECT_EQ(inv->GetMaxSPKLevel("KLM", ZELINS_code), 5);
        EXPECT_STREQ(inv->GetEntry(3)->GetLabel(), "Product one");
    }
}

} // namespace
