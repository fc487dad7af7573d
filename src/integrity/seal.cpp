#include "zeltoc/seal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "integrity/element_core.h"
#include "integrity/findings.h"
#include "integrity/listed_path.h"
#include "integrity/owning_directory.h"
#include "integrity/text_file.h"
#include "platform/atomic_file.h"
#include "platform/beneath.h"
#include "platform/path.h"
#include "platform/read_chunks.h"
#include "platform/regular_file.h"
#include "platform/split.h"
#include "platform/state_lock.h"
#include "zeltoc/checksum.h"

namespace zel::integrity {

namespace {

// Large enough that the digest, not the system calls, sets the speed.
constexpr std::size_t kDigestBuffer = std::size_t{256} * 1024;

// The SHA-256 of the size bytes of fd, in hexadecimal; false when fewer could be read.
bool DigestOf(int fd, std::uint64_t size, std::string& hex, int& error) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        error = ENOMEM;
        return false;
    }
    std::vector<unsigned char> buffer(kDigestBuffer);
    bool updated = true;
    errno = 0;
    if (!ReadChunks(fd, size, buffer.data(), buffer.size(),
                    [&](const unsigned char* data, std::size_t length) {
                        updated = updated && EVP_DigestUpdate(context.get(), data, length) == 1;
                    }) ||
        !updated) {
        error = errno;
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        error = ENOMEM;
        return false;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    hex.clear();
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xf]);
    }
    return true;
}

bool IsBeneathDir(std::string_view path, std::string_view dir) {
    if (dir == "/") {
        return path.size() > 1 && path.front() == '/';
    }
    return path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/';
}

// path (beneath or at root) relative to root; "." for the root itself.
std::string RelativeTo(const std::string& path, const std::string& root) {
    if (path == root) {
        return ".";
    }
    return path.substr(root == "/" ? 1 : root.size() + 1);
}

// Builds the seal: the units' texts are read and their bases placed first, since the root
// is known only once every base is.
class SealBuilder {
  public:
    explicit SealBuilder(ZELSeal& seal) : seal_(seal) {}

    void SetRoot(const std::string& root) { root_ = root; }

    // Queues the listed path (after its leading ".", native separators) beneath base; each
    // path once.
    void Add(const UnitBase& base, const std::string& listed) {
        const std::string normal = zel::LexicalNormal(base.Resolved(listed));
        Task task;
        if ((!listed.empty() && listed.front() != '/') ||
            (normal != root_ && !IsBeneathDir(normal, root_))) {
            Fail(task.slot, ZELSEALF_OUTSIDE, base.Shown(listed), 0);
            tasks_.push_back(std::move(task));
            return;
        }
        task.path = RelativeTo(normal, root_);
        if (!seen_.insert(task.path).second) {
            return;
        }
        task.base = &base;
        task.listed = listed;
        tasks_.push_back(std::move(task));
    }

    // Examines the queued paths on up to jobs threads, then takes what they found in the
    // order queued.
    void Run(int jobs) {
        std::atomic<std::size_t> next{0};
        const auto work = [this, &next] {
            for (std::size_t i = next++; i < tasks_.size(); i = next++) {
                Task& task = tasks_[i];
                if (task.base) {
                    Examine(*task.base, task.listed, task.path, task.slot);
                }
            }
        };
        const std::size_t threads =
            std::min<std::size_t>(static_cast<std::size_t>(std::clamp(jobs, 1, 1024)),
                                  tasks_.size() / kPathsPerThread + 1);
        std::vector<std::thread> pool;
        try {
            for (std::size_t t = 1; t < threads; ++t) {
                pool.emplace_back(work);
            }
        } catch (...) {
            // Without threads, the caller's own does the rest.
        }
        work();
        for (std::thread& thread : pool) {
            thread.join();
        }
        for (Task& task : tasks_) {
            if (task.slot.entry) {
                seal_.entries.push_back(std::move(*task.slot.entry));
            }
            if (task.slot.finding) {
                seal_.findings.push_back(std::move(*task.slot.finding));
                seal_.status = 0;
            }
        }
        tasks_.clear();
    }

