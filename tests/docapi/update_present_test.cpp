// Recording installed items in PRESENT from the medium's TOC file, and the product-line
// texts.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "doc_test_support.h"
#include "platform/atomic_file.h"
#include "platform/state_lock.h"
#include "support/concurrent.h"
#include "support/locking_child.h"
#include "zeltoc/inst_toc.h"

namespace {

using doctest::Fixture;
using doctest::ScopedEnv;
using doctest::ScratchDir;
using doctest::Slurp;

// The tests write small PRESENT and TOC files into a scratch directory, call UpdatePresentFromToc
// and compare the resulting files byte for byte. An update goes one of two ways: an item not yet
// listed has its TOC record appended, while a listed product only gets the prerequisites it lacks
// merged into its line. The answer is 0 when there was nothing to do as well, and the negative
// codes differ between the two ways, so many tables try both. Install loads the inventory that
// makes a product count as listed, and tests that skip it work from the empty state set up by the
// base fixture.
const std::string kFWA = "documentation:FWK:FWA::::1024:20110101120000:OSA:GA3:0:Framework A:\n";
const std::string kABC =
    "documentation:PDO:ABCDoc.prd::FWA ::4096:20110101120000:OSA:GA3:0:ABC documentation:\n";

// A PRESENT line of the documentation product XYZ_Doc.prd with the given prerequisites.
std::string XYZLine(const std::string& prereqs) {
    // The date is 2011 while the medium's record of the same product says 2012, so a merge that
    // replaced the whole line instead of its prerequisites field would be noticed.
    return "documentation:PDO:XYZ_Doc.prd::" + prereqs +
           "::8192:20110101120000:OSA:GA3:0:XYZ documentation:\n";
}

class UpdatePresent : public doctest::DocApiTest {
  protected:
    // Injected failures are cleared here too, so a test that stops early can't pass them on to the
    // next one. The base class's TearDown has to be called by name, because this one overrides it.
    void TearDown() override {
        zel::testing::ClearFileFailures();
        doctest::DocApiTest::TearDown();
    }

    // PRESENT with the given content, loaded as the documentation inventory, and the
    // standard medium loaded; answers the path.
    std::string Install(const std::string& content) {
        // A product loaded here is treated as listed even when the update is then given another
        // file: with a PRESENT that lacks the product the answer is -101, not an append. The table
        // in FailuresAnswerTheirCodesAndLeavePresentWhole depends on this.
        const std::string present = dir.Write("control/PRESENT", content);
        EXPECT_EQ(SetDocTocFile(medium.c_str()), 0);
        EXPECT_EQ(SetDocPresentFile(present.c_str()), 0);
        return present;
    }

    // One directory serves a whole test, so files written for one case of a table are still there
    // for the next unless the loop removes them.
    ScratchDir dir;
    const std::string medium = Fixture("medium/DOCTOC");
};

TEST_F(UpdatePresent, AnItemThatIsNoListedProductIsAppendedWithoutItsMediumFields) {
    const std::string present = Install(kFWA + kABC);
    EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "FWB", present.c_str()), 0);
    // This is the medium's record without its leading medium fields, ended by a line feed.
    const std::string fwb = "documentation:FWK:FWB::::2048:20120101120000:OSA:GA3:0:Framework B:\n";
    EXPECT_EQ(Slurp(present), kFWA + kABC + fwb);
    // A product that PRESENT does not list yet is appended too.
    EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "XYZ_Doc.prd", present.c_str()), 0);
    EXPECT_EQ(Slurp(present),
              kFWA + kABC + fwb +
                  "documentation:PDO:XYZ_Doc.prd::FWA FWB ::8192:20120101120000:OSA:GA3:0:XYZ "
                  "documentation:\n");
}

// ABCDoc.prd already names FWA, so nothing is missing. The absence of PRESENT-old shows that the
// file was not rewritten with the same contents either.
TEST_F(UpdatePresent, AListedProductWithAllItsPrerequisitesLeavesPresentUntouched) {
    const std::string present = Install(kFWA + kABC);
    EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "ABCDoc.prd", present.c_str()), 0);
    EXPECT_EQ(Slurp(present), kFWA + kABC);
    EXPECT_FALSE(std::filesystem::exists(dir.File("control/PRESENT-old")));
}

