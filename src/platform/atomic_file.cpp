#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path.h"

namespace zel {

namespace {

constexpr std::size_t kWriteChunk = std::size_t{64} * 1024;
constexpr int kNameAttempts = 100;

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

// base followed by ".tmp" and six random letters or digits.
std::string TemporaryName(const std::string& base) {
    static constexpr std::string_view kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
    std::string name = base + ".tmp";
    for (int i = 0; i < 6; ++i) {
        name.push_back(kChars[pick(generator)]);
    }
    return name;
}

// Creates a new file named after base; its descriptor, or -1.
int CreateTemporary(const std::string& base, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = TemporaryName(base);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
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

// Makes keepPath a copy of the file at oldPath, itself written atomically.
bool CopyInto(const std::string& oldPath, const std::string& keepPath, mode_t mode) {
    std::string content;
    if (!ReadWholeFile(oldPath, content)) {
        return false;
    }
    TemporaryFile copy;
    const int fd = CreateTemporary(keepPath, mode, copy.name);
    if (fd < 0) {
        copy.name.clear();
        return false;
    }
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(copy.name.c_str(), keepPath.c_str()) != 0) {
        return false;
    }
    copy.placed = true;
    return true;
}

// Keeps the current file at path as keepPath (replacing an earlier one): a hard link under
// a temporary name renamed into place, or a copy where links are not possible.
bool KeepPrevious(const std::string& path, const std::string& keepPath, mode_t mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string link = TemporaryName(keepPath);
        if (::link(path.c_str(), link.c_str()) == 0) {
            const bool kept = ::rename(link.c_str(), keepPath.c_str()) == 0;
            // rename does nothing when both names are already the same file.
            ::unlink(link.c_str());
            return kept;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return CopyInto(path, keepPath, mode);
}

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Best effort: the new file is in place already, and some file systems refuse
        // to sync a directory; reporting a failure now would claim the old file stands.
        ::fsync(fd);
        ::close(fd);
    }
}

ReplaceResult Replace(const std::string& path, const std::string& content,
                      const char* keepOldName) {
    const std::string native = NativePath(path);
    const std::string dir = DirName(native);
    struct stat old {};
    const bool hasOld = ::stat(native.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    TemporaryFile temp;
    const int fd = CreateTemporary(native, 0666, temp.name);
    if (fd < 0) {
        temp.name.clear();
        return ReplaceResult::OpenFailed;
    }
    if (hasOld) {
        // The new version keeps the permissions of the one it replaces.
        ::fchmod(fd, old.st_mode & 07777);
    }
    temp.file = ::fdopen(fd, "wb");
    if (!temp.file) {
        ::close(fd);
        return ReplaceResult::OpenFailed;
    }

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
    if (Injected(testing::FileStep::Fsync) || ::fsync(::fileno(temp.file)) != 0) {
        return ReplaceResult::WriteFailed;
    }
    std::FILE* file = temp.file;
    temp.file = nullptr;
    if (std::fclose(file) != 0) {
        return ReplaceResult::WriteFailed;
    }

    if (keepOldName && hasOld &&
        !KeepPrevious(native, JoinPath(dir, keepOldName), old.st_mode & 07777)) {
        return ReplaceResult::WriteFailed;
    }
    if (Injected(testing::FileStep::Rename) || ::rename(temp.name.c_str(), native.c_str()) != 0) {
        return ReplaceResult::WriteFailed;
    }
    temp.placed = true;
    SyncDirectory(dir);
    return ReplaceResult::Ok;
}

} // namespace

ReplaceResult ReplaceFileAtomically(const std::string& path, const std::string& content,
                                    const char* keepOldName) {
    try {
        return Replace(path, content, keepOldName);
    } catch (...) {
        return ReplaceResult::WriteFailed;
    }
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    try {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            std::fopen(NativePath(path).c_str(), "rbe"), &std::fclose);
        if (!file) {
            return false;
        }
        std::string content;
        std::vector<char> buffer(kWriteChunk);
        std::size_t done = 0;
        while ((done = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
            content.append(buffer.data(), done);
        }
        if (std::ferror(file.get()) != 0) {
            return false;
        }
        out.swap(content);
        return true;
    } catch (...) {
        return false;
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
