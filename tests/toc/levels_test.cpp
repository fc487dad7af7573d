/*
 * Drives the GA, SPK and HFX level queries against PRESENT inventories, some from the fixtures and
 * some written into a scratch directory by the test itself. The levels live in statics shared by
 * the whole process: a query given a path list reads the inventory again, and one given null
 * answers from the last read, or from the list in ZELInstallPath when nothing has been read yet.
 * So the order of calls within a test matters, and the fixture resets the statics around each
 * test. Failures are checked by their return value, null or -1, and by the exact text on stderr.
 */
#include "zeltoc/levels.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/scratch.h"
#include "toc/install_location.h"

namespace {

// ZEL_FIXTURES_DIR has to be a string literal, because it is joined to "/toc" at compile time.
const std::string kFixtures = ZEL_FIXTURES_DIR "/toc";

using zeltest::ScopedEnv;
using zeltest::ScratchDir;

struct Levels {
    std::string ga; // "null" when none was read
    int spk;
    int hfx;
    // Compares member by member, so a single EXPECT_EQ checks the three levels together.
    bool operator==(const Levels&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Levels;
// without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Levels& l) {
    return out << "{" << l.ga << ", " << l.spk << ", " << l.hfx << "}";
}

// The three answers for a path list (the GA query reads, the others reuse its statics).
Levels Query(const char* pathList) {
    const char* ga = ZELGetGALevel(pathList);
    // A null GA answer becomes the word "null", since a std::string must not be built from a null
    // pointer. The braces evaluate left to right, so SPK is asked before HFX.
    return {ga ? ga : "null", ZELGetSPKLevel(nullptr), ZELGetHFXLevel(nullptr)};
}

class LevelsTest : public testing::Test {
  protected:
    // The statics outlive a test, so without this a query with no path list would answer with the
    // levels an earlier test had read.
    void SetUp() override { zel::ResetLevels(); }
    void TearDown() override { zel::ResetLevels(); }

    // An installation directory under the temporary one, with that PRESENT.
    std::string Install(const std::string& leaf, const std::string& present) {
        // Write truncates an existing file, so installing again under the same leaf swaps the
        // inventory while its path stays the same. Several tests rely on this to tell a fresh read
        // from a remembered one.
        dir_.Write(leaf + "/control/PRESENT", present);
        return dir_.File(leaf);
    }

