/*
 * Replaces files in a scratch directory and compares the result code, the bytes on disk and the
 * directory listing. New content goes into a temporary beside the target and a rename puts it in
 * place, so a failed or refused attempt must leave the old bytes and no stray name. With
 * keepPrevious, the old version remains under the file's name plus "-old". Injected step failures
 * are shared state outside the fixture, armed just before the call under test and cleared
 * afterwards.
 */
#include "platform/atomic_file.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch.h"

namespace {

using zel::ReplaceFileAtomically;
using zel::ReplaceResult;
using zel::testing::FileStep;
using zeltest::ScratchDir;
using zeltest::Slurp;

// The empty accept leaves the content unchecked, so tests using this exercise the keeping of the
// old version alone.
const zel::ReplaceOptions kKeep{.keepPrevious = true, .accept = {}};

class AtomicFile : public ::testing::Test {
  protected:
    // A failed ASSERT leaves a test body early, so clearing here stops an armed failure from
    // reaching the next test.
    void TearDown() override { zel::testing::ClearFileFailures(); }
    ScratchDir dir;
};

TEST_F(AtomicFile, ReplacesAndKeepsThePreviousVersion) {
    const std::string present = dir.Write("PRESENT", "old inventory\n");
    ASSERT_EQ(::chmod(present.c_str(), 0640), 0);

    EXPECT_EQ(ReplaceFileAtomically(present, "new inventory\n", kKeep), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(present), "new inventory\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), "old inventory\n");
    // The whole listing is compared, because a forgotten temporary would show up here as a third
    // name.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));
    struct stat st {};
    ASSERT_EQ(::stat(present.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permission bits, with setuid,
    // setgid and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A second replacement, through a backslash path, replaces the earlier PRESENT-old.
    EXPECT_EQ(ReplaceFileAtomically(dir.path() + "\\PRESENT", "third\n", kKeep), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(present), "third\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), "new inventory\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));
}

TEST_F(AtomicFile, CreatesANewFileWithoutKeepingAnything) {
    // 200000 bytes are three blocks of 65536 plus 3392, so the content does not fit one 64 KiB
    // chunk.
    const std::string content(200000, 'z');
    EXPECT_EQ(ReplaceFileAtomically(dir.File("ctl"), content, kKeep), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(dir.File("ctl")), content);
    // Nothing existed before, so even with keepPrevious there is no ctl-old.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ctl"});
    // Empty content is a valid replacement: the file stays but has no bytes.
    EXPECT_EQ(ReplaceFileAtomically(dir.File("ctl"), "", {}), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(dir.File("ctl")), "");
}

TEST_F(AtomicFile, AnyFailingStepLeavesTheOldFileWhole) {
    struct Case {
        FileStep step;
        // Counts from 1 which call of the step fails.
        int nth;
        const char* name;
    };
    // Failing the second write matters most: the first chunk is already in the temporary by then,
    // so a half-written file exists that must neither reach PRESENT nor stay behind.
    const Case cases[] = {{FileStep::Write, 2, "second write"},
                          {FileStep::Write, 1, "first write"},
                          {FileStep::Flush, 1, "flush"},
                          {FileStep::Fsync, 1, "fsync"},
                          {FileStep::Rename, 1, "rename"}};
    // Larger than one write chunk, so the content takes several writes.
    const std::string large(3 * 64 * 1024 + 17, 'n');
    const std::string old = "code:FWK:KLM: : : :5120:20120101120000:OSA:GA3:0:Framework KLM:\n";
    for (const Case& c : cases) {
        const std::string present = dir.Write("PRESENT", old);
        zel::testing::FailFileStep(c.step, c.nth);
        EXPECT_EQ(ReplaceFileAtomically(present, large), ReplaceResult::WriteFailed) << c.name;
        EXPECT_EQ(Slurp(present), old) << c.name;
        // Shows two things: the temporary was removed, and without options no PRESENT-old is made.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"PRESENT"}) << c.name;
        // Disarms before the next round, and before the final replacement, which has to succeed.
        zel::testing::ClearFileFailures();
    }
    // Without an injected failure the same replacement goes through.
    EXPECT_EQ(ReplaceFileAtomically(dir.File("PRESENT"), large), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(dir.File("PRESENT")), large);
}

// PRESENT-old must already exist when the rename fails, while PRESENT still holds v1. The old
// version therefore cannot be kept by moving PRESENT away, which would leave a moment with no file
// under that name.
TEST_F(AtomicFile, FailureAfterKeepingStillLeavesTheOldFile) {
    const std::string present = dir.Write("PRESENT", "v1\n");
    zel::testing::FailFileStep(FileStep::Rename);
    EXPECT_EQ(ReplaceFileAtomically(present, "v2\n", kKeep), ReplaceResult::WriteFailed);
    EXPECT_EQ(Slurp(present), "v1\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), "v1\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));
}

TEST_F(AtomicFile, MissingDirectoryCannotBeOpened) {
    // The temporary needs the target's directory, which is not created on demand, so the failure
    // comes at opening and not at writing.
    EXPECT_EQ(ReplaceFileAtomically(dir.File("absent/PRESENT"), "x"), ReplaceResult::OpenFailed);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// A file of any name keeps its own previous version, never another file's.
TEST_F(AtomicFile, EachFileKeepsItsOwnPreviousVersion) {
    const std::string present = dir.Write("PRESENT", "real\n");
    dir.Write("PRESENT-old", "real before\n");
    // Shares the prefix PRESENT on purpose: the kept name is built from the full file name, giving
    // PRESENT.staged-old and leaving PRESENT-old alone.
    const std::string staged = dir.Write("PRESENT.staged", "staged\n");

    EXPECT_EQ(ReplaceFileAtomically(staged, "staged again\n", kKeep), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(staged), "staged again\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT.staged-old")), "staged\n");
    EXPECT_EQ(Slurp(present), "real\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), "real before\n");
}

// A link is written through: its target is replaced, the link stays, and the kept
// version lies beside the target.
TEST_F(AtomicFile, ALinkIsReplacedThroughToItsTarget) {
    struct Case {
        const char* name;
        std::string link;   // what the link PRESENT holds
        std::string target; // the file that must be written, relative to the directory
    };
    // In the last case PRESENT points to second, which points to store/INV, so following one link
    // is not enough.
    const Case cases[] = {
        {"relative", "store/INV", "store/INV"},
        {"absolute", dir.File("store/INV"), "store/INV"},
        {"a chain of two", "second", "store/INV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts clean because symlink fails when the name already exists. Removing
        // PRESENT or second removes the link itself and not what it points to.
        std::filesystem::remove_all(dir.File("store"));
        std::filesystem::remove(dir.File("PRESENT"));
        std::filesystem::remove(dir.File("second"));
        dir.Write("store/INV", "old\n");
        // Made in all rounds, also where PRESENT does not use it, so one expected listing fits the
        // three cases. A relative link is resolved from the directory that holds it, not from the
        // working directory.
        ASSERT_EQ(::symlink("store/INV", dir.File("second").c_str()), 0);
        ASSERT_EQ(::symlink(c.link.c_str(), dir.File("PRESENT").c_str()), 0);

        EXPECT_EQ(ReplaceFileAtomically(dir.File("PRESENT"), "new\n", kKeep), ReplaceResult::Ok);
        // A rename onto the link's own path would have turned PRESENT into a regular file.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.File("PRESENT")));
        EXPECT_EQ(Slurp(dir.File(c.target)), "new\n");
        EXPECT_EQ(Slurp(dir.File(c.target + "-old")), "old\n");
        // No PRESENT-old at this level: the kept version went into store.
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "second", "store"}));
    }
    // A link whose target does not exist yet creates it; a loop is never written.
    std::filesystem::remove_all(dir.File("store"));
    // The links of the last round still stand, but store is gone, so there is no directory for the
    // temporary.
    EXPECT_EQ(ReplaceFileAtomically(dir.File("PRESENT"), "first\n", kKeep),
              ReplaceResult::OpenFailed);
    EXPECT_EQ(Slurp(dir.File("store/INV")), "<missing>");
    std::filesystem::create_directory(dir.File("store"));
    EXPECT_EQ(ReplaceFileAtomically(dir.File("PRESENT"), "first\n", kKeep), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(dir.File("store/INV")), "first\n");
    // The link names itself, so following it never arrives at a file.
    ASSERT_EQ(::symlink("loop", dir.File("loop").c_str()), 0);
    EXPECT_EQ(ReplaceFileAtomically(dir.File("loop"), "x\n", kKeep), ReplaceResult::OpenFailed);
}

