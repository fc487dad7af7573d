#include "platform/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/message.h"
#include "platform/path.h"
#include "platform/regular_file.h"

namespace zel {

namespace {

constexpr std::size_t kWriteChunk = std::size_t{64} * 1024;
constexpr int kNameAttempts = 100;
// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

constexpr std::string_view kTemporaryInfix = ".tmp";
constexpr std::string_view kTemporaryChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTemporaryRandom = 6;

struct Injection {
    int nth = 0;
    int seen = 0;
};

Injection gInjections[4];

// True when a test asked this occurrence of step to fail.
bool Injected(testing::FileStep step) {
    Injection& injection = gInjections[static_cast<int>(step)];
    return injection.nth > 0 && ++injection.seen == injection.nth;
}

// target followed by ".tmp" and six random letters or digits: every temporary file of a
// replacement of target, its kept version's included, has this form, so that a later
// writer can tell the ones a killed writer left.
std::string TemporaryName(const std::string& target) {
    // One generator a thread: writers of different files on several threads share nothing.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kTemporaryChars.size() - 1);
    std::string name = target;
    name.append(kTemporaryInfix);
    for (std::size_t i = 0; i < kTemporaryRandom; ++i) {
        name.push_back(kTemporaryChars[pick(generator)]);
    }
    return name;
}

bool IsTemporaryOf(std::string_view name, std::string_view leaf) {
    if (name.size() != leaf.size() + kTemporaryInfix.size() + kTemporaryRandom ||
        name.substr(0, leaf.size()) != leaf ||
        name.substr(leaf.size(), kTemporaryInfix.size()) != kTemporaryInfix) {
        return false;
    }
    return name.substr(leaf.size() + kTemporaryInfix.size()).find_first_not_of(kTemporaryChars) ==
           std::string_view::npos;
}

// Creates a new file named after target, readable and writable by its writer only, so that
// nobody reads a new inventory before it is in place; empty when it cannot.
UniqueFd CreateTemporary(const std::string& target, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = TemporaryName(target);
        UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd || errno != EEXIST) {
            return fd;
        }
    }
    return UniqueFd();
}

// The permissions that a plain creation gives a new file: 0666 less the process's umask,
// read from /proc (asking umask() itself would change it for every thread a moment). Where
// the system does not tell, the file stays readable by its owner only.
mode_t CreationMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
            return static_cast<mode_t>(0666 & ~mask);
        }
    }
    return 0600;
}

// The new version keeps the owner, group and permissions of the one it replaces, as far
// as the writer may set them: a writer that may not give the file away keeps what it can.
// Without an old version (old null), the mode of a plain creation.
void KeepOwnerAndMode(int fd, const struct stat* old) {
    if (!old) {
        ::fchmod(fd, CreationMode());
        return;
    }
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    }
    // After the owner: a change of owner may clear the set-id bits.
    ::fchmod(fd, old->st_mode & 07777);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t done = ::write(fd, data.data(), data.size());
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

// Removes the temporary file unless it has been renamed into place.
struct TemporaryFile {
    std::string name;
    std::FILE* file = nullptr;
    bool placed = false;
    ~TemporaryFile() {
        if (file) {
            std::fclose(file);
        }
        if (!placed && !name.empty()) {
            ::unlink(name.c_str());
        }
    }
};

// Makes keepPath a copy of the file target, itself written atomically.
bool CopyInto(const std::string& target, const std::string& keepPath, const struct stat& old) {
    std::string content;
    if (ReadRegularFile(target, content) != ReadStatus::Ok) {
        return false;
    }
    TemporaryFile copy;
    UniqueFd fd = CreateTemporary(target, copy.name);
    if (!fd) {
        copy.name.clear();
        return false;
    }
    bool written = WriteAll(fd.get(), content);
    // The copy is private until its content is whole.
    KeepOwnerAndMode(fd.get(), &old);
    written = written && ::fsync(fd.get()) == 0;
    if (::close(fd.release()) != 0 || !written ||
        ::rename(copy.name.c_str(), keepPath.c_str()) != 0) {
        return false;
    }
    copy.placed = true;
    return true;
}

// Keeps the current file target as keepPath (replacing an earlier one): a hard link under
// a temporary name renamed into place, or a copy where links are not possible.
bool KeepPrevious(const std::string& target, const std::string& keepPath, const struct stat& old) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string link = TemporaryName(target);
        if (::link(target.c_str(), link.c_str()) == 0) {
            const bool kept = ::rename(link.c_str(), keepPath.c_str()) == 0;
            // rename does nothing when both names are already the same file.
            ::unlink(link.c_str());
            return kept;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return CopyInto(target, keepPath, old);
}

void SyncDirectory(const std::string& dir) {
    const UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) {
        // Best effort: the new file is in place already, and some file systems refuse
        // to sync a directory; reporting a failure now would claim the old file stands.
        ::fsync(fd.get());
    }
}