TEST_F(UpdatePresent, MissingPrerequisitesAreAddedAtTheEndOfTheField) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // Names are compared as whole words and missing ones go to the end, leaving the present order
    // alone. For "FWAX FWB " the words are FWAX and FWB, so FWA is missing and the field becomes
    // "FWAX FWB FWA ", although the medium puts FWA first.
    const Case cases[] = {
        {"one of two missing", "FWA ", "FWA FWB "},
        {"both missing", "", "FWA FWB "},
        // Only whole names count: FWAX is not FWA.
        {"a longer name", "FWAX FWB ", "FWAX FWB FWA "},
        // A list without its final blank keeps its last name apart.
        {"no final blank", "FWA", "FWA FWB "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The product's line stands between two others, so the comparison also shows that the
        // lines before and after it come through the rewrite unchanged.
        const std::string present = Install(kFWA + XYZLine(c.before) + kABC);
        EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "XYZ_Doc.prd", present.c_str()), 0);
        EXPECT_EQ(Slurp(present), kFWA + XYZLine(c.after) + kABC);
        // The previous contents are kept beside the file under the name with "-old" added.
        EXPECT_EQ(Slurp(dir.File("control/PRESENT-old")), kFWA + XYZLine(c.before) + kABC);
    }
}

TEST_F(UpdatePresent, TheItemsLineIsTheFirstWhoseNameFieldIsExactlyTheName) {
    const std::string ab = "A:3:10:documentation:FWK:AB::::1:20120101120000:OSA:GA3:0:AB:\n";
    const std::string abc = "A:4:10:documentation:FWK:ABC::::2:20120101120000:OSA:GA3:0:ABC:\n";
    struct Case {
        const char* name;
        std::string toc;
        int result;
        std::string appended;
    };
    // In the first case AB must not be taken for ABC. In the third, the line with too few fields
    // is passed over, and the name " ABC " matches because blanks around it do not count. It wins
    // over the later ABC as the first match, and its record is written with the blanks still in
    // it.
    const Case cases[] = {
        {"AB before ABC", ab + abc, 0,
         "documentation:FWK:ABC::::2:20120101120000:OSA:GA3:0:ABC:\n"},
        {"AB alone", ab, -300, ""},
        {"blanks around the name",
         "short:line\nA:5:10:documentation:FWK: ABC ::::3:20120101120000:OSA:GA3:0:ABC:\n" + abc, 0,
         "documentation:FWK: ABC ::::3:20120101120000:OSA:GA3:0:ABC:\n"},
        {"empty TOC", "", -300, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string present = Install(kFWA);
        const std::string toc = dir.Write("TOC", c.toc);
        const std::string before = Slurp(present);
        EXPECT_EQ(UpdatePresentFromToc(toc.c_str(), "ABC", present.c_str()), c.result);
        // In the cases answering -300 the appended text is empty, so the same comparison requires
        // an unchanged file.
        EXPECT_EQ(Slurp(present), before + c.appended);
    }
}

// The TOC file is read as text: a CR before a LF is no part of the record, a last line
// without its line feed counts, and a NUL byte never joins a line to the next one.
TEST_F(UpdatePresent, TheTocIsReadAsText) {
    const std::string record = "documentation:FWK:ABC::::2:20120101120000:OSA:GA3:0:ABC:";
    struct Case {
        const char* name;
        std::string toc;
    };
    const Case cases[] = {
        {"CR LF lines", "short:line\r\nA:4:10:" + record + "\r\n"},
        {"no final line feed", "A:4:10:" + record},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string present = Install(kFWA);
        const std::string toc = dir.Write("TOC", c.toc);
        EXPECT_EQ(UpdatePresentFromToc(toc.c_str(), "ABC", present.c_str()), 0);
        // The recorded line ends in a plain line feed in both cases, whether the TOC line ended in
        // CR LF or in nothing.
        EXPECT_EQ(Slurp(present), kFWA + record + "\n");
    }
    // A NUL byte makes the file no text, even in a line before the item's (as the loaders
    // refuse it): nothing is recorded.
    const std::string present = Install(kFWA);
    // The length is given because a string built from the literal alone would stop at the NUL: 25
    // characters, the NUL and the line feed make 27.
    const std::string withNul = dir.Write("TOC", std::string("A:1:10:documentation:FWK:\0\n", 27) +
                                                     "A:4:10:" + record + "\n");
    EXPECT_EQ(UpdatePresentFromToc(withNul.c_str(), "ABC", present.c_str()), -300);
    EXPECT_EQ(Slurp(present), kFWA);
    // A directory is no TOC file.
    std::filesystem::create_directories(dir.File("tocdir"));
    // A path that can't be read as a file answers -10, while a file that was opened but refused as
    // text answers -300, the same code as for an item that is not found.
    EXPECT_EQ(UpdatePresentFromToc(dir.File("tocdir").c_str(), "ABC", present.c_str()), -10);
    EXPECT_EQ(Slurp(present), kFWA);
}

// Appending never damages the inventory: a last line without its line feed is not joined
// to the new one, an entry already listed is not listed twice (the inventory would no
// longer load), and a listed product hidden by "PCFG.list" still gets its prerequisites.
TEST_F(UpdatePresent, AppendingKeepsTheInventoryLoadable) {
    const std::string fwb = "documentation:FWK:FWB::::2048:20120101120000:OSA:GA3:0:Framework B:\n";
    const std::string noLineFeed = kABC.substr(0, kABC.size() - 1);
    struct Case {
        const char* name;
        std::string before;
        const char* visible; // "PCFG.list" content, or null for none
        const char* item;
        std::string after;
    };
    // In the last case the visible list names only ABCDoc.prd, so XYZ_Doc.prd is in PRESENT but
    // hidden. The expected text still has a single line for it, now with FWB added.
    const Case cases[] = {
        {"last line without line feed", kFWA + noLineFeed, nullptr, "FWB", kFWA + kABC + fwb},
        {"framework already listed", kFWA + kABC, nullptr, "FWA", kFWA + kABC},
        {"product hidden by the visible list", kFWA + XYZLine("FWA "), "ABCDoc.prd\n",
         "XYZ_Doc.prd", kFWA + XYZLine("FWA FWB ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list of an earlier case would otherwise hide products in this one. It has to be in
        // place before Install loads PRESENT.
        std::filesystem::remove(dir.File("control/PCFG.list"));
        if (c.visible) {
            dir.Write("control/PCFG.list", c.visible);
        }
        const std::string present = Install(c.before);
        EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), c.item, present.c_str()), 0);
        EXPECT_EQ(Slurp(present), c.after);
        // A fresh inventory object reads the file from disk, so the check does not lean on
        // anything the interface had loaded before.
        ZELINSInstToc reloaded;
        ZELUnicodeString message;
        EXPECT_EQ(reloaded.InitInst(present.c_str(), message), 1) << message.str();
    }
}

