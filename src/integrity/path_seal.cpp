#include "integrity/path_seal.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "integrity/byte_sum.h"
#include "platform/beneath.h"
#include "platform/read_chunks.h"
#include "platform/regular_file.h"

namespace zel::integrity {

namespace {

// The digest fetched once: an implicit fetch at each file costs more than hashing a small one.
const EVP_MD* Sha256() {
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(
        EVP_MD_fetch(nullptr, "SHA256", nullptr), EVP_MD_free);
    return md.get();
}

// Each thread keeps its digest context and read buffer from one file to the next.
struct DigestState {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free};
    ReadBuffer buffer = MakeReadBuffer(kChunkRead);
};

void Fail(PathSeal& seal, int kind, std::string path, int error) {
    ZELSealFinding finding;
    finding.kind = kind;
    finding.path = std::move(path);
    if (error != 0) {
        finding.reason = zel::ErrorText(error);
    }
    seal.finding = std::move(finding);
}

void Attributes(const struct stat& st, ZELSealEntry& entry) {
    entry.mode = st.st_mode & 07777;
    entry.uid = st.st_uid;
    entry.gid = st.st_gid;
    entry.mtimeSeconds = st.st_mtim.tv_sec;
    entry.mtimeNanoseconds = st.st_mtim.tv_nsec;
}

// The entry of a regular file open for reading as fd, whose status is st.
void SealOpenFile(int fd, const struct stat& st, std::string& path, std::uint32_t* sum,
                  PathSeal& seal) {
    ZELSealEntry entry;
    entry.type = ZELSEAL_FILE;
    Attributes(st, entry);
    entry.size = static_cast<std::uint64_t>(st.st_size);
    int error = 0;
    if (!DigestOf(fd, entry.size, entry.sha256, error, sum)) {
        Fail(seal, ZELSEALF_UNREADABLE, std::move(path), error);
        return;
    }
    entry.path = std::move(path);
    seal.entry = std::move(entry);
}

// The target a link holds, readlinkat(at, name) answering it; false (error: why) when it
// cannot be read whole.
bool LinkTarget(int at, const char* name, std::string& target, int& error) {
    target.assign(4096, '\0');
    const ssize_t got = ::readlinkat(at, name, target.data(), target.size());
    if (got < 0 || static_cast<std::size_t>(got) >= target.size()) {
        error = got < 0 ? errno : ENAMETOOLONG;
        return false;
    }
    target.resize(static_cast<std::size_t>(got));
    return true;
}

// The check's view of a listed link: its target followed beneath the base, read for the sum
// when it is wanted.
void FollowForCheck(const UnitBase& base, const std::string& listed, bool wantSum,
                    ExaminedPath& out) {
    zel::UniqueFd fd;
    out.listed = OpenListed(base, listed, wantSum, fd);
    std::uint32_t sum = 0;
    if (wantSum && fd && SumOpenFile(fd.get(), out.listed.size, sum)) {
        out.sum = sum;
    }
}

// A name looked up without following it: a plain name, not empty, "." or "..".
bool PlainName(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

void ExamineSlowly(const UnitBase& base, const std::string& listed, std::string& path, bool wantSum,
                   ExaminedPath& out, bool retry);

} // namespace

bool DigestOf(int fd, std::uint64_t size, std::string& hex, int& error, std::uint32_t* sum) {
    thread_local DigestState state;
    EVP_MD_CTX* const context = state.context.get();
    if (!context || !Sha256() || EVP_DigestInit_ex(context, Sha256(), nullptr) != 1) {
        error = ENOMEM;
        return false;
    }
    bool updated = true;
    std::uint64_t total = 0;
    errno = 0;
    if (!ReadChunks(fd, size, state.buffer.get(), kChunkRead,
                    [&](const unsigned char* data, std::size_t length) {
                        updated = updated && EVP_DigestUpdate(context, data, length) == 1;
                        if (sum) {
                            total += SumBytes(data, length);
                        }
                    }) ||
        !updated) {
        error = errno;
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) {
        error = ENOMEM;
        return false;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    hex.resize(std::size_t{2} * length);
    for (std::size_t i = 0; i < length; ++i) {
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0xf];
    }
    if (sum) {
        *sum = static_cast<std::uint32_t>(total);
    }
    return true;
}

namespace {

// The failure of a lookup: the path missing, outside, or refused.
void Unfound(const UnitBase& base, const std::string& listed, std::string& path,
             const zel::Beneath::Result& result, ExaminedPath& out) {
    switch (result.status) {
    case zel::Beneath::Status::NotFound:
        out.listed.state = ZELLISTED_MISSING;
        return Fail(out.seal, ZELSEALF_MISSING, std::move(path), 0);
    case zel::Beneath::Status::Outside:
        out.listed.state = ZELLISTED_OUTSIDE;
        return Fail(out.seal, ZELSEALF_OUTSIDE, base.Shown(listed), 0);
    default:
        out.listed.state = ZELLISTED_UNREADABLE;
        out.listed.error = result.error;
        return Fail(out.seal, ZELSEALF_UNREADABLE, std::move(path), result.error);
    }
}

zel::Beneath::Result Refused(int error) {
    zel::Beneath::Result result;
    result.status = error == ENOENT || error == ENOTDIR ? zel::Beneath::Status::NotFound
                                                        : zel::Beneath::Status::Failed;
    result.error = error;
    return result;
}

// The rest of a path whose own status is st: linkAt and linkName read a link's target
// (readlinkat's arguments); reopen(fd) opens the path itself for reading, its last link not
// followed, as Beneath::OpenItself answers. retry: a file replaced between the two looks is
// looked at once more, the slow way.
template <typename Reopen>
void ExamineFound(const UnitBase& base, const std::string& listed, std::string& path, bool wantSum,
                  const struct stat& st, int linkAt, const char* linkName, Reopen reopen,
                  ExaminedPath& out, bool retry) {
    if (S_ISLNK(st.st_mode)) {
        ZELSealEntry entry;
        int error = 0;
        if (!LinkTarget(linkAt, linkName, entry.link, error)) {
            Fail(out.seal, ZELSEALF_UNREADABLE, std::move(path), error);
        } else {
            entry.path = std::move(path);
            entry.type = ZELSEAL_LINK;
            out.seal.entry = std::move(entry);
        }
        return FollowForCheck(base, listed, wantSum, out);
    }
    if (!S_ISREG(st.st_mode)) {
        // The check reads only regular files; without a sum to verify, anything there will do.
        out.listed.state = wantSum ? ZELLISTED_NOT_REGULAR : ZELLISTED_PRESENT;
        if (!S_ISDIR(st.st_mode)) {
            return Fail(out.seal, ZELSEALF_NOT_REGULAR, std::move(path), 0);
        }
        ZELSealEntry entry;
        entry.path = std::move(path);
        entry.type = ZELSEAL_DIR;
        Attributes(st, entry);
        out.seal.entry = std::move(entry);
        return;
    }
    zel::UniqueFd file;
    const std::optional<zel::Beneath::Result> opened = reopen(file);
    struct stat now {};
    if (opened && opened->status == zel::Beneath::Status::Failed && opened->error != ELOOP) {
        // There, but refused for reading (permission): the check names it unreadable.
        out.listed.state = ZELLISTED_PRESENT;
        out.listed.error = opened->error;
        return Fail(out.seal, ZELSEALF_UNREADABLE, std::move(path), opened->error);
    }
    if (!opened || opened->status != zel::Beneath::Status::Ok || !zel::StatusOf(file.get(), now) ||
        !S_ISREG(now.st_mode) || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        // Replaced between the two looks.
        if (retry) {
            return ExamineSlowly(base, listed, path, wantSum, out, false);
        }
        return Unfound(base, listed, path, Refused(EAGAIN), out);
    }
    out.listed.state = ZELLISTED_PRESENT;
    out.listed.size = static_cast<std::uint64_t>(now.st_size);
    std::uint32_t sum = 0;
    SealOpenFile(file.get(), now, path, wantSum ? &sum : nullptr, out.seal);
    if (wantSum && out.seal.entry) {
        out.sum = sum;
    }
}

// The path's last name looked up in the directory dir, which lies beneath the base, without
// following it; only a regular file is then opened there.
void ExamineIn(const UnitBase& base, const std::string& listed, std::string& path, bool wantSum,
               int dir, const char* leaf, ExaminedPath& out, bool retry) {
    struct stat st {};
    if (::fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return Unfound(base, listed, path, Refused(errno), out);
    }
    const auto reopen = [dir, leaf](zel::UniqueFd& fd) -> std::optional<zel::Beneath::Result> {
        fd.reset(::openat(dir, leaf, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        return fd ? zel::Beneath::Result{zel::Beneath::Status::Ok, 0, 0} : Refused(errno);
    };
    ExamineFound(base, listed, path, wantSum, st, dir, leaf, reopen, out, retry);
}

// Where the kernel cannot resolve the path beneath the base on its own (a ".." too many, an
// absolute link, a path too long, no openat2), or a file changed under the first look: the
// path's directory is found beneath the base by the walk, and its last name looked at there.
void ExamineSlowly(const UnitBase& base, const std::string& listed, std::string& path, bool wantSum,
                   ExaminedPath& out, bool retry) {
    const std::size_t slash = listed.rfind('/');
    const std::string leaf = listed.substr(slash + 1);
    zel::UniqueFd handle;
    if (!PlainName(leaf)) {
        // A path ending in "/", "." or "..": a directory, if anything, and no name to look
        // at apart from it.
        const zel::Beneath::Result there = base.beneath().Open(listed, false, handle);
        struct stat st {};
        if (there.status != zel::Beneath::Status::Ok) {
            return Unfound(base, listed, path, there, out);
        }
        if (!zel::StatusOf(handle.get(), st)) {
            return Unfound(base, listed, path, Refused(errno), out);
        }
        const auto none = [](zel::UniqueFd&) { return std::optional<zel::Beneath::Result>(); };
        return ExamineFound(base, listed, path, wantSum, st, handle.get(), "", none, out, false);
    }
    const zel::Beneath::Result directory =
        base.beneath().Open(listed.substr(0, slash), false, handle);
    if (directory.status != zel::Beneath::Status::Ok) {
        return Unfound(base, listed, path, directory, out);
    }
    ExamineIn(base, listed, path, wantSum, handle.get(), leaf.c_str(), out, retry);
}

} // namespace

void ExaminePathForSeal(const UnitBase& base, const std::string& listed, std::string path,
                        bool wantSum, ExaminedPath& out, const zel::HeldDirectories* held) {
    out = ExaminedPath();
    if (!listed.empty() && listed.front() != '/') {
        out.listed.state = ZELLISTED_OUTSIDE;
        Fail(out.seal, ZELSEALF_OUTSIDE, base.Shown(listed), 0);
        return;
    }
    // Only a regular file is opened for reading, once its own status told its type, so that
    // no device is ever opened; the name is looked up in its held directory when there is one.
    if (const std::optional<zel::HeldDirectories::Place> place =
            held ? held->PlaceOf(listed) : std::nullopt) {
        if (place->failed) {
            return Unfound(base, listed, path, *place->failed, out);
        }
        return ExamineIn(base, listed, path, wantSum, place->dir, place->leaf, out, true);
    }
    // One lookup of the path itself, its last link not followed.
    zel::UniqueFd handle;
    const std::optional<zel::Beneath::Result> itself =
        base.beneath().OpenItself(listed, false, handle);
    if (!itself) {
        return ExamineSlowly(base, listed, path, wantSum, out, true);
    }
    if (itself->status != zel::Beneath::Status::Ok) {
        return Unfound(base, listed, path, *itself, out);
    }
    struct stat st {};
    if (!zel::StatusOf(handle.get(), st)) {
        return Unfound(base, listed, path, Refused(errno), out);
    }
    const auto reopen = [&base, &listed](zel::UniqueFd& fd) {
        return base.beneath().OpenItself(listed, true, fd);
    };
    ExamineFound(base, listed, path, wantSum, st, handle.get(), "", reopen, out, true);
}

std::string SealModeText(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

std::string SealTimeText(const ZELSealEntry& entry) {
    char text[40];
    std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(entry.mtimeSeconds),
                  entry.mtimeNanoseconds);
    return text;
}

const char* SealTypeText(int type) {
    switch (type) {
    case ZELSEAL_LINK:
        return "link";
    case ZELSEAL_DIR:
        return "dir";
    default:
        return "file";
    }
}

} // namespace zel::integrity
