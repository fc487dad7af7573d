#include "platform/walk_beneath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path.h"

namespace zel {

namespace {

Beneath::Result Answer(Beneath::Status status, int error = 0) {
    Beneath::Result result;
    result.status = status;
    result.error = error;
    return result;
}

// The names of text between its separators, pushed so that the first is taken first (the
// pending names are a stack). A trailing separator asks for a directory: it is kept as ".".
void PushNames(std::string_view text, std::vector<std::string>& pending) {
    std::vector<std::string_view> names = SplitPathList(text, "/");
    if (!text.empty() && text.back() == '/' && !names.empty()) {
        names.emplace_back(".");
    }
    pending.insert(pending.end(), names.rbegin(), names.rend());
}

// The absolute target of a link, less the base it must start with; false when it does not
// name base or a path beneath it. Only its own names are compared: a target that reaches
// base through another link, or climbs on the way, is taken as leading out.
bool BelowBase(std::string_view target, std::string_view base, std::string_view& rest) {
    std::size_t at = 0;
    std::size_t from = 0;
    const auto nextName = [](std::string_view text, std::size_t& pos) {
        for (;;) {
            while (pos < text.size() && text[pos] == '/') {
                ++pos;
            }
            const std::size_t end = std::min(text.find('/', pos), text.size());
            const std::string_view name = text.substr(pos, end - pos);
            pos = end;
            if (name != ".") {
                return name;
            }
        }
    };
    for (;;) {
        const std::string_view want = nextName(base, from);
        if (want.empty()) {
            break;
        }
        if (nextName(target, at) != want) {
            return false;
        }
    }
    rest = target.substr(at);
    return true;
}

class Walk {
  public:
    Walk(int dirFd, std::string_view base) : dirFd_(dirFd), base_(base) {}

    Beneath::Result Run(std::string_view relative, bool forReading, UniqueFd& fd) {
        std::vector<std::string> pending;
        PushNames(relative, pending);
        int links = 0;
        while (!pending.empty()) {
            const std::string name = std::move(pending.back());
            pending.pop_back();
            if (name == ".") {
                continue;
            }
            if (name == "..") {
                if (names_.empty()) {
                    return Answer(Beneath::Status::Outside);
                }
                names_.pop_back();
                if (!Reenter()) {
                    return Answer(Beneath::Status::Failed, EAGAIN);
                }
                continue;
            }
            UniqueFd handle(::openat(here(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!handle) {
                const int error = errno;
                if (error == ENOENT || error == ENOTDIR) {
                    return Answer(Beneath::Status::NotFound);
                }
                return Answer(Beneath::Status::Failed, error);
            }
            struct stat st {};
            if (!StatusOf(handle.get(), st)) {
                return Answer(Beneath::Status::Failed, errno);
            }
            if (S_ISLNK(st.st_mode)) {
                if (++links > kWalkLinksMax) {
                    return Answer(Beneath::Status::Failed, ELOOP);
                }
                std::string target;
                const int error = ReadLink(handle.get(), target);
                if (error != 0) {
                    return error == ENOENT ? Answer(Beneath::Status::NotFound)
                                           : Answer(Beneath::Status::Failed, error);
                }
                std::string_view rest(target);
                if (!target.empty() && target.front() == '/') {
                    if (!BelowBase(target, base_, rest)) {
                        return Answer(Beneath::Status::Outside);
                    }
                    names_.clear();
                    here_.reset();
                }
                PushNames(rest, pending);
                continue;
            }
            if (!pending.empty()) {
                // More names follow: this one must be a directory to hold them.
                if (!S_ISDIR(st.st_mode)) {
                    return Answer(Beneath::Status::NotFound);
                }
                names_.push_back(name);
                here_ = std::move(handle);
                continue;
            }
            return Finish(name, std::move(handle), st, forReading, fd);
        }
        // The path ends on a directory reached by ".", "..", or a link to one.
        UniqueFd self(::openat(here(), ".", O_PATH | O_CLOEXEC));
        if (!self) {
            return Answer(Beneath::Status::Failed, errno);
        }
        if (forReading) {
            return Answer(Beneath::Status::NotRegular);
        }
        fd = std::move(self);
        return Answer(Beneath::Status::Ok);
    }

  private:
    int here() const { return here_ ? here_.get() : dirFd_; }

    // The target of the link whose handle is given; an errno value when it cannot be read.
    static int ReadLink(int handle, std::string& target) {
        target.resize(PATH_MAX);
        const ssize_t length = ::readlinkat(handle, "", target.data(), target.size());
        if (length < 0) {
            return errno;
        }
        if (length == 0) {
            return ENOENT;
        }
        if (static_cast<std::size_t>(length) >= target.size()) {
            return ENAMETOOLONG;
        }
        target.resize(static_cast<std::size_t>(length));
        return 0;
    }

    // Goes to the directory the names walked name, from the base down again, rather than
    // through "..", which leads out of a directory renamed away meanwhile. False when one of
    // them is gone or is no longer a directory.
    bool Reenter() {
        UniqueFd at;
        for (const std::string& name : names_) {
            UniqueFd next(::openat(at ? at.get() : dirFd_, name.c_str(),
                                   O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
            if (!next) {
                return false;
            }
            at = std::move(next);
        }
        here_ = std::move(at);
        return true;
    }

    // The last name, its handle in hand: a file opened for reading only once its handle has
    // shown a regular file, and by a name that follows no link, so that what is read is what
    // was looked at.
    Beneath::Result Finish(const std::string& name, UniqueFd handle, const struct stat& st,
                           bool forReading, UniqueFd& fd) const {
        if (!forReading) {
            fd = std::move(handle);
            return Answer(Beneath::Status::Ok);
        }
        if (!S_ISREG(st.st_mode)) {
            return Answer(Beneath::Status::NotRegular);
        }
        UniqueFd opened(::openat(here(), name.c_str(),
                                 O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (!opened) {
            const int error = errno;
            // A link or nothing where the file was: it was replaced meanwhile.
            return Answer(Beneath::Status::Failed,
                          error == ELOOP || error == ENOENT ? EAGAIN : error);
        }
        struct stat now {};
        if (!StatusOf(opened.get(), now)) {
            return Answer(Beneath::Status::Failed, errno);
        }
        if (now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            return Answer(Beneath::Status::Failed, EAGAIN);
        }
        fd = std::move(opened);
        Beneath::Result result = Answer(Beneath::Status::Ok);
        result.size = now.st_size > 0 ? static_cast<std::uint64_t>(now.st_size) : 0;
        return result;
    }

    int dirFd_;
    std::string_view base_;
    // The directories from dirFd_ down to where the walk stands, and a handle of the last.
    std::vector<std::string> names_;
    UniqueFd here_;
};

} // namespace

Beneath::Result WalkBeneath(int dirFd, std::string_view base, std::string_view relative,
                            bool forReading, UniqueFd& fd) {
    fd.reset();
    return Walk(dirFd, base).Run(relative, forReading, fd);
}

} // namespace zel
