/*
 * Exercises atomic file replacement on real files in a scratch directory, checking the result
 * code, the content and the directory listing, so that a leftover temporary file or an unexpected
 * kept copy shows up as an extra entry. Write, flush, fsync and rename errors come from injected
 * failures, which are state outside the fixture and have to be cleared before the next
 * replacement. The accept callback serves as a window on the temporary file between the end of
 * writing and the rename. Refused targets go through one shared helper that runs both the C++
 * function and the C entry point ZELReplaceFile on them. Tests needing another owner or a device
 * node depend on running as root.
 */
#include "platform/atomic_file.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "support/hostile.h"
#include "support/scratch.h"
#include "zeltoc/platform/replace_file.h"

namespace {

using zel::ReplaceFileAtomically;
using zel::ReplaceResult;
using zel::testing::FileStep;
using zeltest::ScratchDir;
using zeltest::Slurp;

// Options shared by the tests that expect the old content under the target's name plus "-old". The
// empty accept means no callback is asked, so the content goes in unconditionally.
const zel::ReplaceOptions kKeep{.keepPrevious = true, .accept = {}};

// googletest constructs a new fixture object for each test, so every test starts with its own
// scratch directory and can compare the complete listing.
class AtomicFile : public ::testing::Test {
  protected:
    // Runs even when an ASSERT has ended the test early, so a failure still armed cannot hit a
    // replacement in a later test.
    void TearDown() override { zel::testing::ClearFileFailures(); }
    ScratchDir dir;
};

TEST_F(AtomicFile, ReplacesAndKeepsThePreviousVersion) {
    const std::string present = dir.Write("PRESENT", "old inventory\n");
    // chmod sets the mode exactly, without the umask, so the 0640 expected below can be compared
    // as it stands.
    ASSERT_EQ(::chmod(present.c_str(), 0640), 0);

    EXPECT_EQ(ReplaceFileAtomically(present, "new inventory\n", kKeep), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(present), "new inventory\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), "old inventory\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));
    struct stat st {};
    ASSERT_EQ(::stat(present.c_str(), &st), 0);
    // The mask 07777 drops the file type bits of st_mode and leaves the permission, setuid, setgid
    // and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A second replacement, through a backslash path, replaces the earlier PRESENT-old.
    EXPECT_EQ(ReplaceFileAtomically(dir.path() + "\\PRESENT", "third\n", kKeep), ReplaceResult::Ok);
    // Only one earlier version is held: after this second round PRESENT-old has "new inventory",
    // and "old inventory" is gone.
    EXPECT_EQ(Slurp(present), "third\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), "new inventory\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));
}

TEST_F(AtomicFile, CreatesANewFileWithoutKeepingAnything) {
    const std::string content(200000, 'z');
    EXPECT_EQ(ReplaceFileAtomically(dir.File("ctl"), content, kKeep), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(dir.File("ctl")), content);
    // With no file there beforehand, keepPrevious has nothing to keep and must not leave an empty
    // ctl-old.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"ctl"});
    // Empty content is a valid replacement, not a request to do nothing. The 200000 bytes have to
    // go, and the file has to remain: Slurp gives "<missing>" for a file that is not there, so ""
    // proves it exists.
    EXPECT_EQ(ReplaceFileAtomically(dir.File("ctl"), "", {}), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(dir.File("ctl")), "");
}

