// The exclusive advisory lock that every writer of an installation's state (PRESENT, a
// control file) holds across its whole read-modify-write, so that no update is lost
// between processes.
//
// The lock is an open-file-description lock on "<file>.lock" beside the file (beside the
// end of its chain of links). Its holder writes its pid into the lock file, since the
// kernel reports no pid for such locks, and removes the file when it lets go. Within one
// process the lock is re-entrant for the thread that holds it, so a caller holding it
// can call the library's writers; another thread waits as another process does.
#pragma once

#include <string>

namespace zel {

enum class LockStatus {
    Held,
    Busy,        // another holder kept it past the wait (HolderPid names it)
    NoDirectory, // the file's directory does not exist: nothing can be written there either
    Failed,      // the lock file cannot be made, opened or locked
};

class StateLock {
  public:
    StateLock() = default;
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    ~StateLock() { Release(); }

    // Takes the lock of the state file at path ('\' or '/'), polling for at most
    // waitMilliseconds (negative: the library's wait). Once held, the stale temporary
    // files of earlier replacements of the file are removed.
    LockStatus Acquire(const std::string& path, int waitMilliseconds = -1);
    // Lets the lock go (the last release of a re-entrant lock unlocks it).
    void Release();
    bool Held() const { return held_; }
    // After Busy: the pid that the holder wrote into the lock file, 0 when none was read.
    long HolderPid() const { return holderPid_; }

  private:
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

} // namespace zel
