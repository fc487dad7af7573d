/*
 * Loads media tables of contents from fixtures and short generated files, then checks line
 * prefixes, failed loads, lookups, copies and removal. Entries and prefixes are read by the same
 * index, so much of the checking is that the two stay in step when entries go or the medium is
 * copied. Index lookups are called through ZELINSMediaToc::Impl, the rest through the public
 * methods. The lookup tests share a fixture that loads its medium anew for each test, so one test
 * may remove entries without disturbing another.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/media_toc_impl.h"
#include "support/scratch.h"
#include "zeltoc/media_toc.h"

using ZELINSMediaTocProbe = ZELINSMediaToc::Impl;

namespace {

using zeltest::ScratchDir;

std::string Fixture(const std::string& leaf) {
    return std::string(ZEL_FIXTURES_DIR) + "/media/load/" + leaf;
}

struct LoadedMedium {
    ZELINSMediaToc medium;
    int result = 0;
    std::string message;
};

// Fills the caller's object in place, so the tests see the very medium that was loaded and not a
// copy.
void LoadInto(LoadedMedium& loaded, const std::string& path) {
    // A marker: if it is still there afterwards, the load wrote no message, as the empty file case
    // expects.
    ZELUnicodeString message("untouched");
    loaded.result = loaded.medium.InitMedia(path.c_str(), message);
    loaded.message = message.str();
}

TEST(MediaTocLoad, ReadsThePrefixOfEveryLine) {
    LoadedMedium loaded;
    LoadInto(loaded, Fixture("prefixes.toc"));
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    ASSERT_EQ(loaded.medium.GetNbToc(), 7);
    struct Expected {
        char mark;
        int seq;
        uint64_t mediaSize;
        const char* name;
    };
    // In file order, since the loop compares by index. A field that does not convert becomes 0
    // without failing the load, and 6000000000 is past 32 bits, so the media size needs a 64-bit
    // type.
    const Expected expected[] = {
        {'1', 5, 1024, "KLM"},
        {'\0', 6, 2048, "P1"}, // a mark of blanks only
        {'Z', 0, 0, "P2"},     // three separators: two empty fields
        {'x', 0, 0, "P3"},     // fields that do not convert
        {'M', 9, 6000000000ULL, "P4"},
        {'N', 0, 5, "P5"}, // "%u" takes no sign
        {'O', 0, 7, "P6"}, // past a signed 32-bit number
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const ZELINSMediaPrefix* prefix = loaded.medium.GetPrefix(i);
        ASSERT_NE(prefix, nullptr);
        EXPECT_EQ(prefix->mark, expected[i].mark);
        EXPECT_EQ(prefix->seq, expected[i].seq);
        EXPECT_EQ(prefix->mediaSize, expected[i].mediaSize);
        EXPECT_STREQ(loaded.medium.GetEntry(i)->GetName(), expected[i].name);
    }
    // One past the last line and a negative index both give null instead of reading outside the
    // table.
    EXPECT_EQ(loaded.medium.GetPrefix(7), nullptr);
    EXPECT_EQ(loaded.medium.GetPrefix(-1), nullptr);

    // The entry is read from the fourth field on.
    const ZELINSUnitToc* klm = loaded.medium.GetEntry(0);
    EXPECT_EQ(klm->GetType(), ZELINS_code);
    EXPECT_EQ(klm->GetPkg(), ZELINS_FWK);
    // The unit's own size; the 1024 checked above is the media size from the prefix of the same
    // line.
    EXPECT_EQ(klm->GetSize(), 5120u);
    EXPECT_STREQ(klm->GetLabel(), "Framework KLM");
    const ZELINSUnitToc* p1 = loaded.medium.GetEntry(1);
    ASSERT_EQ(p1->GetNbPrereq(), 1);
    EXPECT_STREQ(p1->GetPrereq(0), "KLM");
    EXPECT_STREQ(loaded.medium.GetEntry(2)->GetLabel(), "Empty sequence and size");
    // The empty prefix fields of this line still count as fields: were they skipped, the size and
    // label would be read from the wrong places.
    EXPECT_EQ(loaded.medium.GetEntry(2)->GetSize(), 2u);
    EXPECT_STREQ(loaded.medium.GetOS(), "OSA");
    EXPECT_STREQ(loaded.medium.GetGALevel(), "GA3");
}

TEST(MediaTocLoad, FailuresSetTheMessageAndNbTocMinusOne) {
    const std::string good = "1:3:10:code:FWK:KLM::::1:20120101120000:OSA:GA3:0:KLM:\n";
    struct Case {
        const char* name;
        std::string content;
        // "%s" stands for the path of the file.
        std::string message;
    };
    const Case cases[] = {
        {"line the parser refuses",
         good + "2:4:10:unknownQ:PRD:P::::1:20120101120000:OSA:GA3:0:P:\n",
         "ZELINSMediaToc: Init of line number 2 from %s failed\n"
         "ZELINSUnitToc: unknown type: unknownQ\n"},
        {"service pack without prerequisite",
         good + "2:4:10:code:FSP:KLM.1::::1:20120101120000:OSA:GA3:1:SP:\n",
         "ZELINSMediaToc: Init of line number 2 from %s failed\n"
         "ZELINSUnitToc: missing prereq for KLM.1\n"},
        {"another GA level", good + "2:4:10:documentation:PDO:D::::1:20120101120000:OSD:GA4:0:D:\n",
         "ZELINSToc::SetGALevel:GA level mismatch on line number 2 from file %s:\n"
         "GA3 GA level expected, and GA4 GA level found\n"},
        {"empty file", "", "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = dir.Write("media.toc", c.content);
        LoadedMedium loaded;
        LoadInto(loaded, path);
        EXPECT_EQ(loaded.result, -1);
        // The count is -1 and not 0, so a failed load differs from a medium without entries.
        EXPECT_EQ(loaded.medium.GetNbToc(), -1);
        std::string expected = c.message;
        // Each message names the path at most once, so one replacement is enough; the empty file
        // case has no "%s" and is compared as it stands.
        if (const auto at = expected.find("%s"); at != std::string::npos) {
            expected.replace(at, 2, path);
        }
        EXPECT_EQ(loaded.message, expected);
        // A failed medium finds nothing.
        EXPECT_EQ(ZELINSMediaTocProbe::GetIndexI(loaded.medium, 3), -1);
        EXPECT_EQ(loaded.medium.GetPrefix(0), nullptr);
        ZELUnicodeString line("kept");
        EXPECT_EQ(loaded.medium.GetUnitToc(line, "KLM"), -1);
        EXPECT_EQ(loaded.medium.GetNbPrereqOf("D"), -1);
    }
}

class MediaTocLookups : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on a loaded
    // medium.
    void SetUp() override {
        LoadInto(loaded, Fixture("lookups.toc"));
        ASSERT_EQ(loaded.result, 1) << loaded.message;
    }
    ZELINSMediaToc& medium() { return loaded.medium; }
    LoadedMedium loaded;
};

// The medium carries the sequence numbers 8, 4, 1, 9, 1, 8, 20 in file order.
TEST_F(MediaTocLookups, GetIndexIBySequenceNumber) {
    struct Case {
        int seq;
        int index;
        const char* why;
    };
    // The entry at seq - 3 is tried first, and the table is searched from the start when that
    // entry carries another number or does not exist. The two ways differ for a repeated number: 8
    // stands at 0 and 5, and the first try gives 5.
    const Case cases[] = {
        {4, 1, "direct hit at 4 - 3"},
        {8, 5, "direct hit at 8 - 3, before the earlier 8 at 0"},
        {9, 3, "9 - 3 carries 20: the first 9 in file order"},
        {1, 2, "below 3: the first 1 in file order"},
        {20, 6, "20 - 3 is past the table"},
        {7, -1, "no line carries it"},
        {3, -1, "3 - 3 carries 8"},
        {0, -1, "none carries 0"},
        {-5, -1, "negative"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZELINSMediaTocProbe::GetIndexI(medium(), c.seq), c.index) << c.why;
    }
}

// Names match whole and by case: neither the shorter "KL" nor the longer "KLMX" finds KLM.
TEST_F(MediaTocLookups, GetIndexAnyTypeFindsTheFirstEntryOfANameWhole) {
    // A name of kNameMax characters must give -1 like any other unknown name.
    const std::string long47(zel::kNameMax, 'K');
    const std::pair<const char*, int> cases[] = {
        {"KLM", 0}, {"DOCA", 1},  {"SLTA", 4}, {"DUAL", 5}, // the documentation one, first
        {"KL", -1}, {"KLMX", -1}, {"", -1},    {"dual", -1},
    };
    for (const auto& [name, index] : cases) {
        EXPECT_EQ(ZELINSMediaTocProbe::GetIndexAnyType(medium(), name), index) << name;
    }
    EXPECT_EQ(ZELINSMediaTocProbe::GetIndexAnyType(medium(), nullptr), -1);
    EXPECT_EQ(ZELINSMediaTocProbe::GetIndexAnyType(medium(), long47.c_str()), -1);
    // After a removal the names are found where the entries now stand.
    ZELUnicodeString message;
    ASSERT_EQ(medium().Remove("DOCA", ZELINS_documentation, message), 1);
    EXPECT_EQ(ZELINSMediaTocProbe::GetIndexAnyType(medium(), "DOCA"), -1);
    // DUAL moves from 5 to 4 as the entry before it goes, while KLM in front of the removed one
    // stays at 0.
    EXPECT_EQ(ZELINSMediaTocProbe::GetIndexAnyType(medium(), "DUAL"), 4);
    EXPECT_EQ(ZELINSMediaTocProbe::GetIndexAnyType(medium(), "KLM"), 0);
    EXPECT_EQ(ZELINSMediaTocProbe::GetIndexI(medium(), 20), 5);
}

// 0 means a documentation unit without prerequisites, -1 that the medium has no documentation unit
// of that name.
TEST_F(MediaTocLookups, PrerequisitesOfDocumentationUnits) {
    EXPECT_EQ(medium().GetNbPrereqOf("DOCA"), 2);
    EXPECT_EQ(medium().GetNbPrereqOf("DFW1"), 0);
    EXPECT_EQ(medium().GetNbPrereqOf("DUAL"), 1);  // the documentation unit, not the code one
    EXPECT_EQ(medium().GetNbPrereqOf("PRDA"), -1); // a code unit only
    EXPECT_EQ(medium().GetNbPrereqOf("NOPE"), -1);
    EXPECT_EQ(medium().GetNbPrereqOf(nullptr), -1);

    char out[256];
    // Filling the buffer first makes a write past the terminator visible: "DFW2" and its NUL take
    // bytes 0 to 4, so byte 5 must still be '#'.
    std::memset(out, '#', sizeof out);
    ASSERT_EQ(medium().GetIiemePrereqOf("DOCA", 1, out), 0);
    EXPECT_STREQ(out, "DFW2");
    EXPECT_EQ(out[5], '#'); // the name and its NUL, nothing more
    ASSERT_EQ(medium().GetIiemePrereqOf("DOCA", 0, out), 0);
    EXPECT_STREQ(out, "DFW1");

    // Outside the list, or not a documentation unit of the medium: -1, buffer untouched.
    struct Case {
        const char* name;
        int i;
    };
    // DOCA has two prerequisites, so 2 is the first index outside its list; DFW1 has none, so 0 is
    // already outside.
    const Case refused[] = {{"DOCA", 2}, {"DOCA", -1}, {"DFW1", 0}, {"PRDA", 0}, {"NOPE", 0}};
    for (const Case& c : refused) {
        char untouched[8];
        std::memset(untouched, '#', sizeof untouched);
        EXPECT_EQ(medium().GetIiemePrereqOf(c.name, c.i, untouched), -1) << c.name << c.i;
        // Compared by length because the buffer holds no NUL that would end a string.
        EXPECT_EQ(std::string(untouched, sizeof untouched), std::string(8, '#'));
    }
    EXPECT_EQ(medium().GetIiemePrereqOf("DOCA", 0, nullptr), -1);
}

TEST_F(MediaTocLookups, GetUnitTocGivesTheFirstOfAName) {
    ZELUnicodeString line("kept");
    ASSERT_EQ(medium().GetUnitToc(line, "DUAL"), 0);
    // The line is the entry without its prefix. A blank follows each prerequisite name, so one
    // prerequisite gives "DFW1 " while KLM's empty list gives nothing between the colons.
    EXPECT_EQ(line.str(), "documentation:PRD:DUAL::DFW1 ::30:20120101120000:OSD:GA3:0:Doc dual:");
    ASSERT_EQ(medium().GetUnitToc(line, "KLM"), 0);
    EXPECT_EQ(line.str(), "code:FWK:KLM::::5120:20120101120000:OSA:GA3:0:Framework KLM:");

    // The marker is set again because the successful calls replaced it; a failed lookup must leave
    // the string alone.
    line = "kept";
    EXPECT_EQ(medium().GetUnitToc(line, "NOPE"), -1);
    EXPECT_EQ(medium().GetUnitToc(line, nullptr), -1);
    EXPECT_EQ(line.str(), "kept");
}

TEST_F(MediaTocLookups, GetTabCFGPRDToInstallKeepsCodeProductsAndSolutions) {
    // KLM drops out as a framework, NOPE is not on the medium and DOCA is there only as
    // documentation. The others keep their order.
    const _TabcharNameLength names[6] = {"PRDA", "KLM", "NOPE", "DOCA", "SLTA", "DUAL"};
    _TabcharNameLength out[6];
    // Zeroed so that the empty out[3] shows nothing was written past the reported count.
    std::memset(out, 0, sizeof out);
    int outCount = -1;
    medium().GetTabCFGPRDToInstall(names, 6, out, &outCount);
    ASSERT_EQ(outCount, 3);
    EXPECT_STREQ(out[0], "PRDA");
    EXPECT_STREQ(out[1], "SLTA");
    // A lookup by name alone would stop at the documentation unit, which comes first, so the
    // filter has to reach the code one.
    EXPECT_STREQ(out[2], "DUAL"); // its code namesake is a PRD
    EXPECT_STREQ(out[3], "");

    medium().GetTabCFGPRDToInstall(names, 0, out, &outCount);
    EXPECT_EQ(outCount, 0);
    medium().GetTabCFGPRDToInstall(names, -2, out, &outCount);
    EXPECT_EQ(outCount, 0);
    // Without an output table the count is left as it was, unlike the empty and negative input
    // counts above, which set it to 0.
    outCount = 42;
    medium().GetTabCFGPRDToInstall(names, 6, nullptr, &outCount);
    EXPECT_EQ(outCount, 42);
    // Nothing to compare: the call just has to return when there is nowhere to put the count.
    medium().GetTabCFGPRDToInstall(names, 6, out, nullptr);
}

TEST_F(MediaTocLookups, CopiesOwnTheirPrefixTable) {
    auto original = std::make_unique<ZELINSMediaToc>(medium());
    ZELINSMediaToc copy(*original);
    ZELINSMediaToc assigned;
    assigned = *original;
    // The original is destroyed before the copies are read, so a prefix table shared with it would
    // be gone by now. Both copy construction and assignment are covered.
    original.reset();
    for (const ZELINSMediaToc* m : {static_cast<const ZELINSMediaToc*>(&copy),
                                    static_cast<const ZELINSMediaToc*>(&assigned)}) {
        ASSERT_EQ(m->GetNbToc(), 7);
        EXPECT_EQ(m->GetPrefix(6)->seq, 20);
        EXPECT_EQ(m->GetPrefix(6)->mark, 'G');
        EXPECT_EQ(m->GetPrefix(6)->mediaSize, 700u);
        // Looks through the copied prefixes: 9 - 3 = 6 carries 20, so the search from the start
        // has to find 9 at 3.
        EXPECT_EQ(ZELINSMediaTocProbe::GetIndexI(*m, 9), 3);
    }
    ZELUnicodeString line;
    EXPECT_EQ(copy.GetUnitToc(line, "SLTA"), 0);
    EXPECT_EQ(copy.GetNbPrereqOf("DOCA"), 2);
}

} // namespace

// Remove through the base container: the prefixes and the medium's own lookups follow
// the entries, so later lines keep their marks and sizes.
TEST_F(MediaTocLookups, RemovedEntriesTakeTheirPrefixWithThem) {
    // The call goes through a reference to the base, which knows entries but not prefixes, so the
    // medium has to take part in the removal.
    ZELINSToc& asToc = medium();
    ZELUnicodeString message;
    ASSERT_EQ(asToc.Remove("DOCA", ZELINS_documentation, message), 1);
    ASSERT_EQ(medium().GetNbToc(), 6);
    EXPECT_STREQ(medium().GetEntry(1)->GetName(), "DFW1");
    // 'C' came with DFW1 and has moved down to index 1 together with it.
    EXPECT_EQ(medium().GetPrefix(1)->mark, 'C');
    EXPECT_EQ(medium().GetPrefix(5)->seq, 20);
    EXPECT_EQ(medium().GetPrefix(6), nullptr);
    EXPECT_EQ(ZELINSMediaTocProbe::GetIndexI(medium(), 4), -1);
    EXPECT_EQ(ZELINSMediaTocProbe::GetIndexI(medium(), 20), 5);
    // The numbers are now 8, 1, 9, 1, 8, 20. For 9 the first try at 6 is past the end, and the
    // search finds it at 2, one lower than before. For 4 the entry at 1 now carries 1, and no
    // other line has 4.
    EXPECT_EQ(ZELINSMediaTocProbe::GetIndexI(medium(), 9), 2);
    EXPECT_EQ(medium().GetNbPrereqOf("DOCA"), -1);
    ZELUnicodeString line;
    ASSERT_EQ(medium().GetUnitToc(line, "DUAL"), 0);
    EXPECT_EQ(line.str(), "documentation:PRD:DUAL::DFW1 ::30:20120101120000:OSD:GA3:0:Doc dual:");
}