TEST_F(AtomicFile, AnyFailingStepLeavesTheOldFileWhole) {
    struct Case {
        FileStep step;
        // Counts calls of the step from 1. Write with 2 lets the first chunk through and fails on
        // the next, which leaves a partly written temporary file to clean up.
        int nth;
        const char* name;
    };
    const Case cases[] = {{FileStep::Write, 2, "second write"},
                          {FileStep::Write, 1, "first write"},
                          {FileStep::Flush, 1, "flush"},
                          {FileStep::Fsync, 1, "fsync"},
                          {FileStep::Rename, 1, "rename"}};
    // Larger than one write chunk, so the content takes several writes.
    const std::string large(3 * 64 * 1024 + 17, 'n');
    // One line of inventory is enough here, as the test compares it as plain bytes and nothing
    // parses it.
    const std::string old = "code:FWK:KLM: : : :5120:20120101120000:OSA:GA3:0:Framework KLM:\n";
    for (const Case& c : cases) {
        const std::string present = dir.Write("PRESENT", old);
        zel::testing::FailFileStep(c.step, c.nth);
        // No options are passed, so no previous version is kept. The listing below must then be
        // PRESENT alone: any second name would be a temporary file left behind by the failed step.
        EXPECT_EQ(ReplaceFileAtomically(present, large), ReplaceResult::WriteFailed) << c.name;
        EXPECT_EQ(Slurp(present), old) << c.name;
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"PRESENT"}) << c.name;
        // Disarms the step before the next case arms its own, and after the last case before the
        // replacement below that has to succeed.
        zel::testing::ClearFileFailures();
    }
    // Without an injected failure the same replacement goes through.
    EXPECT_EQ(ReplaceFileAtomically(dir.File("PRESENT"), large), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(dir.File("PRESENT")), large);
}

TEST_F(AtomicFile, FailureAfterKeepingStillLeavesTheOldFile) {
    const std::string present = dir.Write("PRESENT", "v1\n");
    // The rename comes after the old version has been kept, so failing it tests the latest point
    // at which the target can still be untouched. Both names hold "v1" afterwards: keeping must
    // not take the file away from its own name.
    zel::testing::FailFileStep(FileStep::Rename);
    EXPECT_EQ(ReplaceFileAtomically(present, "v2\n", kKeep), ReplaceResult::WriteFailed);
    EXPECT_EQ(Slurp(present), "v1\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), "v1\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT-old"}));
}

TEST_F(AtomicFile, MissingDirectoryCannotBeOpened) {
    // Missing parent directories are not created. The empty listing shows that "absent" did not
    // come into being on the way.
    EXPECT_EQ(ReplaceFileAtomically(dir.File("absent/PRESENT"), "x"), ReplaceResult::OpenFailed);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// A file of any name keeps its own previous version, never another file's.
TEST_F(AtomicFile, EachFileKeepsItsOwnPreviousVersion) {
    const std::string present = dir.Write("PRESENT", "real\n");
    dir.Write("PRESENT-old", "real before\n");
    const std::string staged = dir.Write("PRESENT.staged", "staged\n");

    // The "-old" suffix goes after the whole name, giving PRESENT.staged-old. Cutting the name at
    // its dot would give PRESENT-old and overwrite the kept version of another file.
    EXPECT_EQ(ReplaceFileAtomically(staged, "staged again\n", kKeep), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(staged), "staged again\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT.staged-old")), "staged\n");
    EXPECT_EQ(Slurp(present), "real\n");
    EXPECT_EQ(Slurp(dir.File("PRESENT-old")), "real before\n");
}

