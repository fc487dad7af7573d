/*
 * Puts a flat C interface over StateLock: a lock that is taken is parked in a mutex-guarded map
 * under a positive int, and unlocking looks it up by that int. The class at the end wraps the same
 * two calls and keeps the int for its scope.
 */
#include "zeltoc/present_lock.h"

#include <climits>
#include <map>
#include <memory>
#include <mutex>

#include "platform/state_lock.h"

namespace {

// The locks taken through the flat interface, by handle.
std::mutex gHandlesMutex;
int gLastHandle = 0;

std::map<int, std::unique_ptr<zel::StateLock>>& Handles() {
    static std::map<int, std::unique_ptr<zel::StateLock>> handles;
    return handles;
}

} // namespace

extern "C" {

int ZELLockStateFile(const char* path, int waitMilliseconds, int* holderPid) {
    if (holderPid) {
        *holderPid = 0;
    }
    if (!path || *path == '\0') {
        return -1;
    }
    try {
        auto lock = std::make_unique<zel::StateLock>();
        // Waits before gHandlesMutex is taken, so a long wait here keeps no other thread from
        // locking or unlocking.
        switch (lock->Acquire(path, waitMilliseconds)) {
        case zel::LockStatus::Held:
            break;
        case zel::LockStatus::Busy:
            if (holderPid) {
                *holderPid = static_cast<int>(lock->HolderPid());
            }
            return 0;
        case zel::LockStatus::NoDirectory:
        case zel::LockStatus::Failed:
        case zel::LockStatus::BadTarget:
        case zel::LockStatus::Unsafe:
            return -1;
        }
        const std::lock_guard<std::mutex> guard(gHandlesMutex);
        // Handles count up and skip any still in use once they wrap.
        do {
            // Stays positive, as 0 means busy and -1 failure: INT_MAX is followed by 1.
            gLastHandle = gLastHandle == INT_MAX ? 1 : gLastHandle + 1;
        } while (Handles().count(gLastHandle) != 0);
        Handles().emplace(gLastHandle, std::move(lock));
        return gLastHandle;
    } catch (...) {
        return -1;
    }
}

int ZELUnlockStateFile(int handle) {
    std::unique_ptr<zel::StateLock> lock;
    {
        const std::lock_guard<std::mutex> guard(gHandlesMutex);
        const auto held = Handles().find(handle);
        if (held == Handles().end()) {
            return -1;
        }
        // Moved out so that Release touches the file system after the mutex is let go; a second
        // unlock of this handle finds nothing and gets -1.
        lock = std::move(held->second);
        Handles().erase(held);
    }
    lock->Release();
    return 0;
}

int ZELSetLockWait(int milliseconds) {
    return zel::SetLockWaitMilliseconds(milliseconds);
}

} // extern "C"

ZELPresentLock::ZELPresentLock(const char* path, int waitMilliseconds) {
    const int handle = ZELLockStateFile(path, waitMilliseconds, &holderPid_);
    // Handle 7 gives status 1; 0 and -1 pass through as they are.
    status_ = handle > 0 ? 1 : handle;
    handle_ = handle > 0 ? handle : 0;
}

ZELPresentLock::~ZELPresentLock() {
    Release();
}

void ZELPresentLock::Release() {
    if (handle_ > 0) {
        ZELUnlockStateFile(handle_);
        // Zeroed so that the destructor unlocks nothing after an explicit Release.
        handle_ = 0;
    }
}