  private:
    // What examining one path found.
    struct Slot {
        std::optional<ZELSealEntry> entry;
        std::optional<ZELSealFinding> finding;
    };
    struct Task {
        const UnitBase* base = nullptr; // null: found outside already
        std::string listed;
        std::string path;
        Slot slot;
    };
    // Fewer paths than this a thread are not worth its start.
    static constexpr std::size_t kPathsPerThread = 64;

    // Touches the file system only, and slot: any thread.
    static void Examine(const UnitBase& base, const std::string& listed, const std::string& path,
                        Slot& slot) {
        zel::UniqueFd handle;
        const OpenedListed there = OpenListed(base, listed, false, handle);
        switch (there.state) {
        case ZELLISTED_PRESENT:
            break;
        case ZELLISTED_MISSING:
            Fail(slot, ZELSEALF_MISSING, path, 0);
            return;
        case ZELLISTED_OUTSIDE:
            Fail(slot, ZELSEALF_OUTSIDE, base.Shown(listed), 0);
            return;
        case ZELLISTED_NOT_REGULAR:
            Fail(slot, ZELSEALF_NOT_REGULAR, path, 0);
            return;
        case ZELLISTED_UNREADABLE:
            Fail(slot, ZELSEALF_UNREADABLE, path, there.error);
            return;
        }
        // The path itself, not the end of its links: its directory is opened beneath the
        // base, its last name looked at without following it.
        const std::size_t slash = listed.rfind('/');
        const std::string parent = listed.substr(0, slash);
        const std::string leaf = listed.substr(slash + 1);
        struct stat st {};
        int statResult = 0;
        zel::UniqueFd directory;
        if (leaf.empty() || leaf == "." || leaf == "..") {
            statResult = ::fstat(handle.get(), &st);
        } else {
            int at = base.beneath().descriptor();
            if (!parent.empty()) {
                const zel::Beneath::Result opened = base.beneath().Open(parent, false, directory);
                if (opened.status != zel::Beneath::Status::Ok) {
                    Fail(slot, ZELSEALF_UNREADABLE, path, opened.error);
                    return;
                }
                at = directory.get();
            }
            statResult = ::fstatat(at, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW);
            if (statResult == 0 && S_ISLNK(st.st_mode)) {
                std::string target(4096, '\0');
                const ssize_t got = ::readlinkat(at, leaf.c_str(), target.data(), target.size());
                if (got < 0 || static_cast<std::size_t>(got) >= target.size()) {
                    Fail(slot, ZELSEALF_UNREADABLE, path, got < 0 ? errno : ENAMETOOLONG);
                    return;
                }
                target.resize(static_cast<std::size_t>(got));
                ZELSealEntry entry;
                entry.path = path;
                entry.type = ZELSEAL_LINK;
                entry.link = std::move(target);
                slot.entry = std::move(entry);
                return;
            }
        }
        if (statResult != 0) {
            Fail(slot, ZELSEALF_UNREADABLE, path, errno);
            return;
        }
        ZELSealEntry entry;
        entry.path = path;
        if (S_ISDIR(st.st_mode)) {
            entry.type = ZELSEAL_DIR;
            Attributes(st, entry);
            slot.entry = std::move(entry);
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            Fail(slot, ZELSEALF_NOT_REGULAR, path, 0);
            return;
        }
        zel::UniqueFd file;
        const OpenedListed opened = OpenListed(base, listed, true, file);
        if (opened.state != ZELLISTED_PRESENT || !zel::StatusOf(file.get(), st)) {
            Fail(slot,
                 opened.state == ZELLISTED_NOT_REGULAR ? ZELSEALF_NOT_REGULAR : ZELSEALF_UNREADABLE,
                 path, opened.error);
            return;
        }
        entry.type = ZELSEAL_FILE;
        Attributes(st, entry);
        entry.size = static_cast<std::uint64_t>(st.st_size);
        int error = 0;
        if (!DigestOf(file.get(), entry.size, entry.sha256, error)) {
            Fail(slot, ZELSEALF_UNREADABLE, path, error);
            return;
        }
        slot.entry = std::move(entry);
    }

    static void Attributes(const struct stat& st, ZELSealEntry& entry) {
        entry.mode = st.st_mode & 07777;
        entry.uid = st.st_uid;
        entry.gid = st.st_gid;
        entry.mtimeSeconds = st.st_mtim.tv_sec;
        entry.mtimeNanoseconds = st.st_mtim.tv_nsec;
    }

