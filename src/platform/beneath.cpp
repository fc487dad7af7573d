#include "platform/beneath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/path.h"
#include "platform/split.h"

namespace zel {

namespace {

std::atomic<bool> sOpenat2Disabled{false};

std::string CurrentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            return std::string(buffer.data());
        }
        if (errno != ERANGE) {
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The path a descriptor stands for, as the kernel resolved it; empty when /proc cannot tell.
std::string PathOfDescriptor(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string target(PATH_MAX, '\0');
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
        if (length < 0) {
            return std::string();
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

} // namespace

std::string LexicalAbsolute(const std::string& dir) {
    std::string path = NativePath(dir);
    if (path.empty() || path.front() != '/') {
        path = CurrentDirectory() + "/" + path;
    }
    return LexicalNormal(path);
}

std::string LexicalNormal(std::string_view path) {
    std::vector<std::string_view> parts;
    ForEachPiece(path, '/', [&](std::string_view part) {
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        return true;
    });
    std::string out;
    for (const std::string_view part : parts) {
        out.push_back('/');
        out.append(part);
    }
    return out.empty() ? std::string("/") : out;
}

Beneath::Beneath(std::string resolved)
    : path_(std::move(resolved)),
      dir_(path_.empty() ? -1 : ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

bool Beneath::HoldsResolved(std::string_view resolved) const {
    if (path_ == "/") {
        return !resolved.empty() && resolved.front() == '/';
    }
    return resolved.size() >= path_.size() && resolved.substr(0, path_.size()) == path_ &&
           (resolved.size() == path_.size() || resolved[path_.size()] == '/');
}

namespace {

// A file opened for reading is refused unless it is a regular file.
Beneath::Result Finish(bool forReading, UniqueFd& fd) {
    Beneath::Result result;
    if (forReading) {
        struct stat st {};
        if (!StatusOf(fd.get(), st)) {
            result.error = errno;
            fd.reset();
            return result;
        }
        if (!S_ISREG(st.st_mode)) {
            fd.reset();
            result.status = Beneath::Status::NotRegular;
            return result;
        }
        result.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    result.status = Beneath::Status::Ok;
    return result;
}

Beneath::Result WithStatus(Beneath::Status status, int error = 0) {
    Beneath::Result result;
    result.status = status;
    result.error = error;
    return result;
}

} // namespace

Beneath::Result Beneath::Open(const std::string& relative, bool forReading, UniqueFd& fd) const {
    fd.reset();
    if (!dir_) {
        return WithStatus(Status::NotFound);
    }
    // The path less its leading separators, still the tail of relative and so ended by its
    // NUL: the usual open copies nothing.
    const std::size_t start = std::min(relative.find_first_not_of('/'), relative.size());
    const char* const rel = start == relative.size() ? "." : relative.c_str() + start;
    if (!sOpenat2Disabled.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags =
            static_cast<std::uint64_t>((forReading ? O_RDONLY | O_NONBLOCK : O_PATH) | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long opened = ::syscall(SYS_openat2, dir_.get(), rel, &how, sizeof how);
        if (opened >= 0) {
            fd.reset(static_cast<int>(opened));
            return Finish(forReading, fd);
        }
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return WithStatus(Status::NotFound);
        }
        // EXDEV: a step left the directory: a ".." too many, or an absolute link, which may
        // still lead back beneath it.
        if (error == EXDEV) {
            return OpenByHand(rel, forReading, fd);
        }
        if (error != ENOSYS && error != EPERM) {
            return WithStatus(Status::Failed, error);
        }
    }
    return OpenByHand(rel, forReading, fd);
}

// A path that does not resolve lies where the nearest directory on it that does exist
// lies: a missing file beneath, or a way out.
bool Beneath::NearestIsBeneath(std::string path) const {
    for (;;) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            return HoldsResolved("/");
        }
        path.resize(slash);
        const UniqueFd handle(::open(path.c_str(), O_PATH | O_CLOEXEC));
        if (handle) {
            const std::string resolved = PathOfDescriptor(handle.get());
            return !resolved.empty() && HoldsResolved(resolved);
        }
        if (errno != ENOENT && errno != ENOTDIR) {
            return false;
        }
    }
}

// The whole resolution by the kernel, with a handle that reads nothing; then the place it
// reached is checked on that very handle, and only a handle beneath is reopened for reading.
Beneath::Result Beneath::OpenByHand(const std::string& relative, bool forReading,
                                    UniqueFd& fd) const {
    const std::string full = path_ + "/" + relative;
    UniqueFd handle(::open(full.c_str(), O_PATH | O_CLOEXEC));
    if (!handle) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return WithStatus(NearestIsBeneath(full) ? Status::NotFound : Status::Outside);
        }
        return WithStatus(Status::Failed, error);
    }
    const std::string resolved = PathOfDescriptor(handle.get());
    if (resolved.empty() || !HoldsResolved(resolved)) {
        return WithStatus(Status::Outside);
    }
    if (!forReading) {
        fd = std::move(handle);
        return WithStatus(Status::Ok);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(handle.get());
    fd.reset(::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return WithStatus(Status::Failed, errno);
    }
    return Finish(true, fd);
}

namespace testing {

void DisableOpenat2(bool disabled) {
    sOpenat2Disabled.store(disabled, std::memory_order_relaxed);
}

} // namespace testing

} // namespace zel