TEST_F(AtomicFile, TheReplacementKeepsOwnerGroupAndMode) {
    const std::string present = dir.Write("PRESENT", "old\n");
    struct stat before {};
    ASSERT_EQ(::stat(present.c_str(), &before), 0);
    // Root may give the file away; another writer keeps the owner it has (its own).
    const uid_t owner = ::geteuid() == 0 ? 12345 : before.st_uid;
    const gid_t group = ::geteuid() == 0 ? 23456 : before.st_gid;
    ASSERT_EQ(::chown(present.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(present.c_str(), 0604), 0);

    EXPECT_EQ(ReplaceFileAtomically(present, "new\n", kKeep), ReplaceResult::Ok);
    // The kept version is checked as well, since it must not become readable to others than
    // before.
    for (const std::string& file : {present, dir.File("PRESENT-old")}) {
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0) << file;
        EXPECT_EQ(after.st_uid, owner) << file;
        EXPECT_EQ(after.st_gid, group) << file;
        EXPECT_EQ(after.st_mode & 07777, 0604u) << file;
    }
}

TEST_F(AtomicFile, RefusedContentReplacesNothing) {
    const std::string present = dir.Write("PRESENT", "old\n");
    std::string seen;
    zel::ReplaceOptions options;
    options.keepPrevious = true;
    // Runs once the temporary holds the full content and before the rename, so the callback can
    // read the candidate from disk by its path. Returning false stops the replacement.
    options.accept = [&](const std::string& temporary) {
        seen = Slurp(temporary);
        return false;
    };
    EXPECT_EQ(ReplaceFileAtomically(present, "candidate\n", options), ReplaceResult::Refused);
    EXPECT_EQ(seen, "candidate\n");
    EXPECT_EQ(Slurp(present), "old\n");
    // Neither the temporary nor a PRESENT-old is left, although keepPrevious is set.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"PRESENT"});

    options.accept = [](const std::string&) { return true; };
    EXPECT_EQ(ReplaceFileAtomically(present, "candidate\n", options), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(present), "candidate\n");
}