    static void Fail(Slot& slot, int kind, std::string path, int error) {
        ZELSealFinding finding;
        finding.kind = kind;
        finding.path = std::move(path);
        if (error != 0) {
            finding.reason = zel::ErrorText(error);
        }
        slot.finding = std::move(finding);
    }

    ZELSeal& seal_;
    std::string root_;
    std::set<std::string> seen_;
    std::vector<Task> tasks_;
};

// A unit's own control text with the base its own line places.
struct SealedUnit {
    std::string controlFile;
    std::string text;
    const UnitBase* base = nullptr;
};

// mtree(5) escapes: blanks, the backslash, what is not printable, and the characters a peer
// takes for a comment or a pattern, as a backslash and three octal digits.
std::string Escaped(std::string_view path) {
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '\\' || c == '#' || c == '*' || c == '?' ||
            c == '[' || c == ']' || c == '=') {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            out.append(octal);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The path of an entry line: "." for the root, "./" before the rest, so that every path is a
// full one, taken from the root.
std::string EntryName(std::string_view path) {
    return path == "." ? std::string(".") : "./" + Escaped(path);
}

bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 3 < text.size() + 0 && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                            (text[i + 3] - '0')));
            i += 3;
            continue;
        }
        if (i + 1 >= text.size()) {
            return false;
        }
        const char next = text[++i];
        switch (next) {
        case '\\':
            out.push_back('\\');
            break;
        case 's':
            out.push_back(' ');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case '#':
        case '*':
        case '?':
        case '[':
        case ']':
        case '=':
            out.push_back(next);
            break;
        default:
            return false;
        }
    }
    return true;
}

template <typename T> bool NumberOf(std::string_view text, T& value, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string ModeText(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

std::string TimeText(const ZELSealEntry& entry) {
    char text[40];
    std::snprintf(text, sizeof text, "%lld.%09ld", static_cast<long long>(entry.mtimeSeconds),
                  entry.mtimeNanoseconds);
    return text;
}

const char* TypeText(int type) {
    switch (type) {
    case ZELSEAL_LINK:
        return "link";
    case ZELSEAL_DIR:
        return "dir";
    default:
        return "file";
    }
}

} // namespace

} // namespace zel::integrity

using namespace zel::integrity;

ZELSha256Value ZELSha256Of(const char* path) {
    ZELSha256Value value;
    try {
        zel::UniqueFd fd;
        zel::FileIdentity identity;
        switch (zel::OpenRegularFile(path && *path ? path : "", fd, &identity)) {
        case zel::ReadStatus::Ok:
            break;
        case zel::ReadStatus::NotFound:
            value.status = ZELCHECKSUM_NOT_FOUND;
            value.error = ENOENT;
            return value;
        case zel::ReadStatus::NotRegular:
            value.status = ZELCHECKSUM_NOT_REGULAR;
            return value;
        case zel::ReadStatus::OpenFailed:
            value.status = ZELCHECKSUM_OPEN_FAILED;
            value.error = errno;
            return value;
        default:
            value.status = ZELCHECKSUM_READ_FAILED;
            value.error = errno;
            return value;
        }
        if (!DigestOf(fd.get(), identity.size, value.hex, value.error)) {
            value.hex.clear();
            value.status = ZELCHECKSUM_READ_FAILED;
            return value;
        }
        value.status = ZELCHECKSUM_OK;
    } catch (...) {
        value = ZELSha256Value{};
        value.status = ZELCHECKSUM_READ_FAILED;
        value.error = ENOMEM;
    }
    return value;
}

