#include "platform/state_lock.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <functional>
#include <iostream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "support/hostile.h"
#include "support/locking_child.h"
#include "support/scratch.h"
#include "zeltoc/present_lock.h"

namespace {

using zel::LockStatus;
using zel::StateLock;
using zeltest::LockingChild;
using zeltest::ScratchDir;
using zeltest::Slurp;

// Each test gets its own directory, which is removed only after the locks local to the test body
// have been destroyed.
class StateLockTest : public ::testing::Test {
  protected:
    ScratchDir dir;
};

TEST_F(StateLockTest, TheHolderWritesItsPidAndRemovesTheLockFileWhenItLetsGo) {
    const std::string present = dir.Write("control/PRESENT", "inventory\n");
    StateLock lock;
    ASSERT_EQ(lock.Acquire(present), LockStatus::Held);
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(Slurp(present + ".lock"), std::to_string(::getpid()) + "\n");
    lock.Release();
    EXPECT_FALSE(lock.Held());
    // Entries lists only the top level, so this finds strays beside control; the lock file inside
    // it is checked separately.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"control"});
    EXPECT_FALSE(std::filesystem::exists(present + ".lock"));
    EXPECT_EQ(Slurp(present), "inventory\n");
}

TEST_F(StateLockTest, AnotherProcessWaitsThenNamesTheHolder) {
    const std::string present = dir.Write("PRESENT", "");
    // The very next attempt must find the lock busy, so the child has to hold it by the time this
    // constructor returns.
    LockingChild child(present);
    StateLock lock;
    EXPECT_EQ(lock.Acquire(present, 0), LockStatus::Busy);
    EXPECT_EQ(lock.HolderPid(), child.pid());
    EXPECT_FALSE(lock.Held());
    // The same file through a backslash spelling and through a link is the same lock.
    ASSERT_EQ(::symlink("PRESENT", dir.File("LINK").c_str()), 0);
    EXPECT_EQ(lock.Acquire(dir.path() + "\\PRESENT", 0), LockStatus::Busy);
    EXPECT_EQ(lock.Acquire(dir.File("LINK"), 0), LockStatus::Busy);
    EXPECT_EQ(lock.HolderPid(), child.pid());

    // The child must have let go before this returns, since the attempt below does not wait.
    child.Finish();
    EXPECT_EQ(lock.Acquire(dir.File("LINK"), 0), LockStatus::Held);
    // Beside the link's target, not beside the link.
    EXPECT_TRUE(std::filesystem::exists(dir.File("PRESENT.lock")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("LINK.lock")));
}

// The thread that holds the lock may take it again (a caller holding it calls the
// library's writers); another thread of the process waits as another process does.
TEST_F(StateLockTest, ReentrantForItsThreadOnly) {
    const std::string present = dir.Write("PRESENT", "");
    StateLock outer;
    ASSERT_EQ(outer.Acquire(present), LockStatus::Held);
    {
        StateLock inner;
        EXPECT_EQ(inner.Acquire(present, 0), LockStatus::Held);
    }
    // The inner release leaves the outer lock in force.
    EXPECT_TRUE(std::filesystem::exists(present + ".lock"));
    // Both start with values the checks reject, so a thread that failed to store its results would
    // be noticed.
    LockStatus fromThread = LockStatus::Held;
    long threadSawPid = 0;
    std::thread other([&] {
        StateLock lock;
        fromThread = lock.Acquire(present, 0);
        threadSawPid = lock.HolderPid();
    });
    // The join comes before the results are read, which keeps the plain variables free of a data
    // race.
    other.join();
    EXPECT_EQ(fromThread, LockStatus::Busy);
    // The holder is this very process, so Busy here is decided by the thread and not by comparing
    // pids.
    EXPECT_EQ(threadSawPid, ::getpid());
    outer.Release();
    EXPECT_FALSE(std::filesystem::exists(present + ".lock"));
}

TEST_F(StateLockTest, LeftoversOfAKilledHolderAreTakenOver) {
    const std::string present = dir.Write("PRESENT", "v1\n");
    // A killed writer leaves its lock file, without a lock on it, and its temporary file.
    dir.Write("PRESENT.lock", "999999\n");
    dir.Write("PRESENT.tmpK1ll3d", "v2 half written");
    StateLock lock;
    // The mere presence of a lock file does not count as being held. The stale pid is replaced
    // with ours, and taking the lock also sweeps away the half-written temporary file.
    ASSERT_EQ(lock.Acquire(present, 0), LockStatus::Held);
    EXPECT_EQ(Slurp(present + ".lock"), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"PRESENT", "PRESENT.lock"}));
}

