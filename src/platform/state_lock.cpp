/*
 * Serialises writers of a state file across processes and threads with a kernel lock on a file
 * beside it. Acquire opens that lock file, looks in a process-wide registry and only then asks the
 * kernel, repeating until it holds the lock, fails or runs out of time. The registry, guarded by
 * gMutex, owns the locked descriptor and counts its acquisitions; a StateLock keeps just the
 * device and inode that lead to the entry. The last Release removes the lock file and closes the
 * descriptor, in that order.
 */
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
#include "platform/regular_file.h"

namespace zel {

namespace {

constexpr int kDefaultWaitMilliseconds = 5000;
constexpr auto kPollInterval = std::chrono::milliseconds(20);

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

// The lock file belongs to whoever owns the file it guards, with its read and write
// permissions, so that a lock file a root-run writer left behind never shuts out the
// file's owner.
void MatchOwner(int fd, const std::string& target) {
    struct stat st {};
    // A target that does not exist yet has no owner to copy, so the lock file stays as it was
    // created.
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    (void)::fchown(fd, st.st_uid, st.st_gid);
    ::fchmod(fd, st.st_mode & 0666);
}

// Busy waits and watches the deadline; Again reopens at once, because the file that was locked had
// lost its name.
enum class Attempt { Held, Busy, Again, NoDirectory, Failed };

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

LockStatus StateLock::Acquire(const std::string& path, int waitMilliseconds) {
    // One object holds one lock at most, so an earlier one is let go before path is even resolved.
    Release();
    holderPid_ = 0;
    try {
        std::string target;
        if (!ResolveWriteTarget(path, target)) {
            return LockStatus::Failed;
        }
        const std::string lockPath = LockPathOf(target);
        // A steady clock keeps the wait right when the system time is changed. With a wait of 0 a
        // busy lock is tried once.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(
                                  waitMilliseconds < 0 ? LockWaitMilliseconds() : waitMilliseconds);
        // The lock file is opened anew on each turn: its holder unlinks it on release, and a
        // descriptor kept from before would then refer to a file without a name.
        for (;;) {
            // O_NOFOLLOW: a link planted under the lock file's name is never written through.
            UniqueFd fd(::open(lockPath.c_str(),
                               O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
            if (!fd) {
                return errno == ENOENT || errno == ENOTDIR ? LockStatus::NoDirectory
                                                           : LockStatus::Failed;
            }
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
                return LockStatus::Failed;
            }
            const Key key = KeyOf(st);
            Attempt attempt = Attempt::Failed;
            {
                // Held from the lookup to the insertion, so no other thread sees a kernel lock
                // that the registry does not list yet.
                const std::lock_guard<std::mutex> guard(gMutex);
                auto& registry = Registry();
                const auto held = registry.find(key);
                // Asked before the kernel, which would refuse a second open of the file even to
                // the thread that holds the lock.
                if (held != registry.end()) {
                    if (held->second.owner == std::this_thread::get_id()) {
                        // The descriptor just opened is closed on return. That leaves the lock
                        // alone, since it belongs to the first open file description.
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
                    // Start and length of 0 cover the whole file, and this call returns at once
                    // instead of waiting, so the deadline stays in the hands of the loop.
                    if (::fcntl(fd.get(), F_OFD_SETLK, &lock) == 0) {
                        // A holder removes the file as it lets go: the lock taken may be on
                        // a file that no longer has the name, and then it guards nothing.
                        struct stat named {};
                        if (::stat(lockPath.c_str(), &named) != 0 || KeyOf(named) != key) {
                            attempt = Attempt::Again;
                        } else {
                            WritePid(fd.get());
                            MatchOwner(fd.get(), target);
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
                // Set before the clean-up below, so that if it throws, the handler's Release finds
                // the lock and undoes it.
                held_ = true;
                device_ = key.first;
                inode_ = key.second;
                holderPid_ = 0;
                // Done under the lock, when no other writer that takes it can be in the middle of
                // a replacement.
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
                // With 5 ms left it sleeps 5 and not 20, then makes one more attempt before
                // answering Busy.
                std::this_thread::sleep_for(
                    std::min<std::chrono::steady_clock::duration>(kPollInterval, deadline - now));
            }
        }
    } catch (...) {
        Release();
        return LockStatus::Failed;
    }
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
