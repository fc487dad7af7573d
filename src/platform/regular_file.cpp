#include "platform/regular_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/file_read.h"
#include "platform/path.h"

namespace zel {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        // other gives up its descriptor before the old one here is closed, so exactly one object
        // owns it at each moment. The test above keeps a self-move from passing through this.
        reset(other.release());
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    reset();
}

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd) {
    // The held descriptor is closed before fd is stored, so fd must be a different one from that
    // held.
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

namespace {

FileIdentity IdentityFromStat(const struct stat& st) {
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    // A negative size becomes 0, as the cast to unsigned would turn it into a huge number.
    identity.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    identity.mtimeSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    identity.mtimeNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return identity;
}

} // namespace

bool StatusOf(int fd, struct stat& st) {
#if defined(SYS_fstat) && (defined(__x86_64__) || defined(__aarch64__)) && !defined(__ILP32__)
    // The C library's fstat asks for the status of the path "" beneath fd, which the kernel
    // has to fetch and test for each file. On these 64-bit systems the kernel's status is
    // the C library's struct stat.
    return ::syscall(SYS_fstat, fd, &st) == 0;
#else
    return ::fstat(fd, &st) == 0;
#endif
}

// identity is written on success only; after false it still holds what the caller had put there.
bool IdentityOf(int fd, FileIdentity& identity) {
    struct stat st {};
    if (!StatusOf(fd, st)) {
        return false;
    }
    identity = IdentityFromStat(st);
    return true;
}

bool IdentityOfPath(const std::string& path, FileIdentity& identity) {
    struct stat st {};
    if (path.empty() || ::stat(NativePath(path).c_str(), &st) != 0) {
        return false;
    }
    identity = IdentityFromStat(st);
    return true;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ResolvedPathOf(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    // readlink cuts a long target off without an error, so a result that fills the buffer counts
    // as unknown. A descriptor without a path, such as a pipe, gives a text that does not start
    // with '/'.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target || target[0] != '/') {
        return std::string();
    }
    // The length is passed because readlink adds no terminating NUL.
    return std::string(target, static_cast<std::size_t>(length));
}

std::string ResolvedPath(const std::string& path) {
    if (path.empty()) {
        return std::string();
    }
    // realpath's answer is freed even when the copy of it runs out of memory.
    const auto freed = [](char* text) { std::free(text); };
    const std::string native = NativePath(path);
    if (const std::unique_ptr<char, decltype(freed)> resolved(::realpath(native.c_str(), nullptr),
                                                              freed);
        resolved) {
        return std::string(resolved.get());
    }
    const std::string dir = DirName(native);
    const std::size_t cut = native.find_last_of('/');
    const std::string leaf = cut == std::string::npos ? native : native.substr(cut + 1);
    const std::unique_ptr<char, decltype(freed)> resolvedDir(
        ::realpath(dir.empty() ? "." : dir.c_str(), nullptr), freed);
    if (!resolvedDir || leaf.empty()) {
        return std::string();
    }
    std::string result = JoinPath(resolvedDir.get(), leaf);
    return result;
}

ReadStatus OpenRegularFile(const std::string& path, UniqueFd& fd, FileIdentity* identity) {
    return OpenRegularFile(path.c_str(), fd, identity);
}

ReadStatus OpenRegularFile(const char* path, UniqueFd& fd, FileIdentity* identity) {
    // Whatever fd held is closed first, so after a failure the caller has an empty descriptor and
    // not an earlier file.
    fd.reset();
    if (path == nullptr || *path == '\0') {
        return ReadStatus::NotFound;
    }
    // A path with native separators only is opened as it is, without a copy.
    std::string native;
    if (std::strchr(path, '\\') != nullptr) {
        native = NativePath(path);
        // path now points into native, which is declared outside the block so that it lives until
        // the open.
        path = native.c_str();
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; on a regular file it
    // changes nothing, so it is left set.
    UniqueFd opened(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!opened) {
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::NotFound : ReadStatus::OpenFailed;
    }
    struct stat st {};
    // The status comes from the open descriptor, not from the path, so the file tested is the file
    // that will be read even if the name is replaced meanwhile.
    if (!StatusOf(opened.get(), st)) {
        return ReadStatus::StatFailed;
    }
    if (!S_ISREG(st.st_mode)) {
        return ReadStatus::NotRegular;
    }
    if (identity != nullptr) {
        *identity = IdentityFromStat(st);
    }
    // Handed over only after every test has passed; on the earlier returns opened closes the file
    // itself.
    fd = std::move(opened);
    return ReadStatus::Ok;
}

ReadStatus ReadToEnd(int fd, std::string& out) {
    out.clear();
    struct stat st {};
    // The size only spares reallocations. A failed status or a size of 0 is no error, because the
    // loop below reads until the end anyway.
    if (StatusOf(fd, st) && st.st_size > 0) {
        out.reserve(static_cast<std::size_t>(st.st_size));
    }
    // The whole file, even when it grew since its status was read.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t done = ::read(fd, buffer, sizeof buffer);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            out.clear();
            return ReadStatus::ReadFailed;
        }
        if (done == 0) {
            return ReadStatus::Ok;
        }
        out.append(buffer, static_cast<std::size_t>(done));
    }
}

ReadStatus ReadLines(int fd, LinesRead& read, const std::function<void(std::string_view)>& take) {
    read = LinesRead{};
    LineMeter meter;
    constexpr std::size_t kBlock = std::size_t{64} * 1024;
    const std::unique_ptr<char[]> block(new char[kBlock]);
    // The start of a line that an earlier block did not end, and whether it holds a NUL.
    std::string carry;
    bool carryNul = false;
    const auto hand = [&](std::string_view line, bool mayHoldNul) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        meter.Line(line.size());
        if (mayHoldNul && read.firstNulLine == 0 && line.find('\0') != std::string_view::npos) {
            read.firstNulLine = meter.Lines();
        }
        take(line);
    };
    for (;;) {
        const ssize_t done = ::read(fd, block.get(), kBlock);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadStatus::ReadFailed;
        }
        if (done == 0) {
            break;
        }
        std::string_view rest(block.get(), static_cast<std::size_t>(done));
        // Lines are searched for a NUL only when their block holds one.
        const bool nul = std::memchr(rest.data(), '\0', rest.size()) != nullptr;
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;
             rest.remove_prefix(end + 1)) {
            if (carry.empty()) {
                hand(rest.substr(0, end), nul);
            } else {
                carry.append(rest.data(), end);
                hand(carry, nul || carryNul);
                carry.clear();
                carryNul = false;
            }
        }
        if (!rest.empty()) {
            carry.append(rest);
            carryNul = carryNul || nul;
        }
    }
    // What follows the last line feed is measured, though it is no line.
    meter.Feed(carry);
    read.tailLength = static_cast<long long>(carry.size());
    read.tailStart = carry.substr(0, LinesRead::kTailKept);
    read.lines = meter.Lines();
    read.longest = meter.Longest();
    return ReadStatus::Ok;
}

// An exception, such as a failed allocation for a large file, becomes ReadFailed with out empty.
// identity may already be set by then, since it is filled in at the open.
ReadStatus ReadRegularFile(const std::string& path, std::string& out, FileIdentity* identity) {
    out.clear();
    try {
        UniqueFd fd;
        const ReadStatus opened = OpenRegularFile(path, fd, identity);
        if (opened != ReadStatus::Ok) {
            return opened;
        }
        return ReadToEnd(fd.get(), out);
    } catch (...) {
        out.clear();
        return ReadStatus::ReadFailed;
    }
}

} // namespace zel
