#include "platform/beneath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/path.h"
#include "platform/split.h"
#include "platform/walk_beneath.h"

namespace zel {

namespace {

std::atomic<bool> sOpenat2Disabled{false};

// How often the kernel's one-call lookup is asked before the walk takes over from a race
// that goes on, and how often the walk is tried again when the tree changes under it.
constexpr int kKernelAttempts = 4;
constexpr int kWalkAttempts = 4;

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

namespace {

// The path less its leading separators, still the tail of relative and so ended by its NUL:
// the usual open copies nothing.
const char* RelativeName(const std::string& relative) {
    const std::size_t start = std::min(relative.find_first_not_of('/'), relative.size());
    return start == relative.size() ? "." : relative.c_str() + start;
}

} // namespace

std::optional<Beneath::Result> Beneath::KernelOpen(const char* rel, int flags, UniqueFd& fd) const {
    if (sOpenat2Disabled.load(std::memory_order_relaxed)) {
        return std::nullopt;
    }
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 1;; ++attempt) {
        const long opened = ::syscall(SYS_openat2, dir_.get(), rel, &how, sizeof how);
        if (opened >= 0) {
            fd.reset(static_cast<int>(opened));
            return WithStatus(Status::Ok);
        }
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return WithStatus(Status::NotFound);
        }
        // EAGAIN: a rename anywhere raced with a ".." of the lookup; it says nothing of the
        // path, so it is asked again, and a race that goes on is left to the walk.
        if (error == EAGAIN && attempt < kKernelAttempts) {
            continue;
        }
        // EXDEV: a ".." too many, or an absolute link, which may still lead back beneath it;
        // ENAMETOOLONG: a path longer than one call takes, whose names may each be short
        // enough; ENOSYS, EPERM: no openat2 here.
        if (error != EAGAIN && error != EXDEV && error != ENAMETOOLONG && error != ENOSYS &&
            error != EPERM) {
            return WithStatus(Status::Failed, error);
        }
        return std::nullopt;
    }
}

Beneath::Result Beneath::Open(const std::string& relative, bool forReading, UniqueFd& fd) const {
    fd.reset();
    if (!dir_) {
        return WithStatus(Status::NotFound);
    }
    const char* const rel = RelativeName(relative);
    const std::optional<Result> opened =
        KernelOpen(rel, forReading ? O_RDONLY | O_NONBLOCK : O_PATH, fd);
    if (!opened) {
        return OpenByHand(rel, forReading, fd);
    }
    return opened->status == Status::Ok ? Finish(forReading, fd) : *opened;
}

std::optional<Beneath::Result> Beneath::OpenItself(const std::string& relative, bool forReading,
                                                   UniqueFd& fd) const {
    fd.reset();
    if (!dir_) {
        return WithStatus(Status::NotFound);
    }
    return KernelOpen(RelativeName(relative),
                      (forReading ? O_RDONLY | O_NONBLOCK : O_PATH) | O_NOFOLLOW, fd);
}

// One name at a time beneath the directory; a tree that changes under the walk is walked
// again, a bounded number of times.
Beneath::Result Beneath::OpenByHand(const char* relative, bool forReading, UniqueFd& fd) const {
    Result result;
    for (int attempt = 0; attempt < kWalkAttempts; ++attempt) {
        result = WalkBeneath(dir_.get(), path_, relative, forReading, fd);
        if (result.status != Status::Failed || result.error != EAGAIN) {
            break;
        }
    }
    return result;
}

std::string ErrorText(int error) {
    if (error == ENAMETOOLONG) {
        return "path too long";
    }
    return std::generic_category().message(error);
}

namespace testing {

void DisableOpenat2(bool disabled) {
    sOpenat2Disabled.store(disabled, std::memory_order_relaxed);
}

} // namespace testing

} // namespace zel
