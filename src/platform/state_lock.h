// The exclusive advisory lock that every writer of an installation's state (PRESENT, a
// control file) holds across its whole read-modify-write, so that no update is lost
// between processes.
//
// The lock is an open-file-description lock on "<file>.lock" beside the file (beside the
// end of its chain of links). Its holder writes its pid into the lock file, since the
// kernel reports no pid for such locks, and removes the file when it lets go. A lock file
// is never followed through a link, never taken when it is not a regular file of one name
// (a hard link to another file would be truncated), and only one that the writer has just
// created (readable by it alone) is given the owner and mode of the file it guards.
// Within one process the lock is re-entrant for the thread that holds it, so a caller
// holding it can call the library's writers; another thread waits as another process does.
#pragma once

#include <string>

#include "platform/atomic_file.h"
#include "zeltoc/platform/unicode_string.h"

namespace zel {

enum class LockStatus {
    Held,
    Busy,        // another holder kept it past the wait (HolderPid names it)
    NoDirectory, // the file's directory does not exist: nothing can be written there either
    Failed,      // the lock file cannot be made, opened or locked
    BadTarget,   // the file is nothing a writer may replace (Target tells why): no lock file made
    Unsafe,      // the lock file is a link, not a regular file, or has other names: untouched
};

class StateLock {
  public:
    StateLock() = default;
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    ~StateLock() { Release(); }

    // Takes the lock of the state file at path ('\' or '/'), polling for at most
    // waitMilliseconds (negative: the library's wait). Once held, the stale temporary
    // files of earlier replacements of the file are removed. followLinks: as
    // ResolveWriteTarget takes it; the lock lies beside the file that is replaced.
    LockStatus Acquire(const std::string& path, int waitMilliseconds = -1, bool followLinks = true);
    // Lets the lock go (the last release of a re-entrant lock unlocks it).
    void Release();
    bool Held() const { return held_; }
    // After Busy: the pid that the holder wrote into the lock file, 0 when none was read.
    long HolderPid() const { return holderPid_; }
    // After BadTarget: what is wrong with the file; after Unsafe: the lock file's path.
    const WriteTarget& Target() const { return target_; }
    const std::string& LockPath() const { return lockPath_; }

  private:
    WriteTarget target_;
    std::string lockPath_;
    bool held_ = false;
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
    long holderPid_ = 0;
};

// The wait of writers that are given none (a few seconds unless set); a negative value
// puts the default back. Answers the previous wait.
int SetLockWaitMilliseconds(int milliseconds);
int LockWaitMilliseconds();

// The lock file of the file target (already resolved).
std::string LockPathOf(const std::string& target);

// The message that tells why path (as the caller was given it) is not written after the
// lock answered BadTarget or Unsafe.
ZELUnicodeString LockRefusal(const std::string& path, const StateLock& lock);

} // namespace zel