ZELSeal ZELSealInstallation(const ZELINSInstToc& toc, const char* installDir, int jobs) {
    ZELSeal seal;
    try {
        const std::string dir = CleanInstallDir(installDir ? installDir : "");
        const OwningDirectory controlDir(dir + "/control/");
        CheckContext context = CheckContext::Installed();
        InstallRoot root(dir);
        std::vector<SealedUnit> units;
        ZELCheckResult collected = CollectFindings(context, toc.GetNbToc(), [&] {
            ZELUnicodeString message;
            int status = 1;
            Reporter report(context, message, 0, status);
            for (int i = 0; installDir && i < toc.GetNbToc(); ++i) {
                const ZELINSUnitToc& entry = *toc.GetEntry(i);
                const UnitScope scope(context, entry.GetName());
                const ZELINSType type = entry.GetType();
                SealedUnit unit;
                unit.controlFile = entry.GetName();
                // A name that names no control file, or one that leads out of control/, is
                // told as the check tells it and never read; documentation products need none.
                if (!ControlFilePresent(report, controlDir, unit.controlFile, type,
                                        entry.GetPkg() != ZELINS_PDO)) {
                    continue;
                }
                const std::string controlPath = controlDir.PathOf(unit.controlFile);
                if (!ReadControlText(report, OwnedFile{&controlDir, unit.controlFile}, type,
                                     unit.text)) {
                    continue;
                }
                unit.base =
                    PlaceText(report, root, unit.text, {entry.GetName()}, controlPath, type);
                units.push_back(std::move(unit));
            }
            return status;
        });
        seal.controlFindings = std::move(collected.findings);
        if (collected.status != 1) {
            seal.status = 0;
        }
        const UnitBase* own = root.Place(0);
        if (!own || !installDir) {
            seal.status = 0;
            return seal;
        }
        std::string top = own->beneath().path();
        for (const SealedUnit& unit : units) {
            if (unit.base && unit.base->beneath().path().size() < top.size()) {
                top = unit.base->beneath().path();
            }
        }
        seal.root = top;
        seal.installDir = RelativeTo(own->beneath().path(), top);
        SealBuilder builder(seal);
        builder.SetRoot(top);
        for (const char* file : {"/control/PRESENT", "/control/PCFG.list", "/NLS.txt"}) {
            zel::UniqueFd fd;
            // The inventory is sealed whatever stands there; the others when present.
            if (std::string_view(file) == "/control/PRESENT" ||
                LocateListed(*own, file) != ZELLISTED_MISSING) {
                builder.Add(*own, file);
            }
        }
        for (const SealedUnit& unit : units) {
            builder.Add(*own, "/control/" + unit.controlFile);
        }
        for (const SealedUnit& unit : units) {
            if (!unit.base) {
                continue;
            }
            for (const std::string_view line : SplitLines(unit.text)) {
                if (!line.empty()) {
                    builder.Add(*unit.base, ParseListedLine(line).listed);
                }
            }
        }
        builder.Run(jobs);
        std::sort(seal.entries.begin(), seal.entries.end(),
                  [](const ZELSealEntry& a, const ZELSealEntry& b) { return a.path < b.path; });
    } catch (...) {
        seal = ZELSeal{};
        seal.status = 0;
    }
    return seal;
}

std::string ZELSealText(const ZELSeal& seal) {
    std::string text = "#mtree v2.0\n";
    text += "# zeltoc seal\n";
    text += "# root: " + Escaped(seal.root) + "\n";
    text += "# installation: " + Escaped(seal.installDir) + "\n";
    text += "# entries: " + std::to_string(seal.entries.size()) + "\n";
    // The directories above the sealed paths, for the peers that walk from the root; marked
    // optional, they are no part of what is verified.
    std::set<std::string> held;
    for (const ZELSealEntry& entry : seal.entries) {
        held.insert(entry.path);
    }
    std::set<std::string> above;
    for (const ZELSealEntry& entry : seal.entries) {
        for (std::size_t slash = entry.path.find('/'); slash != std::string::npos;
             slash = entry.path.find('/', slash + 1)) {
            const std::string parent = entry.path.substr(0, slash);
            if (!held.count(parent)) {
                above.insert(parent);
            }
        }
    }
    if (!held.count(".")) {
        text += ". type=dir optional\n";
    }
    auto next = above.begin();
    for (const ZELSealEntry& entry : seal.entries) {
        for (; next != above.end() && *next < entry.path; ++next) {
            text += EntryName(*next) + " type=dir optional\n";
        }
        text += EntryName(entry.path);
        text += " type=";
        text += TypeText(entry.type);
        if (entry.type == ZELSEAL_LINK) {
            text += " link=" + Escaped(entry.link) + "\n";
            continue;
        }
        text += " mode=" + ModeText(entry.mode);
        text += " uid=" + std::to_string(entry.uid);
        text += " gid=" + std::to_string(entry.gid);
        if (entry.type == ZELSEAL_FILE) {
            text += " size=" + std::to_string(entry.size);
            text += " time=" + TimeText(entry);
            text += " sha256digest=" + entry.sha256;
        }
        text += "\n";
    }
    for (; next != above.end(); ++next) {
        text += EntryName(*next) + " type=dir optional\n";
    }
    return text;
}