TEST_F(UpdatePresent, LinesOfAnyLengthAreReadWhole) {
    const std::string present = Install(kFWA);
    // With a label of 10,000 characters, a reader that filled a buffer of fixed size would cut the
    // record or take its rest for another line.
    const std::string label(10000, 'L');
    const std::string record =
        "documentation:FWK:LONG::::1:20120101120000:OSA:GA3:0:" + label + ":";
    const std::string toc = dir.Write("TOC", "A:3:10:" + record + "\n");
    EXPECT_EQ(UpdatePresentFromToc(toc.c_str(), "LONG", present.c_str()), 0);
    EXPECT_EQ(Slurp(present), kFWA + record + "\n");
}

// A NUL byte used to end the line that held it and join the next line to it, so that the
// item's record came out of two lines.
TEST_F(UpdatePresent, ATocLineHoldingANulByteFailsTheRead) {
    const std::string present = Install(kFWA);
    const std::string record = "documentation:FWK:FWN::::1:20120101120000:OSA:GA3:0:N:";
    // The explicit length 1 is needed, as the literal alone would give an empty string and the
    // cases would hold no NUL.
    const std::string nul("\0", 1);
    struct Case {
        const char* name;
        std::string toc;
    };
    // In the first case the item's record is complete before the NUL and in the second it stands
    // on a later line without one. Both are refused, so it does not matter where in the file the
    // NUL is.
    const Case cases[] = {
        {"in the item's line", "A:3:10:" + record + nul + "tail\nA:4:10:next line\n"},
        {"in a line before it", "A:3:10:x" + nul + "y\nA:4:10:" + record + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string toc = dir.Write("TOC", c.toc);
        EXPECT_EQ(UpdatePresentFromToc(toc.c_str(), "FWN", present.c_str()), -300);
        EXPECT_EQ(Slurp(present), kFWA);
    }
}

TEST_F(UpdatePresent, FailuresAnswerTheirCodesAndLeavePresentWhole) {
    const std::string present = Install(kFWA + XYZLine("FWA ") + kABC);
    // Kept to show at the end that updates aimed at other paths did not touch the inventory that
    // is loaded.
    const std::string content = Slurp(present);
    const std::string other = dir.Write("other/PRESENT", kFWA);
    const std::string shortLine =
        dir.Write("short/PRESENT", "documentation:PDO:XYZ_Doc.prd::FWA\n");
    const std::string longerName = dir.Write(
        "longer/PRESENT", "documentation:PDO:XYZ_Doc.prd2::FWA ::1:20110101120000:OSA:GA3:0:X:\n");
    struct Case {
        const char* name;
        std::string toc;
        const char* item;
        std::string present;
        int result;
    };
    // The code tells which way was taken. FWB is not listed, so it is appended and a missing
    // directory answers -200. XYZ_Doc.prd is listed by the loaded inventory, so it is merged and
    // the same missing file answers -100, a file without its line -101, and a line that ends
    // before the fields needed -104.
    const Case cases[] = {
        {"TOC missing", dir.File("none/TOC"), "FWB", present, -10},
        {"not on the medium", medium, "NOPE", present, -300},
        {"append into a missing directory", medium, "FWB", dir.File("none/PRESENT"), -200},
        {"listed product, PRESENT missing", medium, "XYZ_Doc.prd", dir.File("none/PRESENT"), -100},
        {"listed product not in this PRESENT", medium, "XYZ_Doc.prd", other, -101},
        // Only the whole name makes the product's line.
        {"a longer name only", medium, "XYZ_Doc.prd", longerName, -101},
        {"product line too short", medium, "XYZ_Doc.prd", shortLine, -104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Slurp(c.present);
        EXPECT_EQ(UpdatePresentFromToc(c.toc.c_str(), c.item, c.present.c_str()), c.result);
        EXPECT_EQ(Slurp(c.present), before);
    }
    EXPECT_EQ(Slurp(present), content);
}

TEST_F(UpdatePresent, AFailedRewriteLeavesTheOldInventoryWhole) {
    using zel::testing::FileStep;
    // Each step of replacing the file fails in turn, and the answer is -112 whichever it was.
    for (const FileStep step :
         {FileStep::Write, FileStep::Flush, FileStep::Fsync, FileStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        const std::string present = Install(kFWA + XYZLine("FWA ") + kABC);
        // The failure is set after Install and cleared straight after the update, so that it can
        // hit only the update itself.
        zel::testing::FailFileStep(step);
        EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "XYZ_Doc.prd", present.c_str()), -112);
        zel::testing::ClearFileFailures();
        EXPECT_EQ(Slurp(present), kFWA + XYZLine("FWA ") + kABC);
        // PRESENT-old may or may not exist after a failure, but a temporary file or a lock file
        // must not remain.
        for (const auto& entry : std::filesystem::directory_iterator(dir.File("control"))) {
            const std::string leaf = entry.path().filename().string();
            EXPECT_TRUE(leaf == "PRESENT" || leaf == "PRESENT-old") << leaf << " left behind";
        }
    }
}

TEST_F(UpdatePresent, TheInterfaceStateIsNotChangedByTheUpdate) {
    const std::string present = Install(kFWA + kABC);
    ASSERT_EQ(UpdatePresentFromToc(medium.c_str(), "XYZ_Doc.prd", present.c_str()), 0);
    // The count is still 1, for ABCDoc.prd, although the file now lists XYZ_Doc.prd too: the
    // update writes the file without reloading the inventory.
    EXPECT_EQ(doctest::Count(GetNbOfInstalledPDO), 1);
    int offered = 0;
    int recommended = 0;
    GenerateMediaPDOList(&offered, &recommended);
    EXPECT_EQ(offered, 2) << "the loaded inventory still lacks XYZ_Doc.prd";
}

TEST_F(UpdatePresent, ProductsListedBeforeTheInventoryWasReplacedAreStillMerged) {
    const std::string present = Install(kFWA + XYZLine("FWA ") + kABC);
    const std::string other = dir.Write("other/PRESENT", kFWA);
    // The inventory in force no longer lists XYZ_Doc.prd, but Install had loaded one that did. The
    // update must still merge FWB into the existing line.
    ASSERT_EQ(newInstDocToc(other.c_str(), 1), 0);
    EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "XYZ_Doc.prd", present.c_str()), 0);
    EXPECT_EQ(Slurp(present), kFWA + XYZLine("FWA FWB ") + kABC);
}