// A link is written through: its target is replaced, the link stays, and the kept
// version lies beside the target.
TEST_F(AtomicFile, ALinkIsReplacedThroughToItsTarget) {
    // One way for PRESENT to lead to store/INV. The link text is used as it stands, so a relative
    // one counts from the directory holding the link.
    struct Case {
        const char* name;
        std::string link;   // what the link PRESENT holds
        std::string target; // the file that must be written, relative to the directory
    };
    const Case cases[] = {
        {"relative", "store/INV", "store/INV"},
        {"absolute", dir.File("store/INV"), "store/INV"},
        {"a chain of two", "second", "store/INV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case made, since symlink fails on a name that exists. Removing
        // PRESENT and second deletes the links and not what they point to, and in the first case,
        // where nothing is there yet, remove just returns false.
        std::filesystem::remove_all(dir.File("store"));
        std::filesystem::remove(dir.File("PRESENT"));
        std::filesystem::remove(dir.File("second"));
        dir.Write("store/INV", "old\n");
        // Made in all three cases, though only the chain goes through it (PRESENT to second to
        // store/INV), so that one expected listing fits them all.
        ASSERT_EQ(::symlink("store/INV", dir.File("second").c_str()), 0);
        ASSERT_EQ(::symlink(c.link.c_str(), dir.File("PRESENT").c_str()), 0);

        EXPECT_EQ(ReplaceFileAtomically(dir.File("PRESENT"), "new\n", kKeep), ReplaceResult::Ok);
        EXPECT_TRUE(std::filesystem::is_symlink(dir.File("PRESENT")));
        EXPECT_EQ(Slurp(dir.File(c.target)), "new\n");
        EXPECT_EQ(Slurp(dir.File(c.target + "-old")), "old\n");
        // The listing names the top level only, where a PRESENT-old beside the link would show.
        // The kept copy inside store is checked by the line above.
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "second", "store"}));
    }
    // A link whose target does not exist creates nothing where it points, whether the
    // target's directory exists or not; a loop is never written.
    std::filesystem::remove_all(dir.File("store"));
    // PRESENT is still the chain from the last case, so its second link now points into a
    // directory that is gone.
    EXPECT_EQ(ReplaceFileAtomically(dir.File("PRESENT"), "first\n", kKeep),
              ReplaceResult::BadTarget);
    EXPECT_EQ(Slurp(dir.File("store/INV")), "<missing>");
    // With store back, creating INV would be possible, and the refusal must come from the link's
    // missing target and not from a missing directory.
    std::filesystem::create_directory(dir.File("store"));
    EXPECT_EQ(ReplaceFileAtomically(dir.File("PRESENT"), "first\n", kKeep),
              ReplaceResult::BadTarget);
    EXPECT_EQ(Slurp(dir.File("store/INV")), "<missing>");
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("store")));
    // A link to itself never resolves to a path, and the expected result is OpenFailed, unlike the
    // BadTarget of a link that leads nowhere.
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
    // Others may read but the group may not, a mode that creation under a common umask such as 022
    // (giving 0644) would not produce by chance.
    ASSERT_EQ(::chmod(present.c_str(), 0604), 0);

    EXPECT_EQ(ReplaceFileAtomically(present, "new\n", kKeep), ReplaceResult::Ok);
    // The kept version is held to the same owner, group and mode: if it were more open than the
    // original, the old content would become readable to more users.
    for (const std::string& file : {present, dir.File("PRESENT-old")}) {
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0) << file;
        EXPECT_EQ(after.st_uid, owner) << file;
        EXPECT_EQ(after.st_gid, group) << file;
        EXPECT_EQ(after.st_mode & 07777, 0604u) << file;
    }
}

// One path that must be refused, with the exact text the refusal gives.
struct RefusedTarget {
    const char* name;
    std::string path;    // what the writer is given
    std::string kind;    // what path is, before and after
    std::string message; // TargetRefusal's text
};

// Every refused target stays what it was and nothing appears beside it: no temporary file,
// no lock file, nothing where a dangling link points.
void ExpectRefused(const ScratchDir& dir, const std::vector<RefusedTarget>& cases) {
    for (const RefusedTarget& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before either writer runs and compared after both, so a leftover from the C++
        // function or from ZELReplaceFile fails the case.
        const std::vector<std::string> before = dir.Entries();
        // KindOf describes the path itself without following it, so a link to a directory is
        // "link". This confirms the setup before the refusal is tested.
        ASSERT_EQ(zeltest::KindOf(c.path), c.kind);
        EXPECT_EQ(ReplaceFileAtomically(c.path, "new\n", kKeep), ReplaceResult::BadTarget);
        EXPECT_EQ(zel::TargetRefusal(c.path, zel::ResolveWriteTarget(c.path)).str(), c.message);
        ::testing::internal::CaptureStderr();
        // The C entry point takes the byte count separately, 4 for "new\n". It answers 3 for a
        // refused target and prints the same message with a newline to stderr.
        EXPECT_EQ(ZELReplaceFile(c.path.c_str(), "new\n", 4), 3);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message + "\n");
        EXPECT_EQ(zeltest::KindOf(c.path), c.kind);
        EXPECT_EQ(dir.Entries(), before);
    }
}

