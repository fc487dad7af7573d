/// @file
/// The lock that every writer of an installation's state takes: PRESENT and control files.
///
/// The library's writers (ZELINSInstToc::UpdatePresent, UpdatePresentFromToc, ZELAddCheckSum)
/// each hold it across their own read-modify-write. A caller that loads an inventory,
/// installs and then writes it back holds it across all three, so that no other writer
/// comes in between; the library's writers called by the thread that holds it go ahead.
/// The lock is the file "<file>.lock" beside the file (beside the end of its symbolic
/// links), holding the holder's pid while it is held and removed when it is let go.
#pragma once

#include "zeltoc/export.h"

extern "C" {

/// Takes the lock of the state file at path, polling for at most waitMilliseconds (negative:
/// the library's wait, see ZELSetLockWait). Answers a handle (1 or more) when held; 0 when
/// another process (or another thread) held it past the wait, with *holderPid, when given,
/// set to the holder's pid (0 if it could not be read); -1 when the lock cannot be taken
/// (its directory is missing, the lock file cannot be made or locked, the file is not a
/// regular file or a symbolic link to nothing, or the lock file is a link, not a regular
/// file, or has another name too: a lock file found so is left untouched).
/// Threads: any thread; a lock is held by the thread that took it, so another thread of
/// the process waits for it as another process does.
ZEL_EXPORT int ZELLockStateFile(const char* path, int waitMilliseconds, int* holderPid);
/// Lets go of the lock of a handle. 0 done; -1 for a handle that is not held.
ZEL_EXPORT int ZELUnlockStateFile(int handle);
/// Sets the wait of the library's own writers, in milliseconds (5000 unless set; negative
/// puts that back). Answers the previous wait.
ZEL_EXPORT int ZELSetLockWait(int milliseconds);
}

/// The lock for the length of a scope. Threads: as ZELLockStateFile; one object is used by
/// the thread that made it.
class ZEL_EXPORT ZELPresentLock {
  public:
    /// Takes the lock as ZELLockStateFile does.
    explicit ZELPresentLock(const char* path, int waitMilliseconds = -1);
    ~ZELPresentLock();
    ZELPresentLock(const ZELPresentLock&) = delete;
    ZELPresentLock& operator=(const ZELPresentLock&) = delete;

    /// 1 held; 0 held by another holder past the wait (HolderPid names it); -1 not taken.
    int Status() const { return status_; }
    /// The holder's pid after Status 0; 0 when it could not be read.
    int HolderPid() const { return holderPid_; }
    /// Lets go before the end of the scope.
    void Release();

  private:
    int handle_ = 0;
    int status_ = -1;
    int holderPid_ = 0;
};