TEST_F(UpdatePresent, ProductLineTextsComeFromThePlatform) {
    const std::string lines = dir.Write("lines.txt", "ZEL.label=Engineering Suite\n"
                                                     "ZEL.copyright=(c) 2012 Example Ltd\n"
                                                     "ZEL.homepage=http://doc.example.invalid/\n");
    // The variable has to be set before the functions are called, and it goes back to its former
    // value when the test ends.
    ScopedEnv file("ZELProductLineFile", lines);
    struct Case {
        int (*fn)(const char*, char*);
        const char* line;
        const char* text;
    };
    const Case cases[] = {
        {GetLabelFromProductLine, "ZEL", "Engineering Suite"},
        {GetCopyrightFromProductLine, "ZEL", "(c) 2012 Example Ltd"},
        {GetDocHomepageFromProductLine, "ZEL", "http://doc.example.invalid/"},
        {GetLabelFromProductLine, "OTHER", ""},
        {GetDocHomepageFromProductLine, "OTHER", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[64];
        // With the buffer filled beforehand, an empty expected text proves that the function wrote
        // a terminator. An unknown product line is no error: it answers 0 and an empty string.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(c.fn(c.line, buffer), 0);
        EXPECT_STREQ(buffer, c.text);
    }
}

// An item PRESENT already holds, named like a product but not one (a framework named
// "*.prd"), has nothing to merge: PRESENT stays as it is.
TEST_F(UpdatePresent, AnItemHeldThatIsNoProductLeavesPresentUnchanged) {
    const std::string guide =
        "documentation:FWK:Guide.prd::::1:20120101120000:OSA:GA3:0:Framework named .prd:";
    const std::string toc = dir.Write("TOC", "A:3:10:" + guide + "\n");
    // The record is already in PRESENT, so an append would list it twice, and the entry is a
    // framework, so it has no product line to merge into.
    const std::string present = Install(kFWA + guide + "\n" + kABC);
    EXPECT_EQ(UpdatePresentFromToc(toc.c_str(), "Guide.prd", present.c_str()), 0);
    EXPECT_EQ(Slurp(present), kFWA + guide + "\n" + kABC);
    EXPECT_FALSE(std::filesystem::exists(dir.File("control/PRESENT-old")));
}

// Writing into another file keeps that file's previous version, never PRESENT's.
TEST_F(UpdatePresent, AnotherFileKeepsItsOwnPreviousVersion) {
    const std::string present = Install(kFWA + kABC);
    // The backup already exists with contents of its own, so an update of the staged file that
    // saved to PRESENT-old would be seen.
    const std::string backup = dir.Write("control/PRESENT-old", "the real backup\n");
    const std::string staged = dir.Write("control/PRESENT.staged", kFWA);
    EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "FWB", staged.c_str()), 0);
    EXPECT_EQ(Slurp(staged), kFWA + "documentation:FWK:FWB::::2048:20120101120000:OSA:GA3:0:"
                                    "Framework B:\n");
    EXPECT_EQ(Slurp(staged + "-old"), kFWA);
    EXPECT_EQ(Slurp(backup), "the real backup\n");
    EXPECT_EQ(Slurp(present), kFWA + kABC);
}