// A writer replaces a regular file only: never a directory, a FIFO or a device, never a
// file through a link that leads nowhere, never in what is not a directory.
TEST_F(AtomicFile, WhatIsNoRegularFileIsNeverReplaced) {
    std::filesystem::create_directory(dir.File("store"));
    // Opening a FIFO for writing normally waits for a reader, so a writer that opened its target
    // before looking at its kind could hang here.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    const std::string file = dir.Write("file", "a file\n");
    const std::vector<std::pair<const char*, const char*>> links = {
        {"store", "to-directory"},      {"fifo", "to-fifo"},
        {"absent", "dangling"},         {"dangling", "chain"},
        {"store/absent", "into-store"}, {"file/x", "under-file"}};
    // symlink does not check its target, so dangling links and a link below a regular file can be
    // made like the others.
    for (const auto& [to, name] : links) {
        ASSERT_EQ(::symlink(to, dir.File(name).c_str()), 0);
    }
    const std::string fifo = dir.File("fifo");
    // The messages name the place the path resolves to, not always the path given: "to-fifo"
    // reports the FIFO, and "chain" reports "dangling", the last link before the missing file. For
    // a path under a regular file, the message names that file as the obstacle.
    ExpectRefused(dir,
                  {
                      {"a directory", dir.File("store"), "directory",
                       dir.File("store") + " is not a regular file; nothing written"},
                      {"a directory with a slash", dir.File("store") + "/", "directory",
                       dir.File("store") + "/ is not a regular file; nothing written"},
                      {"a FIFO", fifo, "fifo", fifo + " is not a regular file; nothing written"},
                      {"a link to a directory", dir.File("to-directory"), "link",
                       dir.File("store") + " is not a regular file; nothing written"},
                      {"a link to a FIFO", dir.File("to-fifo"), "link",
                       fifo + " is not a regular file; nothing written"},
                      {"a dangling link", dir.File("dangling"), "link",
                       dir.File("dangling") + " is a symbolic link to " + dir.File("absent") +
                           ", which does not exist; nothing written"},
                      {"a chain ending nowhere", dir.File("chain"), "link",
                       dir.File("dangling") + " is a symbolic link to " + dir.File("absent") +
                           ", which does not exist; nothing written"},
                      {"a link into an existing directory", dir.File("into-store"), "link",
                       dir.File("into-store") + " is a symbolic link to " +
                           dir.File("store/absent") + ", which does not exist; nothing written"},
                      {"under a regular file", file + "/PRESENT", "missing",
                       file + " is not a directory; " + file + "/PRESENT not written"},
                      {"a link under a regular file", dir.File("under-file"), "link",
                       file + " is not a directory; " + file + "/x not written"},
                  });
    // The same writer replaces a regular file, and one reached through a link.
    ASSERT_EQ(::symlink("file", dir.File("to-file").c_str()), 0);
    // Positive control: the refusals above would also pass if the writer refused everything. The
    // content must arrive in the file behind the link.
    EXPECT_EQ(ZELReplaceFile(dir.File("to-file").c_str(), "new\n", 4), 0);
    EXPECT_EQ(Slurp(file), "new\n");
}

// A device node is never replaced: "--metrics /dev/null" of a root-run check must leave it.
TEST_F(AtomicFile, ADeviceIsNeverReplaced) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "skipped: making a device node needs root";
    }
    const std::string null = dir.File("null");
    // Device 1,3 is the null device on Linux. The node lies in the scratch directory, so a writer
    // that did replace it would not harm the system's own /dev/null.
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    ASSERT_EQ(::symlink("null", dir.File("to-null").c_str()), 0);
    ExpectRefused(dir, {
                           {"a device", null, "character device",
                            null + " is not a regular file; nothing written"},
                           {"a link to a device", dir.File("to-null"), "link",
                            null + " is not a regular file; nothing written"},
                       });
}