ZELSealParsed ZELSealParse(std::string_view text) {
    ZELSealParsed parsed;
    const auto fail = [&parsed](int line, std::string what) {
        parsed.ok = false;
        parsed.line = line;
        parsed.error = std::move(what);
        parsed.entries.clear();
        return parsed;
    };
    try {
        std::map<std::string, std::string> defaults;
        // The directory that names without '/' hang below, as a hierarchical spec descends.
        std::vector<std::string> cwd;
        long long announced = -1;
        int number = 0;
        std::string pending;
        for (const std::string_view raw : SplitLines(text)) {
            ++number;
            std::string_view line = raw;
            if (!pending.empty()) {
                pending.append(line);
                line = pending;
            }
            if (!line.empty() && line.back() == '\\' &&
                (line.size() < 2 || line[line.size() - 2] != '\\')) {
                pending = std::string(line.substr(0, line.size() - 1));
                continue;
            }
            const std::string whole(line);
            pending.clear();
            std::vector<std::string_view> words;
            for (std::size_t at = 0; at < whole.size();) {
                while (at < whole.size() && (whole[at] == ' ' || whole[at] == '\t')) {
                    ++at;
                }
                if (at >= whole.size()) {
                    break;
                }
                const std::size_t end = whole.find_first_of(" \t", at);
                words.push_back(std::string_view(whole).substr(
                    at, end == std::string::npos ? std::string::npos : end - at));
                at = end == std::string::npos ? whole.size() : end;
            }
            if (words.empty()) {
                continue;
            }
            if (words[0].front() == '#') {
                constexpr std::string_view kEntries = "# entries: ";
                if (whole.rfind(kEntries, 0) == 0 &&
                    !NumberOf(std::string_view(whole).substr(kEntries.size()), announced)) {
                    return fail(number, "a damaged entry count");
                }
                continue;
            }
            std::map<std::string, std::string> keywords;
            for (std::size_t i = 1; i < words.size(); ++i) {
                const std::size_t equals = words[i].find('=');
                keywords[std::string(words[i].substr(0, equals))] =
                    equals == std::string_view::npos ? std::string()
                                                     : std::string(words[i].substr(equals + 1));
            }
            if (words[0] == "/set") {
                for (auto& [key, value] : keywords) {
                    defaults[key] = value;
                }
                continue;
            }
            if (words[0] == "/unset") {
                for (auto& [key, value] : keywords) {
                    key == "all" ? defaults.clear() : (void)defaults.erase(key);
                }
                continue;
            }
            if (words[0] == "..") {
                if (cwd.empty()) {
                    return fail(number, "\"..\" above the root");
                }
                cwd.pop_back();
                continue;
            }
            std::string name;
            if (!Unescape(words[0], name) || name.empty()) {
                return fail(number, "a path that cannot be read");
            }
            for (const auto& [key, value] : defaults) {
                keywords.emplace(key, value);
            }
            const bool full = name.find('/') != std::string::npos;
            std::string path;
            if (full) {
                path = name.rfind("./", 0) == 0 ? name.substr(2) : name;
            } else if (name == ".") {
                path = cwd.empty() ? "." : cwd.back();
            } else {
                path = cwd.empty() || cwd.back() == "." ? name : cwd.back() + "/" + name;
            }
            while (path.size() > 1 && path.back() == '/') {
                path.pop_back();
            }
            if (path.empty() || path.front() == '/' || path == ".." || path.rfind("../", 0) == 0 ||
                path.find("/../") != std::string::npos) {
                return fail(number, "a path that leaves the root");
            }
            const auto type = keywords.find("type");
            if (type == keywords.end()) {
                return fail(number, "an entry without a type");
            }
            ZELSealEntry entry;
            entry.path = path;
            if (type->second == "file") {
                entry.type = ZELSEAL_FILE;
            } else if (type->second == "link") {
                entry.type = ZELSEAL_LINK;
            } else if (type->second == "dir") {
                entry.type = ZELSEAL_DIR;
                if (!full && name != ".") {
                    cwd.push_back(path);
                }
            } else {
                return fail(number, "an unknown type: " + type->second);
            }
            if (keywords.count("optional")) {
                continue;
            }
            const auto need = [&keywords](const char* key) -> const std::string* {
                const auto at = keywords.find(key);
                return at == keywords.end() ? nullptr : &at->second;
            };
            if (entry.type == ZELSEAL_LINK) {
                const std::string* link = need("link");
                if (!link || !Unescape(*link, entry.link)) {
                    return fail(number, "a link without its target");
                }
            } else {
                const std::string* mode = need("mode");
                const std::string* uid = need("uid");
                const std::string* gid = need("gid");
                if (!mode || !NumberOf(*mode, entry.mode, 8) || entry.mode > 07777 || !uid ||
                    !NumberOf(*uid, entry.uid) || !gid || !NumberOf(*gid, entry.gid)) {
                    return fail(number, "a damaged mode, uid or gid");
                }
            }
            if (entry.type == ZELSEAL_FILE) {
                const std::string* size = need("size");
                const std::string* time = need("time");
                const std::string* digest = need("sha256digest");
                if (!digest) {
                    digest = need("sha256");
                }
                if (!size || !NumberOf(*size, entry.size)) {
                    return fail(number, "a damaged size");
                }
                const std::size_t point = time ? time->find('.') : std::string::npos;
                if (!time || point == std::string::npos ||
                    !NumberOf(std::string_view(*time).substr(0, point), entry.mtimeSeconds) ||
                    !NumberOf(std::string_view(*time).substr(point + 1), entry.mtimeNanoseconds) ||
                    entry.mtimeNanoseconds > 999999999) {
                    return fail(number, "a damaged time");
                }
                if (!digest || digest->size() != 64 ||
                    digest->find_first_not_of("0123456789abcdef") != std::string::npos) {
                    return fail(number, "a damaged digest");
                }
                entry.sha256 = *digest;
            }
            parsed.entries.push_back(std::move(entry));
        }
        if (!pending.empty()) {
            return fail(number, "a line cut after its continuation");
        }
        if (announced >= 0 && static_cast<std::size_t>(announced) != parsed.entries.size()) {
            return fail(number, "entries missing: " + std::to_string(announced) + " announced, " +
                                    std::to_string(parsed.entries.size()) + " found");
        }
        if (parsed.entries.empty()) {
            return fail(number, "no entry");
        }
        parsed.ok = true;
    } catch (...) {
        return fail(0, "out of memory");
    }
    return parsed;
}