// A PRESENT that is a link is changed in its target; the link stays.
TEST_F(UpdatePresent, APresentThatIsALinkIsUpdatedInItsTarget) {
    const std::string target = dir.Write("store/PRESENT", kFWA);
    // The directory is made by hand because symlink does not create it. The link's target is
    // relative and is resolved from control, not from the working directory.
    std::filesystem::create_directories(dir.File("control"));
    const std::string link = dir.File("control/PRESENT");
    ASSERT_EQ(::symlink("../store/PRESENT", link.c_str()), 0);
    // No inventory was loaded in this test, so ABCDoc.prd is not a listed product and is appended.
    EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "ABCDoc.prd", link.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Slurp(target), kFWA + "documentation:PDO:ABCDoc.prd::FWA ::4096:20120101120000:"
                                    "OSA:GA3:0:ABC documentation:\n");
    // The previous version is kept next to the target, not next to the link.
    EXPECT_EQ(Slurp(target + "-old"), kFWA);
}

// What the loader would refuse is never written: every later load would fail.
TEST_F(UpdatePresent, ContentTheLoaderWouldRefuseIsNotWritten) {
    // The leading colon belongs to the record: "ITEM:::" followed by ":1:" gives the four colons
    // in a row that stand between the name and the size.
    const std::string stamp = ":1:20120101120000:";
    std::string full;
    // This makes 4096 lines, the largest number of documentation entries that the cases below show
    // to be accepted.
    for (int i = 0; i < 4096; ++i) {
        full += "documentation:FWK:N" + std::to_string(i) + "::::1:20120101120000:OSA:GA3:0:N:\n";
    }
    struct Case {
        const char* name;
        std::string present;
        std::string record; // the item's TOC record, named ITEM
        int result;
    };
    // The refused records are paired with near twins that pass, which fixes each limit from both
    // sides. Without its first line the full file has 4095 entries, so one more makes 4096 and is
    // taken, while one more on the full file is answered with -114.
    const Case cases[] = {
        {"another GA level", kFWA, "documentation:FWK:ITEM:::" + stamp + "OSA:GA4:0:I:", -114},
        {"code for another OS", "code:FWK:K:::" + stamp + "OSA:GA3:0:K:\n",
         "code:PRD:ITEM:::" + stamp + "OSB:GA3:0:I:", -114},
        {"a 4097th documentation entry", full,
         "documentation:FWK:ITEM:::" + stamp + "OSA:GA3:0:I:", -114},
        // The same records where the loader takes them.
        {"the same GA level", kFWA, "documentation:FWK:ITEM:::" + stamp + "OSA:GA3:0:I:", 0},
        {"documentation for another OS", kFWA,
         "documentation:FWK:ITEM:::" + stamp + "OSB:GA3:0:I:", 0},
        {"a 4096th entry", full.substr(full.find('\n') + 1),
         "documentation:FWK:ITEM:::" + stamp + "OSA:GA3:0:I:", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is emptied because a successful update may leave PRESENT-old behind, which
        // would upset the listing checked for the refused cases.
        std::filesystem::remove_all(dir.File("control"));
        const std::string present = dir.Write("control/PRESENT", c.present);
        const std::string toc = dir.Write("TOC", "A:3:10:" + c.record + "\n");
        EXPECT_EQ(UpdatePresentFromToc(toc.c_str(), "ITEM", present.c_str()), c.result);
        if (c.result == 0) {
            EXPECT_EQ(Slurp(present), c.present + c.record + "\n");
            continue;
        }
        // A refusal has to come before anything is saved: the directory holds PRESENT alone, with
        // no previous version, temporary file or lock.
        EXPECT_EQ(Slurp(present), c.present);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.File("control"))) {
            left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{"PRESENT"});
    }
}