TEST_F(StateLockTest, WhatCannotBeLocked) {
    StateLock lock;
    EXPECT_EQ(lock.Acquire(dir.File("missing/PRESENT"), 0), LockStatus::NoDirectory);
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
    // A link planted under the lock file's name is never followed.
    const std::string victim = dir.Write("victim", "keep me\n");
    ASSERT_EQ(::symlink(victim.c_str(), dir.File("PRESENT.lock").c_str()), 0);
    EXPECT_EQ(lock.Acquire(dir.File("PRESENT"), 0), LockStatus::Unsafe);
    EXPECT_EQ(Slurp(victim), "keep me\n");
    EXPECT_FALSE(lock.Held());
}

// What lies under the lock file's name is never written when it is not a plain file of its
// own: a hard link to another file would have that file truncated to a pid and given away.
TEST_F(StateLockTest, ALockFileThatIsNoPlainFileOfItsOwnIsLeftUntouched) {
    const std::string present = dir.Write("PRESENT", "inventory\n");
    const std::string victim = dir.Write("victim", "keep me\n");
    ASSERT_EQ(::chmod(victim.c_str(), 0620), 0);
    ASSERT_EQ(::chmod(present.c_str(), 0644), 0);
    const std::string lockPath = present + ".lock";
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* kind;
    };
    const Case cases[] = {
        {"a hard link to another file",
         [&] { ASSERT_EQ(::link(victim.c_str(), lockPath.c_str()), 0); }, "file"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lockPath.c_str(), 0600), 0); }, "fifo"},
        {"a directory", [&] { std::filesystem::create_directory(lockPath); }, "directory"},
        {"a link to nothing", [&] { ASSERT_EQ(::symlink("nowhere", lockPath.c_str()), 0); },
         "link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(lockPath);
        c.plant();
        StateLock lock;
        EXPECT_EQ(lock.Acquire(present, 0), LockStatus::Unsafe);
        EXPECT_FALSE(lock.Held());
        EXPECT_EQ(zel::LockRefusal(present, lock).str(),
                  lockPath +
                      " is not a regular file of a single name, so it is not taken as the "
                      "lock of " +
                      present + "; nothing written");
        EXPECT_EQ(ZELLockStateFile(present.c_str(), 0, nullptr), -1);
        EXPECT_EQ(zeltest::KindOf(lockPath), c.kind);
        EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));
    }
    struct stat st {};
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0620u);
    EXPECT_EQ(Slurp(victim), "keep me\n");
    EXPECT_EQ(Slurp(present), "inventory\n");
}

// No lock file is made beside what no writer may replace, nor where a dangling link points.
TEST_F(StateLockTest, NoLockFileForWhatIsNoRegularFile) {
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("store"));
    ASSERT_EQ(::symlink("store/PRESENT", dir.File("dangling").c_str()), 0);
    struct Case {
        const char* name;
        std::string path;
        zel::TargetProblem problem;
    };
    const Case cases[] = {
        {"a FIFO", dir.File("fifo"), zel::TargetProblem::NotRegular},
        {"a directory", dir.File("store"), zel::TargetProblem::NotRegular},
        {"a dangling link", dir.File("dangling"), zel::TargetProblem::DanglingLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StateLock lock;
        EXPECT_EQ(lock.Acquire(c.path, 0), LockStatus::BadTarget);
        EXPECT_EQ(lock.Target().problem, c.problem);
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"dangling", "fifo", "store"}));
        EXPECT_TRUE(std::filesystem::is_empty(dir.File("store")));
    }
}

