#include "platform/state_lock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/message.h"
#include "platform/regular_file.h"

namespace zel {

namespace {

constexpr int kDefaultWaitMilliseconds = 5000;
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// Opens of a lock file that its holder removes between the creation that finds it and the
// open of it: each time, a holder let go, so this stays far from being reached.
constexpr int kOpenAttempts = 1000;

std::atomic<int> gWaitMilliseconds{kDefaultWaitMilliseconds};

using Key = std::pair<unsigned long long, unsigned long long>;

// A lock this process holds: the open file description that carries it.
struct HeldLock {
    // The kernel lock lives as long as this descriptor, so destroying the entry is what unlocks.
    UniqueFd fd;
    std::string lockPath;
    std::thread::id owner;
    // Acquisitions by the owner thread that are not yet released; the entry goes when this falls
    // to 0.
    int count = 0;
};

std::mutex gMutex;
std::map<Key, HeldLock>& Registry() {
    static std::map<Key, HeldLock> registry;
    return registry;
}

// Device and inode name the file itself, so two spellings of one path meet in the same registry
// entry.
Key KeyOf(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// Takes the leading digits only, so "4321\n" gives 4321. An empty or unreadable file gives 0, and
// so does a number above 1000000000, which also keeps pid from overflowing.
long ReadPid(int fd) {
    char buffer[32] = {};
    const ssize_t length = ::pread(fd, buffer, sizeof buffer - 1, 0);
    long pid = 0;
    for (ssize_t i = 0; i < length && buffer[i] >= '0' && buffer[i] <= '9'; ++i) {
        pid = pid * 10 + (buffer[i] - '0');
        if (pid > 1000000000L) {
            return 0;
        }
    }
    return pid;
}

void WritePid(int fd) {
    const std::string text = std::to_string(static_cast<long>(::getpid())) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        (void)::pwrite(fd, text.data(), text.size(), 0);
    }
}

// A lock file this writer has just created belongs to whoever owns the file it guards,
// with its read and write permissions, so that a lock file a root-run writer left behind
// never shuts out the file's owner.
void MatchOwner(int fd, const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    (void)::fchown(fd, st.st_uid, st.st_gid);
    ::fchmod(fd, st.st_mode & 0666);
}

enum class Attempt { Held, Busy, Again, NoDirectory, Failed, Unsafe };

// Opens the lock file, creating it (readable by this writer alone) when it is not there;
// created tells which. Never through a link (O_NOFOLLOW), never blocking on a FIFO.
Attempt OpenLockFile(const std::string& lockPath, UniqueFd& fd, bool& created) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        fd.reset(::open(lockPath.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (fd) {
            created = true;
            return Attempt::Held;
        }
        if (errno != EEXIST) {
            return errno == ENOENT || errno == ENOTDIR ? Attempt::NoDirectory : Attempt::Failed;
        }
        fd.reset(::open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd) {
            created = false;
            return Attempt::Held;
        }
        // A link, a directory or a socket under the lock file's name.
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO) {
            return Attempt::Unsafe;
        }
        if (errno != ENOENT) {
            return Attempt::Failed;
        }
    }
    return Attempt::Failed;
}

} // namespace

int SetLockWaitMilliseconds(int milliseconds) {
    // A negative value stores 5000, not the negative number.
    return gWaitMilliseconds.exchange(milliseconds < 0 ? kDefaultWaitMilliseconds : milliseconds);
}

int LockWaitMilliseconds() {
    return gWaitMilliseconds.load();
}

std::string LockPathOf(const std::string& target) {
    return target + ".lock";
}