std::vector<ZELSealFinding> ZELSealCompare(const std::vector<ZELSealEntry>& sealed,
                                           const ZELSeal& now, bool times) {
    std::vector<ZELSealFinding> found;
    std::map<std::string, const ZELSealEntry*> current;
    for (const ZELSealEntry& entry : now.entries) {
        current.emplace(entry.path, &entry);
    }
    std::map<std::string, int> notSealed;
    for (const ZELSealFinding& finding : now.findings) {
        notSealed.emplace(finding.path, finding.kind);
    }
    const auto differ = [&found](int kind, const std::string& path, std::string expected,
                                 std::string actual) {
        ZELSealFinding finding;
        finding.kind = kind;
        finding.path = path;
        finding.expected = std::move(expected);
        finding.actual = std::move(actual);
        found.push_back(std::move(finding));
    };
    std::set<std::string> held;
    for (const ZELSealEntry& was : sealed) {
        held.insert(was.path);
        const auto at = current.find(was.path);
        if (at == current.end()) {
            const auto missing = notSealed.find(was.path);
            if (missing == notSealed.end()) {
                differ(ZELSEALF_NOT_LISTED, was.path, "", "");
            } else if (missing->second == ZELSEALF_MISSING) {
                differ(ZELSEALF_GONE, was.path, "", "");
            }
            continue;
        }
        const ZELSealEntry& is = *at->second;
        if (is.type != was.type) {
            differ(ZELSEALF_TYPE, was.path, TypeText(was.type), TypeText(is.type));
            continue;
        }
        if (was.type == ZELSEAL_LINK) {
            if (was.link != is.link) {
                differ(ZELSEALF_LINK, was.path, was.link, is.link);
            }
            continue;
        }
        if (was.type == ZELSEAL_FILE) {
            if (was.size != is.size) {
                differ(ZELSEALF_SIZE, was.path, std::to_string(was.size), std::to_string(is.size));
            }
            if (was.sha256 != is.sha256) {
                differ(ZELSEALF_DIGEST, was.path, was.sha256, is.sha256);
            }
        }
        if (was.mode != is.mode) {
            differ(ZELSEALF_MODE, was.path, ModeText(was.mode), ModeText(is.mode));
        }
        if (was.uid != is.uid) {
            differ(ZELSEALF_OWNER, was.path, std::to_string(was.uid), std::to_string(is.uid));
        }
        if (was.gid != is.gid) {
            differ(ZELSEALF_GROUP, was.path, std::to_string(was.gid), std::to_string(is.gid));
        }
        if (times && was.type == ZELSEAL_FILE &&
            (was.mtimeSeconds != is.mtimeSeconds || was.mtimeNanoseconds != is.mtimeNanoseconds)) {
            differ(ZELSEALF_TIME, was.path, TimeText(was), TimeText(is));
        }
    }
    for (const ZELSealEntry& entry : now.entries) {
        if (!held.count(entry.path)) {
            differ(ZELSEALF_UNSEALED, entry.path, "", "");
        }
    }
    std::stable_sort(
        found.begin(), found.end(),
        [](const ZELSealFinding& a, const ZELSealFinding& b) { return a.path < b.path; });
    return found;
}