// Only the names that a replacement of the file itself gives its temporary files go.
TEST_F(AtomicFile, StaleTemporariesOfTheTargetAreRemoved) {
    // The pattern is the target's name, ".tmp" and exactly six letters or digits.
    const std::vector<std::string> stale = {"PRESENT.tmpAb3dE9", "PRESENT.tmp000000"};
    // Near misses: five characters, seven characters, a hyphen among the six, and other file names
    // before the suffix.
    const std::vector<std::string> kept = {
        "PRESENT",           "PRESENT-old",        "PRESENT.tmpAb3dE", "PRESENT.tmpAb3dE9x",
        "PRESENT.tmpAb-dE9", "PRESENT.staged.tmp", "UNIT.tmpAb3dE9",   "XPRESENT.tmpAb3dE9",
        "PRESENT.lock"};
    for (const std::string& name : stale) {
        dir.Write(name, "left by a killed writer");
    }
    for (const std::string& name : kept) {
        dir.Write(name, "kept");
    }
    // "Direct" has six letters, so the name fits the pattern, but a directory must survive.
    std::filesystem::create_directory(dir.File("PRESENT.tmpDirect"));

    zel::RemoveStaleTemporaries(dir.File("PRESENT"));
    std::vector<std::string> expected = kept;
    expected.push_back("PRESENT.tmpDirect");
    // The listing comes in sorted order, while the names above are grouped by meaning.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Entries(), expected);
}

} // namespace