LockStatus StateLock::Acquire(const std::string& path, int waitMilliseconds, bool followLinks) {
    Release();
    holderPid_ = 0;
    target_ = WriteTarget{};
    lockPath_.clear();
    try {
        target_ = ResolveWriteTarget(path, followLinks);
        switch (target_.problem) {
        case TargetProblem::None:
            break;
        case TargetProblem::Unresolved:
            return LockStatus::Failed;
        case TargetProblem::NotRegular:
        case TargetProblem::DanglingLink:
        case TargetProblem::NotADirectory:
            // No lock file beside a device, or where a dangling link points.
            return LockStatus::BadTarget;
        }
        const std::string& target = target_.path;
        const std::string lockPath = LockPathOf(target);
        lockPath_ = lockPath;
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(
                                  waitMilliseconds < 0 ? LockWaitMilliseconds() : waitMilliseconds);
        for (;;) {
            UniqueFd fd;
            bool created = false;
            switch (OpenLockFile(lockPath, fd, created)) {
            case Attempt::Held:
                break;
            case Attempt::NoDirectory:
                return LockStatus::NoDirectory;
            case Attempt::Unsafe:
                return LockStatus::Unsafe;
            default:
                return LockStatus::Failed;
            }
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0) {
                return LockStatus::Failed;
            }
            // A hard link to another file, or anything but a plain file, is never written.
            if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
                return LockStatus::Unsafe;
            }
            const Key key = KeyOf(st);
            Attempt attempt = Attempt::Failed;
            {
                const std::lock_guard<std::mutex> guard(gMutex);
                auto& registry = Registry();
                const auto held = registry.find(key);
                if (held != registry.end()) {
                    if (held->second.owner == std::this_thread::get_id()) {
                        ++held->second.count;
                        attempt = Attempt::Held;
                    } else {
                        holderPid_ = static_cast<long>(::getpid());
                        attempt = Attempt::Busy;
                    }
                } else {
                    struct flock lock {};
                    lock.l_type = F_WRLCK;
                    lock.l_whence = SEEK_SET;
                    if (::fcntl(fd.get(), F_OFD_SETLK, &lock) == 0) {
                        // A holder removes the file as it lets go: the lock taken may be on
                        // a file that no longer has the name, and then it guards nothing.
                        struct stat named {};
                        if (::stat(lockPath.c_str(), &named) != 0 || KeyOf(named) != key) {
                            attempt = Attempt::Again;
                        } else {
                            if (created) {
                                MatchOwner(fd.get(), target);
                            }
                            WritePid(fd.get());
                            HeldLock entry;
                            entry.fd = std::move(fd);
                            entry.lockPath = lockPath;
                            entry.owner = std::this_thread::get_id();
                            entry.count = 1;
                            registry.emplace(key, std::move(entry));
                            attempt = Attempt::Held;
                        }
                    } else if (errno == EAGAIN || errno == EACCES) {
                        holderPid_ = ReadPid(fd.get());
                        attempt = Attempt::Busy;
                    }
                }
            }
            if (attempt == Attempt::Held) {
                held_ = true;
                device_ = key.first;
                inode_ = key.second;
                holderPid_ = 0;
                RemoveStaleTemporaries(target);
                return LockStatus::Held;
            }
            if (attempt == Attempt::Failed) {
                return LockStatus::Failed;
            }
            if (attempt == Attempt::Busy) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= deadline) {
                    return LockStatus::Busy;
                }
                std::this_thread::sleep_for(
                    std::min<std::chrono::steady_clock::duration>(kPollInterval, deadline - now));
            }
        }
    } catch (...) {
        Release();
        return LockStatus::Failed;
    }
}

ZELUnicodeString LockRefusal(const std::string& path, const StateLock& lock) {
    if (lock.Target().problem != TargetProblem::None) {
        return TargetRefusal(path, lock.Target());
    }
    return Message("ZELStateLock.Unsafe", {lock.LockPath(), path},
                   Format("%s is not a regular file of a single name, so it is not taken as the "
                          "lock of %s; nothing written",
                          lock.LockPath().c_str(), path.c_str()));
}

void StateLock::Release() {
    if (!held_) {
        return;
    }
    // Cleared first, so a second Release, such as the destructor's, does nothing and cannot lower
    // the count twice.
    held_ = false;
    const std::lock_guard<std::mutex> guard(gMutex);
    auto& registry = Registry();
    const auto held = registry.find(Key{device_, inode_});
    // Two StateLock objects of one thread on the same file make a count of 2: the first release
    // leaves 1 and returns here, the second goes on to unlock.
    if (held == registry.end() || --held->second.count > 0) {
        return;
    }
    // Removed while still locked, so that a waiter that then locks the old file sees it
    // gone and starts again on a new one.
    struct stat named {};
    // The name is compared with the held file first, so a lock file that someone else has since
    // made there is not deleted.
    if (::stat(held->second.lockPath.c_str(), &named) == 0 && KeyOf(named) == held->first) {
        ::unlink(held->second.lockPath.c_str());
    }
    // Erasing the entry closes its descriptor, and this drops the kernel lock.
    registry.erase(held);
}

} // namespace zel