int ZELSealWrite(const char* path, const std::string& content, std::string& error) {
    try {
        const std::string target = path ? path : "";
        zel::StateLock lock;
        const zel::LockStatus locked = lock.Acquire(target);
        if (locked != zel::LockStatus::Held) {
            switch (locked) {
            case zel::LockStatus::Busy:
                error =
                    "another writer holds its lock (pid " + std::to_string(lock.HolderPid()) + ")";
                break;
            case zel::LockStatus::NoDirectory:
                error = "its directory does not exist";
                break;
            case zel::LockStatus::BadTarget:
                switch (lock.Target().problem) {
                case zel::TargetProblem::DanglingLink:
                    error = "it is a link to nothing";
                    break;
                case zel::TargetProblem::NotADirectory:
                    error = "a component of its directory is not a directory";
                    break;
                case zel::TargetProblem::Unresolved:
                    error = "its links cannot be resolved";
                    break;
                default:
                    error = "it is not a regular file";
                    break;
                }
                break;
            default:
                error = "its lock cannot be taken";
                break;
            }
            return 0;
        }
        switch (zel::ReplaceFileAtomically(target, content)) {
        case zel::ReplaceResult::Ok:
            return 1;
        case zel::ReplaceResult::BadTarget:
            error = "it is not a regular file";
            return 0;
        default:
            error = zel::ErrorText(errno);
            return 0;
        }
    } catch (...) {
        error = "out of memory";
        return 0;
    }
}

const char* ZELSealFindingKey(int kind) {
    switch (kind) {
    case ZELSEALF_MISSING:
        return "SealMissing";
    case ZELSEALF_OUTSIDE:
        return "SealOutside";
    case ZELSEALF_NOT_REGULAR:
        return "SealNotRegular";
    case ZELSEALF_UNREADABLE:
        return "SealUnreadable";
    case ZELSEALF_DIGEST:
        return "SealDigest";
    case ZELSEALF_SIZE:
        return "SealSize";
    case ZELSEALF_TYPE:
        return "SealType";
    case ZELSEALF_MODE:
        return "SealMode";
    case ZELSEALF_OWNER:
        return "SealOwner";
    case ZELSEALF_GROUP:
        return "SealGroup";
    case ZELSEALF_LINK:
        return "SealLink";
    case ZELSEALF_TIME:
        return "SealTime";
    case ZELSEALF_NOT_LISTED:
        return "SealNotListed";
    case ZELSEALF_UNSEALED:
        return "NotSealed";
    case ZELSEALF_GONE:
        return "SealGone";
    default:
        return "Seal";
    }
}