ReplaceResult Replace(const std::string& path, const std::string& content,
                      const ReplaceOptions& options) {
    const WriteTarget resolved = ResolveWriteTarget(path, options.followLinks);
    switch (resolved.problem) {
    case TargetProblem::None:
        break;
    case TargetProblem::Unresolved:
        return ReplaceResult::OpenFailed;
    case TargetProblem::NotRegular:
    case TargetProblem::DanglingLink:
    case TargetProblem::NotADirectory:
        return ReplaceResult::BadTarget;
    }
    const std::string& target = resolved.path;
    const std::string dir = DirName(target);
    struct stat old {};
    const bool hasOld = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    TemporaryFile temp;
    UniqueFd fd = CreateTemporary(target, temp.name);
    if (!fd) {
        temp.name.clear();
        return ReplaceResult::OpenFailed;
    }
    temp.file = ::fdopen(fd.get(), "wb");
    if (!temp.file) {
        return ReplaceResult::OpenFailed;
    }
    fd.release();

    std::string_view rest(content);
    while (!rest.empty()) {
        const std::size_t chunk = rest.size() < kWriteChunk ? rest.size() : kWriteChunk;
        if (Injected(testing::FileStep::Write) ||
            std::fwrite(rest.data(), 1, chunk, temp.file) != chunk) {
            return ReplaceResult::WriteFailed;
        }
        rest.remove_prefix(chunk);
    }
    if (Injected(testing::FileStep::Flush) || std::fflush(temp.file) != 0) {
        return ReplaceResult::WriteFailed;
    }
    if (options.accept && !options.accept(temp.name)) {
        return ReplaceResult::Refused;
    }
    // Only now that it is whole and accepted does the new file get the old one's owner and
    // mode: until then it was its writer's alone.
    KeepOwnerAndMode(::fileno(temp.file), hasOld ? &old : nullptr);
    if (Injected(testing::FileStep::Fsync) || ::fsync(::fileno(temp.file)) != 0) {
        return ReplaceResult::WriteFailed;
    }
    std::FILE* file = temp.file;
    temp.file = nullptr;
    if (std::fclose(file) != 0) {
        return ReplaceResult::WriteFailed;
    }

    if (options.keepPrevious && hasOld && !KeepPrevious(target, target + "-old", old)) {
        return ReplaceResult::WriteFailed;
    }
    if (Injected(testing::FileStep::Rename) || ::rename(temp.name.c_str(), target.c_str()) != 0) {
        return ReplaceResult::WriteFailed;
    }
    temp.placed = true;
    SyncDirectory(dir);
    return ReplaceResult::Ok;
}

} // namespace

ReplaceResult ReplaceFileAtomically(const std::string& path, const std::string& content,
                                    const ReplaceOptions& options) {
    try {
        return Replace(path, content, options);
    } catch (...) {
        return ReplaceResult::WriteFailed;
    }
}

WriteTarget ResolveWriteTarget(const std::string& path, bool followLinks) {
    WriteTarget result;
    try {
        std::string current = NativePath(path);
        std::string lastLink;
        for (int hop = 0; hop <= kMaxLinks; ++hop) {
            struct stat st {};
            if (::lstat(current.c_str(), &st) != 0) {
                const int error = errno;
                result.path = std::move(current);
                if (error == ENOTDIR) {
                    result.problem = TargetProblem::NotADirectory;
                } else if (error == ENOENT && !lastLink.empty()) {
                    result.problem = TargetProblem::DanglingLink;
                    result.link = std::move(lastLink);
                }
                // Anything else (a directory that does not exist, no permission) is told by
                // the creation of the file that fails.
                return result;
            }
            if (!S_ISLNK(st.st_mode) || !followLinks) {
                result.path = std::move(current);
                if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
                    result.problem = TargetProblem::NotRegular;
                }
                return result;
            }
            std::vector<char> buffer(PATH_MAX + 1);
            const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
            if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
                break;
            }
            const std::string link(buffer.data(), static_cast<std::size_t>(length));
            // A relative link is read from the directory that holds it.
            std::string next = link.front() == '/' ? link : JoinPath(DirName(current), link);
            lastLink = std::move(current);
            current = std::move(next);
        }
        result.path = NativePath(path);
    } catch (...) {
        result.path.clear();
    }
    result.problem = TargetProblem::Unresolved;
    result.link.clear();
    return result;
}

ZELUnicodeString TargetRefusal(const std::string& path, const WriteTarget& target) {
    switch (target.problem) {
    case TargetProblem::NotRegular:
        return Message("ZELReplaceFile.NotRegular", {target.path, path},
                       Format("%s is not a regular file; nothing written", target.path.c_str()));
    case TargetProblem::DanglingLink:
        return Message("ZELReplaceFile.DanglingLink", {target.link, target.path},
                       Format("%s is a symbolic link to %s, which does not exist; nothing written",
                              target.link.c_str(), target.path.c_str()));
    case TargetProblem::NotADirectory: {
        const std::string dir = DirName(target.path);
        return Message(
            "ZELReplaceFile.NotADirectory", {dir, target.path},
            Format("%s is not a directory; %s not written", dir.c_str(), target.path.c_str()));
    }
    case TargetProblem::Unresolved:
        return Message(
            "ZELReplaceFile.Unresolved", {path},
            Format("%s: its symbolic links loop or cannot be read; nothing written", path.c_str()));
    case TargetProblem::None:
        break;
    }
    return ZELUnicodeString("");
}

void RemoveStaleTemporaries(const std::string& target) {
    try {
        const std::string dir = DirName(target);
        const std::size_t cut = target.find_last_of('/');
        const std::string leaf = cut == std::string::npos ? target : target.substr(cut + 1);
        UniqueFd dirFd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dirFd) {
            return;
        }
        const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(dirFd.get()), &::closedir);
        if (!listing) {
            return;
        }
        const int fd = dirFd.release();
        std::vector<std::string> stale;
        while (const dirent* entry = ::readdir(listing.get())) {
            if (IsTemporaryOf(entry->d_name, leaf)) {
                stale.emplace_back(entry->d_name);
            }
        }
        for (const std::string& name : stale) {
            struct stat st {};
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
                ::unlinkat(fd, name.c_str(), 0);
            }
        }
    } catch (...) {
        // Left for the next writer.
    }
}

namespace testing {

void FailFileStep(FileStep step, int nth) {
    gInjections[static_cast<int>(step)] = Injection{nth, 0};
}

void ClearFileFailures() {
    for (Injection& injection : gInjections) {
        injection = Injection{};
    }
}

} // namespace testing

} // namespace zel