// A lock file found in place keeps its owner and mode; only one the writer has just made
// gets the guarded file's owner and mode (its read and write permissions).
TEST_F(StateLockTest, OnlyALockFileJustMadeGetsTheFilesOwnerAndMode) {
    const bool root = ::geteuid() == 0;
    const std::string present = dir.Write("PRESENT", "inventory\n");
    const uid_t owner = root ? 12345 : ::geteuid();
    const gid_t group = root ? 23456 : ::getegid();
    ASSERT_EQ(::chown(present.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(present.c_str(), 0664), 0);
    const std::string lockPath = present + ".lock";
    {
        StateLock lock;
        ASSERT_EQ(lock.Acquire(present, 0), LockStatus::Held);
        struct stat st {};
        ASSERT_EQ(::stat(lockPath.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
    }
    // One left behind by another writer, of another owner where root can make one.
    dir.Write("PRESENT.lock", "999999\n");
    const uid_t leftOwner = root ? 54321 : ::geteuid();
    ASSERT_EQ(::chown(lockPath.c_str(), leftOwner, leftOwner), 0);
    ASSERT_EQ(::chmod(lockPath.c_str(), 0600), 0);
    StateLock lock;
    ASSERT_EQ(lock.Acquire(present, 0), LockStatus::Held);
    struct stat st {};
    ASSERT_EQ(::stat(lockPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, leftOwner);
    EXPECT_EQ(st.st_gid, static_cast<gid_t>(leftOwner));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Slurp(lockPath), std::to_string(::getpid()) + "\n");
    if (!root) {
        std::cout << "skipped: the lock file of another owner needs root\n";
    }
}

// A device node under the lock file's name is never opened for the lock.
TEST_F(StateLockTest, ADeviceUnderTheLockFilesNameIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "skipped: making a device node needs root";
    }
    const std::string present = dir.Write("PRESENT", "inventory\n");
    ASSERT_EQ(::mknod((present + ".lock").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    StateLock lock;
    EXPECT_EQ(lock.Acquire(present, 0), LockStatus::Unsafe);
    EXPECT_EQ(zeltest::KindOf(present + ".lock"), "character device");
}

// The flat call answers with a positive handle when it holds the lock, 0 when another holds it and
// -1 when locking is impossible. ZELPresentLock reports 1 for held and 0 for busy.
TEST_F(StateLockTest, TheFlatInterfaceAndTheScopedLock) {
    const std::string present = dir.Write("PRESENT", "");
    // A nonzero start shows that a successful call clears the holder.
    int holder = -5;
    const int handle = ZELLockStateFile(present.c_str(), 0, &holder);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(holder, 0);
    EXPECT_EQ(ZELUnlockStateFile(handle), 0);
    // A handle is spent after one unlock; a repeat is refused.
    EXPECT_EQ(ZELUnlockStateFile(handle), -1);
    EXPECT_FALSE(std::filesystem::exists(present + ".lock"));
    EXPECT_EQ(ZELLockStateFile(nullptr, 0, &holder), -1);
    EXPECT_EQ(ZELLockStateFile(dir.File("missing/PRESENT").c_str(), 0, nullptr), -1);

    LockingChild child(present);
    EXPECT_EQ(ZELLockStateFile(present.c_str(), 0, &holder), 0);
    EXPECT_EQ(holder, child.pid());
    {
        const ZELPresentLock busy(present.c_str(), 0);
        EXPECT_EQ(busy.Status(), 0);
        EXPECT_EQ(busy.HolderPid(), child.pid());
    }
    child.Finish();
    {
        ZELPresentLock held(present.c_str(), 0);
        EXPECT_EQ(held.Status(), 1);
        EXPECT_TRUE(std::filesystem::exists(present + ".lock"));
        held.Release();
        EXPECT_FALSE(std::filesystem::exists(present + ".lock"));
    }
    // The setter answers the previous wait, and -1 restores the default: 5000, then 250, then 5000
    // again. The restoring call matters because the setting outlives this test, and the first
    // check relies on no earlier test having left another value.
    const int previous = ZELSetLockWait(250);
    EXPECT_EQ(previous, 5000);
    EXPECT_EQ(ZELSetLockWait(-1), 250);
    EXPECT_EQ(zel::LockWaitMilliseconds(), 5000);
}

} // namespace
