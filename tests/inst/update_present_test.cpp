/*
 * Drives UpdatePresent, which writes a loaded inventory back to its PRESENT file, and checks both
 * what it writes and what it leaves alone. A test puts a file into a scratch directory, loads it,
 * may remove an entry, writes, and then compares the return value, the message, the bytes on disk
 * and often the directory listing. A return of 1 means the file was replaced or created, and -1
 * means it was refused or failed, with the old content still in place. Injected file failures and
 * the lock wait outlive a single call, so tests that change them have to put them back.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "inst_helpers.h"
#include "platform/atomic_file.h"
#include "platform/state_lock.h"
#include "support/concurrent.h"
#include "support/locking_child.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/present_lock.h"

namespace {

using insttest::CodeLine;
using insttest::EntryLines;
using insttest::Fixture;
using insttest::Lines;
using insttest::Load;
using zel::testing::FileStep;
using zeltest::ScopedEnv;
using zeltest::ScratchDir;
using zeltest::Slurp;

// Injected file failures are not tied to the fixture object, so TearDown drops them even when an
// ASSERT ended the test early; otherwise an armed failure could hit the next test's writes. The
// scratch directory is a member, so each test starts with its own.
class UpdatePresent : public ::testing::Test {
  protected:
    void TearDown() override { zel::testing::ClearFileFailures(); }
    ScratchDir dir;
};

// Loads a copy of the fixture rather than the fixture itself, because the write replaces the file
// and adds PRESENT-old beside it.
TEST_F(UpdatePresent, WrittenBackUnchangedReloadsToTheSameEntries) {
    const std::string original = Slurp(Fixture("inst/basic/control/PRESENT"));
    const std::string present = dir.Write("PRESENT", original);
    const auto loaded = Load(present);
    ASSERT_EQ(loaded.result, 1) << loaded.message;

    // The message starts with a known text so that the check after the call can show that a
    // successful write does not alter it.
    ZELUnicodeString message("untouched");
    ASSERT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), 1);
    EXPECT_EQ(message.str(), "untouched");
    // The fixture is in the writer's own form, so the bytes come back as they were.
    EXPECT_EQ(Slurp(present), original);
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), original);

    const auto reloaded = Load(present);
    ASSERT_EQ(reloaded.result, 1) << reloaded.message;
    // Equal bytes would already give equal entries; the reload also shows that the written file is
    // accepted again and still answers a level query.
    EXPECT_EQ(EntryLines(*reloaded.inventory), EntryLines(*loaded.inventory));
    EXPECT_EQ(reloaded.inventory->GetMaxSPKLevel("KLM", ZELINS_code), 5);
}

// Removing P from K, P, Q must give a file of K and Q in their old order, with the other lines
// byte for byte the same. PRESENT-old then holds all three lines, so the state before the change
// can still be read.
TEST_F(UpdatePresent, RemovedEntryIsLeftOutAndThePreviousFileKept) {
    const std::vector<std::string> lines = {CodeLine("FWK", "K"), CodeLine("PRD", "P", "", "K "),
                                            CodeLine("PRD", "Q", "X Y ")};
    const std::string before = Lines(lines);
    const std::string present = dir.Write("PRESENT", before);
    const auto loaded = Load(present);
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    ZELUnicodeString message;
    ASSERT_EQ(loaded.inventory->Remove("P", ZELINS_code, message), 1);

    ASSERT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), 1);
    EXPECT_EQ(Slurp(present), Lines({lines[0], lines[2]}));
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), before);
    // The full listing also proves that neither a temporary file nor PRESENT.lock survives a
    // successful write.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));

    // Writing to a new file keeps nothing beside it; a backslash path reaches it too.
    std::filesystem::create_directories(dir.File("other/control"));
    const std::string fresh = dir.path() + "\\other\\control\\PRESENT";
    // The same inventory is written a second time, to another path. It must still hold its two
    // remaining entries after the first write.
    ASSERT_EQ(loaded.inventory->UpdatePresent(fresh.c_str(), message), 1);
    EXPECT_EQ(Slurp(dir.File("other/control/PRESENT")), Lines({lines[0], lines[2]}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("other/control/PRESENT-old")));
}

// Zero entries is a valid state after a successful load: removing the last entry yields a file of
// no bytes, not a refusal. An inventory that never loaded is treated differently and gets -1.
TEST_F(UpdatePresent, InventoryWithoutEntriesWritesAnEmptyFile) {
    const std::string present = dir.Write("PRESENT", Lines({CodeLine("PRD", "P")}));
    const auto loaded = Load(present);
    ASSERT_EQ(loaded.result, 1);
    ZELUnicodeString message;
    ASSERT_EQ(loaded.inventory->Remove("P", ZELINS_code, message), 1);
    ASSERT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), 1);
    EXPECT_EQ(Slurp(present), "");
}

TEST_F(UpdatePresent, MissingDirectoryIsAnOpenFailure) {
    const auto loaded = Load(Fixture("inst/basic/control/PRESENT"));
    ASSERT_EQ(loaded.result, 1);
    ZELUnicodeString message;
    // The parent directory is missing too, and the writer must not create it. A null path takes
    // the same way out, with the same message, instead of being dereferenced.
    const std::string path = dir.File("missing/control/PRESENT");
    EXPECT_EQ(loaded.inventory->UpdatePresent(path.c_str(), message), -1);
    EXPECT_EQ(message.str(), "Error opening file PRESENT");
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
    EXPECT_EQ(loaded.inventory->UpdatePresent(nullptr, message), -1);
    EXPECT_EQ(message.str(), "Error opening file PRESENT");
}

// An inventory whose load failed has nothing to write: the file is not touched at all.
TEST_F(UpdatePresent, InventoryThatFailedToLoadIsRefused) {
    // The same unit listed twice makes the load fail, which is how this test gets an inventory in
    // the failed state.
    const std::string before = Lines({CodeLine("PRD", "P"), CodeLine("PRD", "P")});
    const std::string present = dir.Write("PRESENT", before);
    const auto failed = Load(present);
    ASSERT_EQ(failed.result, -1);
    ZELINSInstToc neverLoaded;
    // Both kinds of unusable inventory are tried on the same file: one whose load failed and one
    // that was never given a file. If either were taken for an empty inventory, the write would
    // wipe PRESENT.
    for (ZELINSInstToc* inv : {failed.inventory.get(), &neverLoaded}) {
        ZELUnicodeString message;
        EXPECT_EQ(inv->UpdatePresent(present.c_str(), message), -1);
        EXPECT_EQ(message.str(), "Error writing in file PRESENT");
        EXPECT_EQ(Slurp(present), before);
        // A PRESENT-old or a lock file in the listing would mean that the writer had started work
        // before refusing.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"PRESENT"});
    }
}

TEST_F(UpdatePresent, AnyFailingStepLeavesTheOldPresentWhole) {
    // Over 64 KiB, so that the content goes out in more than one write.
    std::vector<std::string> lines = {CodeLine("FWK", "K")};
    // Each line has 112 characters plus one to four digits and its line feed, so 1200 of them come
    // to roughly 139,000 bytes, well past the 65,536 asserted below.
    for (int i = 0; i < 1200; ++i) {
        lines.push_back("code:PRD:P" + std::to_string(i) +
                        "::K ::1:20120101120000:OSA:GA3:0:A product with a long label " +
                        std::string(40, 'x') + ":");
    }
    const std::string before = Lines(lines);
    ASSERT_GT(before.size(), 64u * 1024u);
    const std::string present = dir.Write("PRESENT", before);
    const auto loaded = Load(present);
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    ZELUnicodeString message;
    ASSERT_EQ(loaded.inventory->Remove("P7", ZELINS_code, message), 1);

    // The nth field picks which call of the step fails. Failing the second write matters because
    // part of the new content has already gone out by then.
    struct Case {
        FileStep step;
        int nth;
        const char* name;
    };
    const Case cases[] = {{FileStep::Write, 1, "first write"},
                          {FileStep::Write, 2, "second write"},
                          {FileStep::Flush, 1, "flush"},
                          {FileStep::Fsync, 1, "fsync"},
                          {FileStep::Rename, 1, "rename"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Failures are cleared before the next one is armed, so one that an earlier case did not
        // use up cannot fire here and make the wrong step fail.
        zel::testing::ClearFileFailures();
        zel::testing::FailFileStep(c.step, c.nth);
        // The message is reset for each case; without that, the error text of the previous case
        // would satisfy the check even if this call set nothing.
        message = "untouched";
        EXPECT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), -1);
        EXPECT_EQ(message.str(), "Error writing in file PRESENT");
        EXPECT_EQ(Slurp(present), before);
        // No temporary file is left; a PRESENT-old, when kept, is the same old file.
        for (const std::string& name : dir.Entries()) {
            EXPECT_TRUE(name == "PRESENT" || name == "PRESENT-old") << name;
        }
        // Whether PRESENT-old exists depends on how far the write got before it failed, so its
        // absence is accepted. If it is there, it must be complete.
        if (std::filesystem::exists(dir.File("PRESENT-old"))) {
            EXPECT_EQ(Slurp(dir.File("PRESENT-old")), before);
        }
    }

    // With every step let through, the change is written.
    zel::testing::ClearFileFailures();
    // The inventory that failed five times is used again, which shows that a failed write leaves
    // it loaded, with the removal still in it.
    ASSERT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), 1);
    // Index 0 is the FWK line and P0 is at index 1, so P7 is at index 8.
    lines.erase(lines.begin() + 8);
    EXPECT_EQ(Slurp(present), Lines(lines));
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), before);
}

TEST_F(UpdatePresent, MessagesCarryThePathAsParameter) {
    // The catalogue replaces the built-in texts, and brackets around both parameters make an empty
    // one visible. An open failure puts the path in the first parameter and leaves the second
    // empty; a write failure does the reverse. Catalogue texts have to respect that difference.
    dir.Write("ZELWFToc.msg", "ZELINSInstToc.ErrorOpenPresent = \"open [/p1] [/p2]\"\n"
                              "ZELINSInstToc.ErrorWritePresent = \"write [/p1] [/p2]\"\n");
    ScopedEnv catalog("ZELMsgCatalogPath", dir.path());
    const std::string present = dir.Write("PRESENT", Lines({CodeLine("PRD", "P")}));
    const auto loaded = Load(present);
    ASSERT_EQ(loaded.result, 1);

    ZELUnicodeString message;
    const std::string missing = dir.File("missing/PRESENT");
    EXPECT_EQ(loaded.inventory->UpdatePresent(missing.c_str(), message), -1);
    EXPECT_EQ(message.str(), "open [" + missing + "] []");

    zel::testing::FailFileStep(FileStep::Fsync);
    EXPECT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), -1);
    EXPECT_EQ(message.str(), "write [] [" + present + "]");
}

// An inventory written to a file of another name keeps that file's previous version and
// leaves PRESENT's alone.
TEST_F(UpdatePresent, AnotherFileKeepsItsOwnPreviousVersion) {
    const std::string present = dir.Write("control/PRESENT", Lines({CodeLine("PRD", "P")}));
    const std::string backup = dir.Write("control/PRESENT-old", "the real backup\n");
    const std::string staged = dir.Write("control/PRESENT.staged", "staged before\n");
    const auto loaded = Load(present);
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    ZELUnicodeString message;
    // The kept copy takes its name from the file being written, here PRESENT.staged-old. A fixed
    // name of PRESENT-old would overwrite the backup that belongs to PRESENT.
    ASSERT_EQ(loaded.inventory->UpdatePresent(staged.c_str(), message), 1) << message.str();
    EXPECT_EQ(Slurp(staged), Lines({CodeLine("PRD", "P")}));
    EXPECT_EQ(Slurp(staged + "-old"), "staged before\n");
    EXPECT_EQ(Slurp(backup), "the real backup\n");
}

TEST_F(UpdatePresent, AWriterHeldOffPastTheWaitNamesTheHolder) {
    const std::string before = Lines({CodeLine("PRD", "P"), CodeLine("PRD", "Q")});
    const std::string present = dir.Write("PRESENT", before);
    const auto loaded = Load(present);
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    ZELUnicodeString message;
    ASSERT_EQ(loaded.inventory->Remove("P", ZELINS_code, message), 1);

    // A wait of zero makes the writer give up at once instead of slowing the test. The call
    // returns the previous wait, which is put back below; the checks in between are EXPECTs, which
    // do not leave the test, so a failing one cannot skip that.
    const int wait = zel::SetLockWaitMilliseconds(0);
    {
        // The child is another process holding the lock on PRESENT, and it lives until the end of
        // this block. The write after the block succeeds only because the lock has been given up
        // by then.
        zeltest::LockingChild child(present);
        EXPECT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), -1);
        EXPECT_EQ(message.str(), present + " is being changed by process " +
                                     std::to_string(child.pid()) + "; not written");
        EXPECT_EQ(Slurp(present), before);
        // PRESENT.lock is there because the child holds the lock. There is no PRESENT-old, so the
        // refused writer stopped before making its backup.
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT.lock"}));

        dir.Write("ZELWFToc.msg", "ZELINSInstToc.ErrorLockedPresent = \"busy [/p1] [/p2]\"\n");
        ScopedEnv catalog("ZELMsgCatalogPath", dir.path());
        EXPECT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), -1);
        EXPECT_EQ(message.str(), "busy [" + present + "] [" + std::to_string(child.pid()) + "]");
        // The catalogue lies in the same directory as PRESENT, so it has to go before the final
        // listing, which expects two names only.
        dir.Remove("ZELWFToc.msg");
    }
    zel::SetLockWaitMilliseconds(wait);
    ASSERT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), 1) << message.str();
    EXPECT_EQ(Slurp(present), Lines({CodeLine("PRD", "Q")}));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));
}

// Two processes that each hold the lock across their load, change and write lose nothing:
// every unit either removes is gone, whatever the order they ran in.
TEST_F(UpdatePresent, WritersHoldingTheLockAcrossTheirLoadLoseNoUpdate) {
    // Writer 0 removes P0 to P14 and writer 1 removes P15 to P29. The sets do not overlap, so a
    // unit left at the end means that one writer put back what the other had removed.
    constexpr int kPerWriter = 15;
    std::vector<std::string> lines = {CodeLine("FWK", "K")};
    for (int i = 0; i < 2 * kPerWriter; ++i) {
        lines.push_back(CodeLine("PRD", "P" + std::to_string(i)));
    }
    const std::string present = dir.Write("PRESENT", Lines(lines));
    const auto answers = zeltest::RunTogether(2, [&](int writer) {
        std::vector<int> results;
        for (int i = writer * kPerWriter; i < (writer + 1) * kPerWriter; ++i) {
            // The lock is taken before the load and held to the end of the pass. If it covered
            // only the write, a writer could load the file, wait while the other one removes a
            // unit, and then write that unit back. UpdatePresent runs while its own process holds
            // this lock, so it must not treat that as another writer.
            const ZELPresentLock lock(present.c_str());
            ZELINSInstToc inventory;
            ZELUnicodeString message;
            // Each step has its own negative number, so a failing pass tells where it stopped: -2
            // the lock, -3 the load, -4 the removal, and otherwise the answer of UpdatePresent.
            int result = lock.Status() == 1 ? 1 : -2;
            if (result == 1 && inventory.InitInst(present.c_str(), message) != 1) {
                result = -3;
            }
            const std::string name = "P" + std::to_string(i);
            if (result == 1 && inventory.Remove(name.c_str(), ZELINS_code, message) != 1) {
                result = -4;
            }
            if (result == 1) {
                result = inventory.UpdatePresent(present.c_str(), message);
            }
            results.push_back(result);
        }
        return results;
    });
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& results : answers) {
        EXPECT_EQ(results, std::vector<int>(kPerWriter, 1));
    }
    EXPECT_EQ(Slurp(present), Lines({CodeLine("FWK", "K")}));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));
}

// A last line without a line feed is no entry: the load keeps the entries before it and
// tells about it, and UpdatePresent refuses to replace the file, which would drop it for
// good, until the line is ended or removed.
TEST_F(UpdatePresent, AFileWhoseLastLineHasNoLineFeedIsNotReplaced) {
    const std::string first = Lines({CodeLine("FWK", "K"), CodeLine("PRD", "P")});
    const std::string message3 =
        "ZELINSInstToc: line 3 of %s has no line feed, so it is no entry and writing the file "
        "would lose it; end that line with a line feed (or remove it) and load the file again "
        "before writing it\n";
    struct Case {
        const char* name;
        std::string content;
        int result;
        // Used as a printf format: message3 contains one %s for the path, while the plain texts
        // contain none and come out unchanged.
        const char* message; // %s: the path
    };
    const Case cases[] = {
        {"an entry without its line feed", first + CodeLine("PRD", "Q"), -1, message3.c_str()},
        {"blanks without a line feed", first + "  ", -1, message3.c_str()},
        {"every line ended", first, 1, "untouched"},
        {"a carriage return and a line feed", first + CodeLine("PRD", "Q") + "\r\n", 1,
         "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that succeeds leaves PRESENT-old behind. Removing it first keeps the listing
        // check of a refused case independent of the order of the table.
        std::filesystem::remove(dir.File("PRESENT-old"));
        const std::string present = dir.Write("PRESENT", c.content);
        const auto loaded = Load(present);
        // The load succeeds in all four cases; the refusal comes only at the write, so an
        // inventory with an unended last line can still be read and queried.
        ASSERT_EQ(loaded.result, 1) << loaded.message;
        ZELUnicodeString message("untouched");
        EXPECT_EQ(loaded.inventory->UpdatePresent(present.c_str(), message), c.result);
        char expected[1024];
        std::snprintf(expected, sizeof expected, c.message, present.c_str());
        EXPECT_EQ(message.str(), expected);
        if (c.result == -1) {
            EXPECT_EQ(Slurp(present), c.content);
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"PRESENT"});
        }
    }
    // The same holds for another file that the inventory would replace; a new file is no
    // such file.
    const auto loaded = Load(dir.Write("PRESENT", first));
    ASSERT_EQ(loaded.result, 1);
    // The inventory itself came from a file whose lines are all ended, so the refusal can only
    // come from looking at the file about to be replaced.
    const std::string other = dir.Write("OTHER", first + "code:PRD:Q");
    ZELUnicodeString message;
    EXPECT_EQ(loaded.inventory->UpdatePresent(other.c_str(), message), -1);
    EXPECT_EQ(Slurp(other), first + "code:PRD:Q");
    EXPECT_EQ(loaded.inventory->UpdatePresent(dir.File("NEW").c_str(), message), 1);
    EXPECT_EQ(Slurp(dir.File("NEW")), first);
}

TEST_F(UpdatePresent, TheLoadTellsOfALastLineWithoutLineFeed) {
    const std::string label(100, 'L');
    // The unended line contains an ESC byte and a long tail, to show how a warning quotes a line:
    // the byte is spelled out as a visible escape and the text is cut.
    const std::string present =
        dir.Write("PRESENT", Lines({CodeLine("FWK", "K")}) + "code:PRD:Q\x1b" + label);
    const auto loaded = Load(present);
    ASSERT_EQ(loaded.result, 1) << loaded.message;
    EXPECT_EQ(loaded.inventory->GetNbToc(), 1);
    ASSERT_EQ(loaded.inventory->GetNbLoadWarnings(), 1);
    const ZELINSLoadWarning& warning = *loaded.inventory->GetLoadWarning(0);
    EXPECT_EQ(warning.kind, ZELINS_UnterminatedLine);
    EXPECT_EQ(warning.line, 2);
    // The cut counts bytes of the line before escaping: 10 for code:PRD:Q, 1 for ESC and 69 of the
    // label make 80, followed by three dots.
    EXPECT_EQ(warning.text, "code:PRD:Q\\x1b" + label.substr(0, 69) + "...");
    EXPECT_EQ(loaded.inventory->GetLoadWarning(1), nullptr);
}

// A writer refuses what it may not replace, with a message, and changes nothing: no file
// where a dangling link points, no lock file beside a FIFO, no hard-linked lock file
// truncated.
TEST_F(UpdatePresent, WhatIsNoRegularFileIsRefusedWithAMessage) {
    // The inventory is loaded from src, so that the work directory holds nothing but the targets
    // and its listing can be compared as a whole.
    const auto loaded = Load(dir.Write("src/PRESENT", Lines({CodeLine("PRD", "P")})));
    ASSERT_EQ(loaded.result, 1);
    const std::string work = dir.File("work");
    std::filesystem::create_directories(work + "/store");
    ASSERT_EQ(::mkfifo((work + "/fifo").c_str(), 0600), 0);
    // The link target is relative, while the expected message names it as a full path under work:
    // the writer resolves it from the directory the link is in.
    ASSERT_EQ(::symlink("store/PRESENT", (work + "/dangling").c_str()), 0);
    const std::string file = dir.Write("work/file", "a file\n");
    const std::string victim = dir.Write("work/victim", "keep me\n");
    const std::string locked = dir.Write("work/LOCKED", Lines({CodeLine("PRD", "P")}));
    // LOCKED.lock becomes a second name of victim. Opening it as an ordinary lock file and
    // truncating it would empty victim, which is why a lock file with more than one name is
    // refused.
    ASSERT_EQ(::link(victim.c_str(), (locked + ".lock").c_str()), 0);
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"a FIFO", work + "/fifo", work + "/fifo is not a regular file; nothing written"},
        {"a directory", work + "/store", work + "/store is not a regular file; nothing written"},
        {"a dangling link", work + "/dangling",
         work + "/dangling is a symbolic link to " + work +
             "/store/PRESENT, which does not exist; nothing written"},
        {"under a regular file", file + "/PRESENT",
         file + " is not a directory; " + file + "/PRESENT not written"},
        {"a lock file linked to another file", locked,
         locked +
             ".lock is not a regular file of a single name, so it is not taken as the lock "
             "of " +
             locked + "; nothing written"},
    };
    const std::vector<std::string> before = {"LOCKED", "LOCKED.lock", "dangling", "fifo",
                                             "file",   "store",       "victim"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZELUnicodeString message;
        EXPECT_EQ(loaded.inventory->UpdatePresent(c.path.c_str(), message), -1);
        EXPECT_EQ(message.str(), c.message);
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(work)) {
            entries.push_back(entry.path().filename().string());
        }
        // A directory iterator gives names in no fixed order. Sorting is by byte value, so the
        // capital LOCKED names come before the lower-case ones in the expected list.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, before);
        EXPECT_TRUE(std::filesystem::is_empty(work + "/store"));
        EXPECT_EQ(Slurp(victim), "keep me\n");
    }
}

} // namespace