// Nothing of the new content is readable by others before it is in place: the temporary
// file is its writer's alone until its content is whole, and only then gets the old file's
// mode (a new file the mode its creation gives under the umask).
TEST_F(AtomicFile, TheTemporaryFileIsPrivateUntilItsContentIsWhole) {
    const std::string present = dir.Write("PRESENT", "old\n");
    ASSERT_EQ(::chmod(present.c_str(), 0644), 0);
    // The mask tells the two cases apart. A new file gets 0666 less 027, which is 0640, while the
    // replaced one must come out as 0644, a mode this umask would have cut to 0640 had it been
    // applied.
    const mode_t previousMask = ::umask(027);
    struct Case {
        const char* name;
        std::string path;
        unsigned mode; // of the file in place afterwards
    };
    const Case cases[] = {
        {"a replaced file", present, 0644},
        {"a new file", dir.File("NEW"), 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value the check below rejects, so the case fails if accept is never called.
        unsigned seenMode = 0;
        uid_t seenOwner = 12345;
        std::string seenContent;
        zel::ReplaceOptions options;
        options.keepPrevious = true;
        // Called once the content is written and before the rename, the one moment when the
        // temporary file can be inspected by its path. The lambda holds references to this
        // iteration's locals, so it may only be used within it.
        options.accept = [&](const std::string& temporary) {
            struct stat st {};
            EXPECT_EQ(::stat(temporary.c_str(), &st), 0);
            seenMode = st.st_mode & 07777;
            seenOwner = st.st_uid;
            seenContent = Slurp(temporary);
            return true;
        };
        EXPECT_EQ(ReplaceFileAtomically(c.path, "new content\n", options), ReplaceResult::Ok);
        EXPECT_EQ(seenContent, "new content\n");
        EXPECT_EQ(seenMode, 0600u);
        EXPECT_EQ(seenOwner, ::geteuid());
        struct stat after {};
        ASSERT_EQ(::stat(c.path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(Slurp(c.path), "new content\n");
    }
    ::umask(previousMask);
}

TEST_F(AtomicFile, RefusedContentReplacesNothing) {
    const std::string present = dir.Write("PRESENT", "old\n");
    std::string seen;
    zel::ReplaceOptions options;
    options.keepPrevious = true;
    options.accept = [&](const std::string& temporary) {
        seen = Slurp(temporary);
        return false;
    };
    // Refused is a result of its own, apart from WriteFailed: the writing went well and the
    // callback turned the content down.
    EXPECT_EQ(ReplaceFileAtomically(present, "candidate\n", options), ReplaceResult::Refused);
    EXPECT_EQ(seen, "candidate\n");
    EXPECT_EQ(Slurp(present), "old\n");
    // Even with keepPrevious set there is no PRESENT-old, so a refusal does not disturb the kept
    // version, and the temporary file is gone too.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"PRESENT"});

    options.accept = [](const std::string&) { return true; };
    EXPECT_EQ(ReplaceFileAtomically(present, "candidate\n", options), ReplaceResult::Ok);
    EXPECT_EQ(Slurp(present), "candidate\n");
}

// Only the names that a replacement of the file itself gives its temporary files go.
TEST_F(AtomicFile, StaleTemporariesOfTheTargetAreRemoved) {
    // The names that go are the target's name, ".tmp" and exactly six letters or digits.
    const std::vector<std::string> stale = {"PRESENT.tmpAb3dE9", "PRESENT.tmp000000"};
    // Near misses: five characters, seven characters, a '-' among the six, another file's name in
    // front, or a different suffix altogether.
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
    // "Direct" has six letters, so the name matches the pattern. It stays because it is a
    // directory.
    std::filesystem::create_directory(dir.File("PRESENT.tmpDirect"));

    zel::RemoveStaleTemporaries(dir.File("PRESENT"));
    std::vector<std::string> expected = kept;
    expected.push_back("PRESENT.tmpDirect");
    // The listing is compared in sorted order, and the directory was appended at the end.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Entries(), expected);
}

} // namespace
