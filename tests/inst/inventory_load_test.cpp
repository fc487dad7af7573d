// The inventory load's answers as values (why it failed, what it told about), and the
// guard of UpdatePresent against writing over a file that changed since it was loaded.
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "inst_helpers.h"
#include "zeltoc/inst_toc.h"

namespace {

using insttest::CodeLine;
using insttest::Lines;
using insttest::Load;
using zeltest::ScratchDir;
using zeltest::Slurp;

TEST(InventoryLoad, FailuresTellWhyAndWhere) {
    ScratchDir dir;
    struct Row {
        const char* what;
        std::string content;
        ZELINSLoadError error;
        int line;
    };
    const Row rows[] = {
        {"a medium's TOC",
         "1:3:100:" + CodeLine("FWK", "K") + "\n" + "1:4:100:" + CodeLine("PRD", "P") + "\n",
         ZELINS_LoadMediumLine, 1},
        {"a bad line that is no medium's line either",
         CodeLine("FWK", "K") + "\n" + "bogus:FWK:X\n", ZELINS_LoadBadLine, 2},
        {"another operating system",
         CodeLine("FWK", "K") + "\n" + CodeLine("PRD", "P") + "\n" +
             "code:PRD:Q::::1:1:OSB:GA3:0:Q:\n",
         ZELINS_LoadHeader, 3},
        {"a duplicate entry", Lines({CodeLine("FWK", "K"), CodeLine("FWK", "K")}),
         ZELINS_LoadContent, 0},
        {"an empty file", "", ZELINS_LoadEmpty, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto loaded = Load(dir.Write("PRESENT", row.content));
        EXPECT_EQ(loaded.result, -1);
        EXPECT_EQ(loaded.inventory->GetLoadError(), row.error);
        EXPECT_EQ(loaded.inventory->GetLoadErrorLine(), row.line);
    }
    // A name of the file in a message is escaped.
    const auto orphan = Load(dir.Write("PRESENT", "code:FSP:K\x01.SP1::X::1:1:OSA:GA3:1:x:\n"));
    EXPECT_EQ(orphan.result, -1);
    // The byte 0x01 comes out as the four characters \x01. The load fails because the file has no
    // framework line for this service pack to belong to.
    EXPECT_EQ(orphan.message, "ZELINSInsToc: Np Framework associated with K\\x01.SP1\n");
    EXPECT_EQ(orphan.inventory->GetLoadError(), ZELINS_LoadContent);

    // An absent file and a path that is a directory have codes of their own, so a caller can tell
    // them from bad content.
    const auto missing = Load(dir.File("absent/PRESENT"));
    EXPECT_EQ(missing.inventory->GetLoadError(), ZELINS_LoadNotFound);
    const auto directory = Load(dir.path());
    EXPECT_EQ(directory.inventory->GetLoadError(), ZELINS_LoadDirectory);
    EXPECT_EQ(directory.message, "ZELINSToc::file " + dir.path() + " is a directory\n");
}

// A number that does not convert costs only a warning: the load still answers 1 with
// ZELINS_LoadOk.
TEST(InventoryLoad, NumbersThatDoNotConvertAreToldWithTheirLines) {
    ScratchDir dir;
    const std::string present =
        dir.Write("PRESENT", Lines({CodeLine("FWK", "K"), "code:PRD:P::::12k:1:OSA:GA3:0:P:",
                                    "code:PRD:Q::::1:1:OSA:GA3:-x:Q:7 2^64 :"}));
    const auto loaded = Load(present);
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    EXPECT_EQ(loaded.inventory->GetLoadError(), ZELINS_LoadOk);
    // Fatal, because the loop below dereferences the warning at three indexes.
    ASSERT_EQ(loaded.inventory->GetNbLoadWarnings(), 3);
    // Warnings come in file order and, within a line, in field order. The 7 beside 2^64 converts
    // and so gives none.
    const std::vector<std::string> expected = {"2 size 12k", "3 spkLevel -x", "3 sizeSlots 2^64"};
    for (int i = 0; i < 3; ++i) {
        const ZELINSLoadWarning& w = *loaded.inventory->GetLoadWarning(i);
        EXPECT_EQ(std::to_string(w.line) + " " + w.field + " " + w.text, expected[i]);
    }
}

// Loads a PRESENT before each test, so that the test can change the file behind the inventory and
// then ask UpdatePresent to write it. A refusal is -1 with the message that Changed() builds.
class LoadedFileGuard : public ::testing::Test {
  protected:
    void SetUp() override {
        present = dir.Write("control/PRESENT", original);
        loaded = Load(present);
        ASSERT_EQ(loaded.result, 1) << loaded.message;
    }
    // The message names the path as the caller spelled it, not as it was when loaded.
    std::string Changed(const std::string& path) const {
        return "ZELINSInstToc: " + path +
               " changed since it was loaded; load it again before writing it\n";
    }

    ScratchDir dir;
    const std::string original = Lines({CodeLine("FWK", "K"), CodeLine("PRD", "P")});
    // Differs from original in one product name of the same length, P against Q, so a replacement
    // need not show in the file's size.
    const std::string other = Lines({CodeLine("FWK", "K"), CodeLine("PRD", "Q")});
    std::string present;
    insttest::Loaded loaded;
};

TEST_F(LoadedFileGuard, AFileChangedSinceTheLoadIsNotWrittenOver) {
    struct Change {
        const char* what;
        // A plain function pointer: the lambdas below capture nothing and so convert to it, which
        // is why directory, path and text are passed in.
        void (*apply)(const ScratchDir&, const std::string&, const std::string&);
    };
    // A file can stop being the loaded one in three ways here: another file is renamed over it,
    // its text is written anew at twice the length, or it is gone.
    const Change changes[] = {
        {"replaced by another writer",
         [](const ScratchDir& d, const std::string& path, const std::string& text) {
             d.Write("control/PRESENT.new", text);
             ASSERT_EQ(std::rename(d.File("control/PRESENT.new").c_str(), path.c_str()), 0);
         }},
        {"edited in place",
         [](const ScratchDir& d, const std::string&, const std::string& text) {
             d.Write("control/PRESENT", text + text);
         }},
        {"removed", [](const ScratchDir&, const std::string& path,
                       const std::string&) { ASSERT_EQ(std::remove(path.c_str()), 0); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Written and loaded again in each round, because the round before left the file changed
        // or removed.
        present = dir.Write("control/PRESENT", original);
        loaded = Load(present);
        ASSERT_EQ(loaded.result, 1);
        change.apply(dir, present, other);
        // Read after the change, so the comparison below shows that a refused write left the other
        // writer's content alone.
        const std::string after = Slurp(present);
        // The same file by other spellings: relative to it, with '\' separators, through a
        // link to its directory.
        ::unlink(dir.File("linked").c_str());
        // From the second round on the link would already exist and symlink would fail, hence the
        // unlink before it.
        ASSERT_EQ(::symlink(dir.File("control").c_str(), dir.File("linked").c_str()), 0);
        for (const std::string& path :
             {present, dir.path() + "\\control\\PRESENT", dir.File("linked/PRESENT")}) {
            ZELUnicodeString message;
            EXPECT_EQ(loaded.inventory->UpdatePresent(path.c_str(), message), -1) << path;
            EXPECT_EQ(message.str(), Changed(path));
            EXPECT_EQ(Slurp(present), after);
        }
    }
}

TEST_F(LoadedFileGuard, WritingElsewhereOrAfterItsOwnWriteIsNotRefused) {
    // The container's own write makes the new file the one it compares with.
    ZELUnicodeString message;
    ASSERT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), 1) << message.str();
    // With P removed, the second write has new content for a file that no longer is the one first
    // loaded. It still goes through, because the first write renewed what the guard compares with.
    ASSERT_EQ(loaded.inventory->Remove("P", ZELINS_code, message), 1);
    ASSERT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), 1) << message.str();
    EXPECT_EQ(Slurp(present), Lines({CodeLine("FWK", "K")}));

    // Another writer changes the loaded file: a staged copy elsewhere is still written, and
    // does not make the changed file the one compared with.
    dir.Write("control/PRESENT", other);
    const std::string staged = dir.File("control/PRESENT.staged");
    ASSERT_EQ(loaded.inventory->UpdatePresent(staged.c_str(), message), 1) << message.str();
    EXPECT_EQ(Slurp(staged), Lines({CodeLine("FWK", "K")}));
    // The inventory holds only K, while the file holds the other writer's K and Q. The staged
    // write just succeeded, yet the loaded path is still refused and Q survives.
    EXPECT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), -1);
    EXPECT_EQ(message.str(), Changed(present));
    EXPECT_EQ(Slurp(present), other);
}

} // namespace