    // Both variables are unset for the length of a test, so neither a message catalog nor an
    // installation on the machine running it can change the answers. A test that needs one sets it
    // with its own ScopedEnv, which ends before these do.
    ScopedEnv noCatalog_{"ZELMsgCatalogPath", nullptr};
    ScopedEnv installPath_{"ZELInstallPath", nullptr};
    ScratchDir dir_;
};

// The smallest good inventory: it gives GA3, and with no SPK or HFX line both of those levels are
// 0.
const char* const kFramework = "code:FWK:KLM::::5120:20120101120000:OSA:GA3:0:Framework KLM:\n";

TEST_F(LevelsTest, LevelsFromTheInventory) {
    const std::string base = kFixtures + "/rec_levels_base";
    EXPECT_EQ(Query(base.c_str()), (Levels{"GA5", 5, 12}));
    const std::string twoSpk = kFixtures + "/rec_levels_twospk";
    EXPECT_EQ(Query(twoSpk.c_str()), (Levels{"GA2", 3, 0}));
    // CR LF line ends, and no SPK or HFX line.
    const std::string plain = kFixtures + "/rec_levels_plain";
    // Levels with no line of their own are 0 after a good read; -1 is kept for a read that failed
    // or found no line.
    EXPECT_EQ(Query(plain.c_str()), (Levels{"GA3", 0, 0}));
}

TEST_F(LevelsTest, EachExportReadsWhenFirstCalled) {
    const std::string base = kFixtures + "/rec_levels_base";
    EXPECT_EQ(ZELGetHFXLevel(base.c_str()), 12);
    // The reset makes the next call a first one again. Before the last query it is essential:
    // otherwise the remembered GA5 would answer and ZELInstallPath would go untested.
    zel::ResetLevels();
    EXPECT_EQ(ZELGetSPKLevel(base.c_str()), 5);
    zel::ResetLevels();
    ScopedEnv env("ZELInstallPath", base.c_str());
    EXPECT_STREQ(ZELGetGALevel(nullptr), "GA5");
}

TEST_F(LevelsTest, FirstDirectoryWithAPresentAnswers) {
    const std::string list =
        dir_.path() + "/none;" + kFixtures + "/rec_levels_twospk;" + kFixtures + "/rec_levels_base";
    // The first directory has no control/PRESENT and is passed over. The second gives GA2, and the
    // GA5 of the third shows in no level, so inventories are not merged.
    EXPECT_EQ(Query(list.c_str()), (Levels{"GA2", 3, 0}));
    zel::SetCallerName("test");
    EXPECT_EQ(zel::LocatePresentFile(list.c_str()).str(),
              kFixtures + "/rec_levels_twospk/control/PRESENT");
    // Empty elements at the start, in the middle or at the end of a list are skipped rather than
    // taken as a directory.
    const std::string empties = ";;" + kFixtures + "/rec_levels_base;";
    EXPECT_EQ(zel::LocatePresentFile(empties.c_str()).str(),
              kFixtures + "/rec_levels_base/control/PRESENT");
}

TEST_F(LevelsTest, ReadOnceUntilAPathListIsGiven) {
    const std::string install = Install("i", kFramework);
    ScopedEnv env("ZELInstallPath", install.c_str());
    const char* first = ZELGetGALevel(nullptr);
    ASSERT_STREQ(first, "GA3");

    Install("i", "code:FWK:KLM::::5120:20120101120000:OSA:GA4:0:Framework KLM:\n"
                 "code:SPK:KLM.7::::1:20120101120000:OSA:GA4:7:SP7:\n");
    // Without a path list the statics answer; the text handed out stays valid.
    EXPECT_EQ(ZELGetGALevel(nullptr), first);
    EXPECT_STREQ(first, "GA3");
    EXPECT_EQ(ZELGetSPKLevel(nullptr), 0);
    // A path list reads again.
    EXPECT_STREQ(ZELGetGALevel(install.c_str()), "GA4");
    // The GA call with a path list refreshed the SPK level as well: the name KLM.7 gives 7.
    EXPECT_EQ(ZELGetSPKLevel(nullptr), 7);
    EXPECT_EQ(ZELGetSPKLevel(install.c_str()), 7);
}

TEST_F(LevelsTest, NotSetNamesTheRunningExport) {
    struct Row {
        int (*query)(const char*);
        const char* caller;
    };
    // The caller text is compared to the letter, and the HFX message spells its name with a small
    // l. The GA query returns text instead of an int, so it does not fit this table and is checked
    // after the loop.
    const Row rows[] = {{ZELGetSPKLevel, "ZELGetSPKLevel"}, {ZELGetHFXLevel, "ZELGetHFXlevel"}};
    for (const Row& row : rows) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(row.query(nullptr), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(" Error ( ") + row.caller +
                      " ) : ZELInstallPath is not set. Verify your environment.\n\n");
    }
    // An empty list is no list.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZELGetGALevel(""), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " Error ( ZELGetGALevel ) : ZELInstallPath is not set. Verify your environment.\n\n");
}

TEST_F(LevelsTest, NotFoundNamesTheLastPathTried) {
    const std::string list = dir_.path() + "/a;" + dir_.path() + "/b";
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZELGetHFXLevel(list.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " Error ( ZELGetHFXlevel ) : File " +
                                                          dir_.path() +
                                                          "/b/control/PRESENT is not found. Check "
                                                          "Setup integrity.\n\n");
    // A list of separators holds no directory: the path is empty.
    testing::internal::CaptureStderr();
    // With an empty path the message shows two spaces in a row after "File".
    EXPECT_EQ(ZELGetGALevel(";;"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " Error ( ZELGetGALevel ) : File  is not found. Check Setup integrity.\n\n");
}

TEST_F(LevelsTest, NotFoundMessageFromTheCatalog) {
    ScopedEnv catalog("ZELMsgCatalogPath", (kFixtures + "/rec_catalog").c_str());
    const std::string list = dir_.path() + "/a";
    testing::internal::CaptureStderr();
    // The same failure as with the built-in message, but the catalog's wording replaces the whole
    // text, closing blank line included.
    EXPECT_EQ(ZELGetSPKLevel(list.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZELGetSPKLevel found no inventory at " + dir_.path() + "/a/control/PRESENT\n");
}

TEST_F(LevelsTest, AfterAMissingPresentTheNextCallReadsAgain) {
    const std::string install = dir_.path() + "/later";
    ScopedEnv env("ZELInstallPath", install.c_str());
    testing::internal::CaptureStderr();
    // The GA read fails and leaves nothing behind, so the SPK and HFX calls fail too. Their
    // messages are captured just to keep them out of the test's output.
    EXPECT_EQ(Query(nullptr), (Levels{"null", -1, -1}));
    testing::internal::GetCapturedStderr();
    Install("later", kFramework);
    EXPECT_EQ(Query(nullptr), (Levels{"GA3", 0, 0}));
}

TEST_F(LevelsTest, BadFirstLineIsReportedAndReadAgain) {
    // The second line is good, yet the GA query still answers null: a bad first line fails the
    // whole read.
    const std::string install =
        Install("bad", "bogus:FWK:KLM::::1:::GA9:0:x:\n" + std::string(kFramework));
    ScopedEnv env("ZELInstallPath", install.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZELGetGALevel(nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZELINSInstToc: Init of line number 1 from " + install +
                  "/control/PRESENT failed\nZELINSUnitToc: unknown type: bogus\n\n");
    Install("bad", kFramework);
    EXPECT_EQ(ZELGetSPKLevel(nullptr), 0);
    EXPECT_STREQ(ZELGetGALevel(nullptr), "GA3");
}

TEST_F(LevelsTest, EmptyInventoryIsNotReadAgainWithoutAPathList) {
    const std::string install = Install("empty", "");
    ScopedEnv env("ZELInstallPath", install.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(Query(nullptr), (Levels{"null", -1, -1}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Install("empty", kFramework);
    // An empty file counts as read, without a message. The framework line written since is
    // therefore not seen until a path list forces a new read, unlike a missing or bad file, which
    // is tried again.
    EXPECT_EQ(Query(nullptr), (Levels{"null", -1, -1}));
    EXPECT_EQ(Query(install.c_str()), (Levels{"GA3", 0, 0}));
}

TEST_F(LevelsTest, LaterReadsKeepEarlierLevelsWhenTheFirstLineFails) {
    const std::string good = kFixtures + "/rec_levels_base";
    ASSERT_EQ(Query(good.c_str()), (Levels{"GA5", 5, 12}));
    // A failed read keeps the levels of the last good one.
    const std::string bad = Install("bad", "code:FIX:KLM:\n");
    testing::internal::CaptureStderr();
    // The answer is GA5 because a good read came before; with none before it, the same kind of
    // failure answers null.
    EXPECT_STREQ(ZELGetGALevel(bad.c_str()), "GA5");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZELINSInstToc: Init of line number 1 from " + bad +
                  "/control/PRESENT failed\nZELINSUnitToc: unknown package: FIX\n\n");
    EXPECT_EQ(ZELGetSPKLevel(good.c_str()), 5);
}

TEST_F(LevelsTest, ServicePackAndHotFixNames) {
    struct Row {
        const char* what;
        std::string lines;
        int spk;
        int hfx;
    };
    // The level is the part after the first dot for SPK and after the second for HFX: X.4.9.1
    // gives hot fix 9. Conversion takes an optional sign and the leading digits, so "+3b" gives 3
    // and "k2" gives 0, as does a number too large for an int.
    const Row rows[] = {
        {"later line overwrites", "code:SPK:X.3::::1:::::a:\ncode:SPK:X.2::::1:::::a:\n", 2, 0},
        {"blanks around the name", "code:SPK:  X.4  ::::1:::::a:\n", 4, 0},
        {"hot fix takes the third part", "code:HFX:X.4.9.1::::1:::::a:\n", 0, 9},
        {"no text leaves the level at 0", "code:SPK:X::::1:::::a:\ncode:HFX:X.4::::1:::::a:\n", 0,
         0},
        {"a text that does not convert", "code:SPK:X.a::::1:::::a:\n", 0, 0},
        {"leading digits convert", "code:SPK:X.5rc::::1:::::a:\ncode:HFX:X.5.12k::::1:::::a:\n", 5,
         12},
        {"digits after a letter do not",
         "code:SPK:X.rc5::::1:::::a:\ncode:HFX:X.5.k2::::1:::::a:\n", 0, 0},
        {"a sign before the digits", "code:SPK:X.+3b::::1:::::a:\ncode:HFX:X.5.-2::::1:::::a:\n", 3,
         -2},
        {"more than an int holds", "code:SPK:X.99999999999::::1:::::a:\n", 0, 0},
        {"other types are not counted", "kex2:SPK:X.6::::1:::::a:\n", 0, 0},
        {"a line with only the name", "code:HFX:X.4.8\n", 0, 8},
        {"last line without line feed", "code:SPK:X.1::::1:::::a:", 1, 0},
    };
    for (const Row& row : rows) {
        const std::string install = Install("names", kFramework + row.lines);
        // Each row rewrites the same file, and the path list makes it read again. Levels start
        // from 0 at each good read, so the 4 of the second row does not leak into the third.
        EXPECT_EQ(Query(install.c_str()), (Levels{"GA3", row.spk, row.hfx})) << row.what;
    }
}

} // namespace