TEST_F(UpdatePresent, AnotherWriterHoldingPresentPastTheWaitIsAnswered) {
    const std::string present = Install(kFWA + XYZLine("FWA ") + kABC);
    const std::string before = Slurp(present);
    // With a wait of 0 the update answers at once instead of waiting for the holder. The call
    // returns the former setting, which is put back below so that later tests wait as before.
    const int wait = zel::SetLockWaitMilliseconds(0);
    {
        // The inner block limits how long the child holds the lock, so that the update after it
        // can succeed.
        zeltest::LockingChild child(present);
        // Both the append and the merge take the lock, and both answer -113 when they can't get
        // it.
        EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "FWB", present.c_str()), -113);
        EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "XYZ_Doc.prd", present.c_str()), -113);
        EXPECT_EQ(Slurp(present), before);
    }
    zel::SetLockWaitMilliseconds(wait);
    EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "FWB", present.c_str()), 0);
    // The lock file went with its holder.
    EXPECT_FALSE(std::filesystem::exists(present + ".lock"));
}

// PRESENT as a FIFO, a directory or a dangling link is no file to open: the way's code, and
// nothing created where the link points; a lock file linked to another file is never taken.
TEST_F(UpdatePresent, WhatIsNoRegularFileIsNeverWritten) {
    // XYZ_Doc.prd must be listed by the loaded inventory, so that each path below is tried by the
    // merge as well as by the append of FWB.
    Install(kFWA + XYZLine("FWA "));
    const std::string work = dir.File("work");
    std::filesystem::create_directories(work + "/store");
    // Opening a FIFO normally blocks until its other end is opened, so an update that simply
    // opened it would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo((work + "/fifo").c_str(), 0600), 0);
    // The link leads into the empty directory store. Opening it for creation would make a file
    // there, which the is_empty check below would catch.
    ASSERT_EQ(::symlink("store/PRESENT", (work + "/dangling").c_str()), 0);
    const std::string victim = dir.Write("work/victim", "keep me\n");
    const std::string locked = dir.Write("work/LOCKED", kFWA + XYZLine("FWA "));
    // The lock file's name is a hard link, a second name for victim's contents, so writing to it
    // or truncating it would change victim.
    ASSERT_EQ(::link(victim.c_str(), (locked + ".lock").c_str()), 0);
    struct Case {
        const char* name;
        std::string path;
        int append; // the result of appending FWB
        int merge;  // the result of merging into the listed XYZ_Doc.prd
    };
    const Case cases[] = {
        {"a FIFO", work + "/fifo", -200, -100},
        {"a directory", work + "/store", -200, -100},
        {"a dangling link", work + "/dangling", -200, -100},
        {"a lock file linked to another file", locked, -200, -100},
    };
    // The names are in byte order, capitals first, to match the sorted listing. The list is
    // compared whole, so an extra lock, backup or temporary file fails the test, and so does the
    // removal of LOCKED.lock.
    const std::vector<std::string> before = {"LOCKED", "LOCKED.lock", "dangling",
                                             "fifo",   "store",       "victim"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "FWB", c.path.c_str()), c.append);
        EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "XYZ_Doc.prd", c.path.c_str()), c.merge);
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(work)) {
            entries.push_back(entry.path().filename().string());
        }
        // A directory iterator gives its entries in no fixed order, so they are sorted before the
        // comparison.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, before);
        EXPECT_TRUE(std::filesystem::is_empty(work + "/store"));
        EXPECT_EQ(Slurp(victim), "keep me\n");
        EXPECT_EQ(Slurp(locked), kFWA + XYZLine("FWA "));
    }
}

// A last line without its line feed is no entry: an item that only that line names is
// recorded by ending the line (it then loads as the entry), and a line that would not load
// once ended refuses the append whole.
TEST_F(UpdatePresent, ALastLineWithoutLineFeedIsEndedOnlyWhenItLoads) {
    const std::string fwb = "documentation:FWK:FWB::::2048:20120101120000:OSA:GA3:0:Framework B:\n";
    const std::string unended = fwb.substr(0, fwb.size() - 1);
    struct Case {
        const char* name;
        std::string before;
        int result;
        std::string after;
    };
    // In the first case ending the line is the whole update, and FWB appears once. In the second
    // the line is ended and the new record follows. In the last two the ended line would not load,
    // so the file keeps its unended line and the answer is -114.
    const Case cases[] = {
        {"the item itself", kFWA + unended, 0, kFWA + fwb},
        {"another entry", kFWA + kABC.substr(0, kABC.size() - 1), 0, kFWA + kABC + fwb},
        {"no entry", kFWA + "half a line", -114, kFWA + "half a line"},
        {"an entry of another GA level",
         kFWA + "documentation:FWK:Z::::1:20110101120000:OSA:GA4:0:Z:", -114,
         kFWA + "documentation:FWK:Z::::1:20110101120000:OSA:GA4:0:Z:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.File("control"));
        const std::string present = Install(c.before);
        EXPECT_EQ(UpdatePresentFromToc(medium.c_str(), "FWB", present.c_str()), c.result);
        EXPECT_EQ(Slurp(present), c.after);
        ZELINSInstToc reloaded;
        ZELUnicodeString message;
        ASSERT_EQ(reloaded.InitInst(present.c_str(), message), 1) << message.str();
        // The refused files still load, but with one warning, since their last line remains
        // without its line feed. The updated ones load without a warning.
        EXPECT_EQ(reloaded.GetNbLoadWarnings(), c.result == 0 ? 0 : 1);
    }
}

// Two processes appending at once: every item answered 0 is in PRESENT once, every item
// refused is not; no update is lost in silence.
TEST_F(UpdatePresent, TwoWritersAtOnceLoseNoUpdate) {
    // Each writer has its own range, W0 to W24 and W25 to W49, so each answer belongs to exactly
    // one record and the two never ask for the same item.
    constexpr int kPerWriter = 25;
    std::string toc;
    std::vector<std::string> records;
    for (int i = 0; i < 2 * kPerWriter; ++i) {
        records.push_back("documentation:FWK:W" + std::to_string(i) +
                          "::::1:20120101120000:OSA:GA3:0:Written:");
        toc += "A:3:10:" + records.back() + "\n";
    }
    const std::string tocPath = dir.Write("TOC", toc);
    const std::string present = dir.Write("control/PRESENT", kFWA);
    const auto answers = zeltest::RunTogether(2, [&](int writer) {
        std::vector<int> results;
        for (int i = writer * kPerWriter; i < (writer + 1) * kPerWriter; ++i) {
            const std::string name = "W" + std::to_string(i);
            results.push_back(UpdatePresentFromToc(tocPath.c_str(), name.c_str(), present.c_str()));
        }
        return results;
    });
    ASSERT_EQ(answers.size(), 2u);
    std::set<std::string> lines;
    const std::string written = Slurp(present);
    for (std::size_t at = 0; at < written.size();) {
        const std::size_t end = written.find('\n', at);
        // insert reports false for a line seen before, so a record written twice fails here.
        EXPECT_TRUE(lines.insert(written.substr(at, end - at)).second) << "twice: " << at;
        at = end + 1;
    }
    // The count starts at 1 for the framework line that was in PRESENT from the start.
    std::size_t expected = 1;
    for (int writer = 0; writer < 2; ++writer) {
        ASSERT_EQ(answers[writer].size(), static_cast<std::size_t>(kPerWriter));
        for (int k = 0; k < kPerWriter; ++k) {
            const int result = answers[writer][k];
            // The index mirrors the order in which the writers ran: writer 1 at k = 3 answered for
            // records[28], which is W28.
            const std::string& record = records[writer * kPerWriter + k];
            // A writer may be refused with -113 when the other holds the lock for too long. That
            // is allowed as long as its record is then absent.
            EXPECT_TRUE(result == 0 || result == -113) << record << ": " << result;
            EXPECT_EQ(lines.count(record), result == 0 ? 1u : 0u) << record;
            expected += result == 0 ? 1 : 0;
        }
    }
    // The total also rules out lines that belong to no record, such as two records run together or
    // one cut short.
    EXPECT_EQ(lines.size(), expected);
    ZELINSInstToc reloaded;
    ZELUnicodeString message;
    EXPECT_EQ(reloaded.InitInst(present.c_str(), message), 1) << message.str();
}

} // namespace
