#include "zeltoc/seal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "integrity/element_core.h"
#include "integrity/examine_pool.h"
#include "integrity/findings.h"
#include "integrity/listed_path.h"
#include "integrity/owning_directory.h"
#include "integrity/path_seal.h"
#include "integrity/seal_pass.h"
#include "integrity/text_file.h"
#include "platform/atomic_file.h"
#include "platform/beneath.h"
#include "platform/held_directories.h"
#include "platform/path.h"
#include "platform/read_chunks.h"
#include "platform/regular_file.h"
#include "platform/split.h"
#include "platform/state_lock.h"
#include "zeltoc/checksum.h"

namespace zel::integrity {

namespace {

// The paths of a seal, queued each once, then examined on threads and handed on in the order
// queued.
class SealBuilder {
  public:
    // root: the seal's root; skip(path): a path already sealed elsewhere.
    SealBuilder(std::string root, std::function<bool(const std::string&)> skip)
        : root_(std::move(root)), skip_(std::move(skip)) {}

    // Queues the listed path (after its leading ".", native separators) beneath base.
    void Add(const UnitBase& base, const std::string& listed) {
        Task task;
        task.base = &base;
        task.listed = listed;
        Queue(std::move(task));
    }
    // Queues the path of a line of a control text, which outlives the run.
    void AddLine(const UnitBase& base, std::string_view line) {
        Task task;
        task.base = &base;
        if (skip_) {
            task.listed = ParseListedLine(line).listed;
        } else {
            // Parsed on the threads that examine it.
            task.line = line;
        }
        Queue(std::move(task));
    }

    std::size_t size() const { return tasks_.size(); }

    // Examines the queued paths on up to jobs threads, and hands what each found to sink in
    // the order queued, on this thread. A path queued twice is handed on twice.
    void Run(int jobs, const std::function<void(PathSeal&)>& sink) {
        // Each directory looked up once: a file is then a name in it. Lines written in the
        // directory of the line before are not parsed for it.
        std::unordered_map<const UnitBase*, std::unique_ptr<zel::HeldDirectories>> held;
        const UnitBase* lastBase = nullptr;
        std::optional<std::string_view> lastDir;
        ListedLine parsed;
        for (Task& task : tasks_) {
            std::unique_ptr<zel::HeldDirectories>& dirs = held[task.base];
            if (!dirs) {
                dirs = std::make_unique<zel::HeldDirectories>(task.base->beneath());
            }
            task.held = dirs.get();
            if (task.line.empty()) {
                dirs->Hold(task.listed);
                continue;
            }
            const std::string_view dir = WrittenDirectory(task.line);
            if (task.base != lastBase || lastDir != dir) {
                lastBase = task.base;
                lastDir = dir;
                ParseListedLine(task.line, parsed);
                dirs->Hold(parsed.listed);
            }
        }
        // What each found, apart from the queue, so that queuing moves small tasks only.
        found_.assign(tasks_.size(), PathSeal());
        ExaminePool pool(static_cast<int>(std::min<std::size_t>(
            static_cast<std::size_t>(ClampJobs(jobs)), tasks_.size() / kPathsPerThread + 1)));
        pool.Run(
            tasks_.size(),
            [this](std::size_t i) {
                // Each thread parses its lines into one buffer, which keeps its storage.
                thread_local ListedLine line;
                thread_local ExaminedPath examined;
                Task& task = tasks_[i];
                if (!task.line.empty()) {
                    ParseListedLine(task.line, line);
                }
                const std::string& listed = task.line.empty() ? task.listed : line.listed;
                ExaminePathForSeal(*task.base, listed,
                                   task.path.empty() ? SealPathOf(*task.base, listed, root_)
                                                     : std::move(task.path),
                                   false, examined, task.held);
                found_[i] = std::move(examined.seal);
            },
            [this, &sink](std::size_t i) {
                sink(found_[i]);
                found_[i] = PathSeal();
                return true;
            });
        tasks_.clear();
        found_.clear();
    }

  private:
    struct Task {
        const UnitBase* base = nullptr;
        const zel::HeldDirectories* held = nullptr;
        // The line, when the path is still to be parsed from it; else the path.
        std::string_view line;
        std::string listed;
        std::string path;
    };
    // Fewer paths than this a thread are not worth its start.
    static constexpr std::size_t kPathsPerThread = 64;

    void Queue(Task task) {
        // With paths to pass over, the path is made here, and each queued once.
        if (skip_) {
            task.path = SealPathOf(*task.base, task.listed, root_);
            if (skip_(task.path) || !seen_.insert(task.path).second) {
                return;
            }
        }
        tasks_.push_back(std::move(task));
    }

    std::string root_;
    std::function<bool(const std::string&)> skip_;
    // The paths queued, when they are made as they are queued.
    std::unordered_set<std::string> seen_;
    std::vector<Task> tasks_;
    std::vector<PathSeal> found_;
};

// The entries in path order, each path once, its first entry kept. The order is made on
// indexes, so that each entry moves once.
void SortUnique(std::vector<ZELSealEntry>& entries) {
    std::vector<std::uint32_t> order(entries.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&entries](std::uint32_t a, std::uint32_t b) {
        return entries[a].path < entries[b].path;
    });
    std::vector<ZELSealEntry> sorted;
    sorted.reserve(entries.size());
    for (const std::uint32_t i : order) {
        if (sorted.empty() || sorted.back().path != entries[i].path) {
            sorted.push_back(std::move(entries[i]));
        }
    }
    entries = std::move(sorted);
}

// A unit's own control text with the base its own line places.
struct SealedUnit {
    std::string controlFile;
    std::string text;
    const UnitBase* base = nullptr;
    // The walk of a check examined its lines already: its control file alone is sealed here.
    bool covered = false;
};

// The units of the installation as a seal reads them: each entry's own control text, as the
// check reads it (a name that names no control file, or one that leads out of control/, is
// told as the check tells it and never read), and the base its own line places; findings go
// into collected. The texts of covered units are not read.
std::vector<SealedUnit> ReadUnits(const ZELINSInstToc& toc, const std::string& dir,
                                  InstallRoot& root, const std::unordered_set<std::string>* covered,
                                  ZELCheckResult& collected) {
    const OwningDirectory controlDir(dir + "/control/");
    CheckContext context = CheckContext::Installed();
    std::vector<SealedUnit> units;
    collected = CollectFindings(context, toc.GetNbToc(), [&] {
        ZELUnicodeString message;
        int status = 1;
        Reporter report(context, message, 0, status);
        for (int i = 0; i < toc.GetNbToc(); ++i) {
            const ZELINSUnitToc& entry = *toc.GetEntry(i);
            const UnitScope scope(context, entry.GetName());
            const ZELINSType type = entry.GetType();
            SealedUnit unit;
            unit.controlFile = entry.GetName();
            // Documentation products need no control file.
            if (!ControlFilePresent(report, controlDir, unit.controlFile, type,
                                    entry.GetPkg() != ZELINS_PDO)) {
                continue;
            }
            unit.covered = covered && covered->count(unit.controlFile) != 0;
            if (!unit.covered) {
                const std::string controlPath = controlDir.PathOf(unit.controlFile);
                if (!ReadControlText(report, OwnedFile{&controlDir, unit.controlFile}, type,
                                     unit.text)) {
                    continue;
                }
                unit.base =
                    PlaceText(report, root, unit.text, {entry.GetName()}, controlPath, type);
            }
            units.push_back(std::move(unit));
        }
        return status;
    });
    return units;
}

// Queues what a seal holds: the inventory (whatever stands there), control/PCFG.list and
// NLS.txt when present, every unit's control file and the paths its own text lists.
void QueueInstallation(SealBuilder& builder, const UnitBase& own,
                       const std::vector<SealedUnit>& units) {
    for (const char* file : {"/control/PRESENT", "/control/PCFG.list", "/NLS.txt"}) {
        if (std::string_view(file) == "/control/PRESENT" ||
            LocateListed(own, file) != ZELLISTED_MISSING) {
            builder.Add(own, file);
        }
    }
    for (const SealedUnit& unit : units) {
        builder.Add(own, "/control/" + unit.controlFile);
    }
    for (const SealedUnit& unit : units) {
        if (!unit.base) {
            continue;
        }
        for (const std::string_view line : SplitLines(unit.text)) {
            if (!line.empty()) {
                builder.AddLine(*unit.base, line);
            }
        }
    }
}

// mtree(5) escapes: blanks, the backslash, what is not printable, and the characters a peer
// takes for a comment or a pattern, as a backslash and three octal digits.
void AppendEscaped(std::string& out, std::string_view path) {
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '\\' || c == '#' || c == '*' || c == '?' ||
            c == '[' || c == ']' || c == '=') {
            const char octal[4] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                   static_cast<char>('0' + ((byte >> 3) & 7)),
                                   static_cast<char>('0' + (byte & 7))};
            out.append(octal, sizeof octal);
        } else {
            out.push_back(c);
        }
    }
}

std::string Escaped(std::string_view path) {
    std::string out;
    AppendEscaped(out, path);
    return out;
}

// The path of an entry line: "." for the root, "./" before the rest, so that every path is a
// full one, taken from the root.
void AppendEntryName(std::string& out, std::string_view path) {
    if (path == ".") {
        out.push_back('.');
        return;
    }
    out.append("./");
    AppendEscaped(out, path);
}

template <typename T> void AppendNumber(std::string& out, T value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, error == std::errc() ? end : digits);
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

// "." or names joined by '/', none of them empty, "." or "..".
bool PlainRelative(const std::string& path) {
    if (path == ".") {
        return true;
    }
    bool plain = !path.empty();
    zel::ForEachPiece(path, '/', [&plain](std::string_view part) {
        plain = plain && !part.empty() && part != "." && part != "..";
        return plain;
    });
    return plain;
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
        InstallRoot root(dir);
        ZELCheckResult collected;
        const std::vector<SealedUnit> units =
            installDir ? ReadUnits(toc, dir, root, nullptr, collected) : std::vector<SealedUnit>();
        seal.controlFindings = std::move(collected.findings);
        if (collected.status != 1) {
            seal.status = 0;
        }
        const UnitBase* own = root.Place(0);
        if (!own || !installDir) {
            seal.status = 0;
            return seal;
        }
        // The root is known once every unit's base is.
        std::string top = own->beneath().path();
        for (const SealedUnit& unit : units) {
            if (unit.base && unit.base->beneath().path().size() < top.size()) {
                top = unit.base->beneath().path();
            }
        }
        seal.root = top;
        seal.installDir = SealRelative(own->beneath().path(), top);
        SealBuilder builder(top, nullptr);
        QueueInstallation(builder, *own, units);
        // A path listed twice is sealed once, as first found.
        std::unordered_set<std::string> failed;
        seal.entries.reserve(builder.size());
        builder.Run(jobs, [&seal, &failed](PathSeal& found) {
            if (found.entry) {
                seal.entries.push_back(std::move(*found.entry));
            }
            if (found.finding && failed.insert(found.finding->path).second) {
                seal.findings.push_back(std::move(*found.finding));
                seal.status = 0;
            }
        });
        SortUnique(seal.entries);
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
    text.reserve(text.size() + seal.entries.size() * 160);
    // The directories above the sealed paths, for the peers that walk from the root; marked
    // optional, they are no part of what is verified. Entries are in path order, so that a
    // directory is looked for among them by halves, and only when the directory of a path
    // differs from the one before.
    const auto sealed = [&seal](std::string_view path) {
        const auto at = std::lower_bound(
            seal.entries.begin(), seal.entries.end(), path,
            [](const ZELSealEntry& entry, std::string_view key) { return entry.path < key; });
        return at != seal.entries.end() && at->path == path;
    };
    std::set<std::string_view> above;
    std::string_view lastDir;
    for (const ZELSealEntry& entry : seal.entries) {
        const std::string_view path = entry.path;
        const std::string_view dir = path.substr(0, std::min(path.rfind('/'), path.size()));
        if (dir == lastDir) {
            continue;
        }
        lastDir = dir;
        for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
             slash = path.find('/', slash + 1)) {
            const std::string_view parent = path.substr(0, slash);
            if (!above.count(parent) && !sealed(parent)) {
                above.insert(parent);
            }
        }
    }
    if (!sealed(".")) {
        text += ". type=dir optional\n";
    }
    auto next = above.begin();
    for (const ZELSealEntry& entry : seal.entries) {
        for (; next != above.end() && *next < entry.path; ++next) {
            AppendEntryName(text, *next);
            text += " type=dir optional\n";
        }
        AppendEntryName(text, entry.path);
        text += " type=";
        text += SealTypeText(entry.type);
        if (entry.type == ZELSEAL_LINK) {
            text += " link=";
            AppendEscaped(text, entry.link);
            text += '\n';
            continue;
        }
        const char mode[] = {' ',
                             'm',
                             'o',
                             'd',
                             'e',
                             '=',
                             static_cast<char>('0' + ((entry.mode >> 9) & 7)),
                             static_cast<char>('0' + ((entry.mode >> 6) & 7)),
                             static_cast<char>('0' + ((entry.mode >> 3) & 7)),
                             static_cast<char>('0' + (entry.mode & 7))};
        text.append(mode, sizeof mode);
        text += " uid=";
        AppendNumber(text, entry.uid);
        text += " gid=";
        AppendNumber(text, entry.gid);
        if (entry.type == ZELSEAL_FILE) {
            text += " size=";
            AppendNumber(text, entry.size);
            text += " time=";
            AppendNumber(text, entry.mtimeSeconds);
            char nanoseconds[10] = {'.'};
            for (long n = entry.mtimeNanoseconds, i = 9; i > 0; --i, n /= 10) {
                nanoseconds[i] = static_cast<char>('0' + n % 10);
            }
            text.append(nanoseconds, sizeof nanoseconds);
            text += " sha256digest=";
            text += entry.sha256;
        }
        text += '\n';
    }
    for (; next != above.end(); ++next) {
        AppendEntryName(text, *next);
        text += " type=dir optional\n";
    }
    return text;
}

ZELSealParsed ZELSealParse(std::string_view text) {
    return ParseSeal(text, nullptr, 1);
}

namespace zel::integrity {

namespace {

// The keywords of one line that a seal's entries use; a keyword absent is null.
struct Keywords {
    std::optional<std::string_view> type, mode, uid, gid, size, time, digest, link;
    bool optional = false;

    std::optional<std::string_view>* Slot(std::string_view key) {
        if (key == "type") {
            return &type;
        }
        if (key == "mode") {
            return &mode;
        }
        if (key == "uid") {
            return &uid;
        }
        if (key == "gid") {
            return &gid;
        }
        if (key == "size") {
            return &size;
        }
        if (key == "time") {
            return &time;
        }
        // sha256 is the older name of the same digest.
        if (key == "sha256digest" || key == "sha256") {
            return &digest;
        }
        if (key == "link") {
            return &link;
        }
        return nullptr;
    }
};

// The words of a line, separated by blanks and tabs.
template <typename Each> void ForEachWord(std::string_view line, Each each) {
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        if (at >= line.size()) {
            break;
        }
        // By hand: find_first_of would call memchr on the pair at every character.
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
            ++end;
        }
        each(line.substr(at, end - at));
        at = end;
    }
}

} // namespace

namespace {

// What one part of a seal's text holds, read apart from the rest.
struct SealPart {
    // The entries, or the damage (its line counted from the part's first).
    ZELSealParsed parsed;
    long long announced = -1;
    std::optional<std::string> installation;
    // Whether its entries may depend on the lines before it, or change what the lines after
    // it mean: a /set or /unset, a "..", a name below the directory of a line before.
    bool stateful = false;
    // Its last line is continued on the next.
    bool pending = false;
    int lines = 0;
    // The entries written where the caller said.
    std::size_t count = 0;
};

SealPart ParsePart(std::string_view text, ZELSealEntry* out, std::size_t capacity) {
    SealPart part;
    ZELSealParsed& parsed = part.parsed;
    parsed.ok = true;
    const auto fail = [&part](int line, std::string what) {
        part.parsed.ok = false;
        part.parsed.line = line;
        part.parsed.error = std::move(what);
        part.parsed.entries.clear();
        return part;
    };
    try {
        // What /set gave, applied where a line gives nothing; kept as text of their own.
        std::map<std::string, std::string, std::less<>> defaults;
        // The directory that names without '/' hang below, as a hierarchical spec descends.
        std::vector<std::string> cwd;
        long long& announced = part.announced;
        int number = 0;
        std::string pending;
        std::string name;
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
            // A continued line is held until its entry is made.
            const std::string whole = pending.empty() ? std::string() : std::move(pending);
            pending.clear();
            if (!whole.empty()) {
                line = whole;
            }
            std::string_view first;
            Keywords keywords;
            bool hasWords = false;
            std::vector<std::pair<std::string_view, std::string_view>> others;
            const bool special = [&] {
                std::size_t start = line.find_first_not_of(" \t");
                return start != std::string_view::npos && line[start] == '/';
            }();
            ForEachWord(line, [&](std::string_view word) {
                if (!hasWords) {
                    first = word;
                    hasWords = true;
                    return;
                }
                const std::size_t equals = word.find('=');
                const std::string_view key = word.substr(0, equals);
                const std::string_view value =
                    equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
                if (special) {
                    others.emplace_back(key, value);
                } else if (key == "optional") {
                    keywords.optional = true;
                } else if (std::optional<std::string_view>* slot = keywords.Slot(key)) {
                    *slot = value;
                }
            });
            if (!hasWords) {
                continue;
            }
            if (first.front() == '#') {
                constexpr std::string_view kInstallation = "# installation: ";
                if (line.substr(0, kInstallation.size()) == kInstallation) {
                    part.installation.emplace();
                    if (!Unescape(line.substr(kInstallation.size()), *part.installation) ||
                        !PlainRelative(*part.installation)) {
                        return fail(number, "a damaged installation directory");
                    }
                }
                constexpr std::string_view kEntries = "# entries: ";
                if (line.substr(0, kEntries.size()) == kEntries &&
                    !NumberOf(line.substr(kEntries.size()), announced)) {
                    return fail(number, "a damaged entry count");
                }
                continue;
            }
            if (first == "/set" || first == "/unset" || first == "..") {
                part.stateful = true;
            }
            if (first == "/set") {
                for (const auto& [key, value] : others) {
                    defaults[std::string(key)] = std::string(value);
                }
                continue;
            }
            if (first == "/unset") {
                for (const auto& [key, value] : others) {
                    if (key == "all") {
                        defaults.clear();
                    } else if (const auto at = defaults.find(key); at != defaults.end()) {
                        defaults.erase(at);
                    }
                }
                continue;
            }
            if (first == "..") {
                if (cwd.empty()) {
                    return fail(number, "\"..\" above the root");
                }
                cwd.pop_back();
                continue;
            }
            if (!Unescape(first, name) || name.empty()) {
                return fail(number, "a path that cannot be read");
            }
            for (const auto& [key, value] : defaults) {
                if (key == "optional") {
                    keywords.optional = true;
                } else if (std::optional<std::string_view>* slot = keywords.Slot(key);
                           slot && !*slot) {
                    *slot = value;
                }
            }
            const bool full = name.find('/') != std::string::npos;
            part.stateful = part.stateful || (!full && name != ".") || !cwd.empty();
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
            if (!keywords.type) {
                return fail(number, "an entry without a type");
            }
            ZELSealEntry entry;
            if (*keywords.type == "file") {
                entry.type = ZELSEAL_FILE;
            } else if (*keywords.type == "link") {
                entry.type = ZELSEAL_LINK;
            } else if (*keywords.type == "dir") {
                entry.type = ZELSEAL_DIR;
                if (!full && name != ".") {
                    cwd.push_back(path);
                }
            } else {
                return fail(number, "an unknown type: " + std::string(*keywords.type));
            }
            if (keywords.optional) {
                continue;
            }
            entry.path = std::move(path);
            if (entry.type == ZELSEAL_LINK) {
                if (!keywords.link || !Unescape(*keywords.link, entry.link)) {
                    return fail(number, "a link without its target");
                }
            } else if (!keywords.mode || !NumberOf(*keywords.mode, entry.mode, 8) ||
                       entry.mode > 07777 || !keywords.uid || !NumberOf(*keywords.uid, entry.uid) ||
                       !keywords.gid || !NumberOf(*keywords.gid, entry.gid)) {
                return fail(number, "a damaged mode, uid or gid");
            }
            if (entry.type == ZELSEAL_FILE) {
                if (!keywords.size || !NumberOf(*keywords.size, entry.size)) {
                    return fail(number, "a damaged size");
                }
                const std::string_view time = keywords.time.value_or(std::string_view());
                const std::size_t point = time.find('.');
                if (point == std::string_view::npos ||
                    !NumberOf(time.substr(0, point), entry.mtimeSeconds) ||
                    !NumberOf(time.substr(point + 1), entry.mtimeNanoseconds) ||
                    entry.mtimeNanoseconds > 999999999) {
                    return fail(number, "a damaged time");
                }
                const std::string_view digest = keywords.digest.value_or(std::string_view());
                if (digest.size() != 64 || !std::all_of(digest.begin(), digest.end(), [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                    })) {
                    return fail(number, "a damaged digest");
                }
                entry.sha256 = std::string(digest);
            }
            // Each entry takes a line at least: the caller's room is never short.
            if (part.count >= capacity) {
                return fail(number, "more entries than lines");
            }
            out[part.count++] = std::move(entry);
        }
        part.pending = !pending.empty();
        part.lines = number;
    } catch (...) {
        return fail(0, "out of memory");
    }
    return part;
}

// The text cut into about parts pieces at line ends, never inside a continued line; one piece
// when it is small.
std::vector<std::string_view> CutParts(std::string_view text, int parts) {
    constexpr std::size_t kSmallest = std::size_t{1} << 20;
    std::vector<std::string_view> pieces;
    const std::size_t count = std::clamp<std::size_t>(text.size() / kSmallest, 1,
                                                      static_cast<std::size_t>(std::max(parts, 1)));
    std::size_t from = 0;
    for (std::size_t k = 1; k < count; ++k) {
        std::size_t end = std::max(from, text.size() / count * k);
        for (;;) {
            end = text.find('\n', end);
            if (end == std::string_view::npos) {
                break;
            }
            const bool continued =
                end > 0 && text[end - 1] == '\\' && (end < 2 || text[end - 2] != '\\');
            ++end;
            if (!continued) {
                break;
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        pieces.push_back(text.substr(from, end - from));
        from = end;
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

} // namespace

ZELSealParsed ParseSeal(std::string_view text, std::string* installation, int jobs) {
    ZELSealParsed parsed;
    const auto fail = [&parsed](int line, std::string what) {
        parsed = ZELSealParsed();
        parsed.line = line;
        parsed.error = std::move(what);
        return parsed;
    };
    try {
        // Parts read on threads of their own, when no line of one depends on another's. Each
        // writes its entries into its own room of one vector, a line each at most, so that
        // they are gathered in place.
        std::vector<std::string_view> pieces = CutParts(text, jobs);
        std::vector<std::size_t> offsets;
        std::size_t total = 0;
        for (const std::string_view piece : pieces) {
            offsets.push_back(total);
            total += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n')) +
                     (piece.empty() || piece.back() == '\n' ? 0 : 1);
        }
        offsets.push_back(total);
        std::vector<ZELSealEntry> entries(total);
        std::vector<SealPart> parts(pieces.size());
        const auto read = [&](std::size_t i) {
            parts[i] =
                ParsePart(pieces[i], entries.data() + offsets[i], offsets[i + 1] - offsets[i]);
        };
        {
            ExaminePool pool(static_cast<int>(pieces.size()));
            pool.Run(pieces.size(), read, [](std::size_t) { return true; });
        }
        if (parts.size() > 1 &&
            std::any_of(parts.begin(), parts.end(), [](const SealPart& p) { return p.stateful; })) {
            parts.assign(1, ParsePart(text, entries.data(), total));
            offsets.assign(1, 0);
        }
        long long announced = -1;
        int number = 0;
        if (installation) {
            *installation = ".";
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            SealPart& part = parts[i];
            if (!part.parsed.ok) {
                return fail(part.parsed.line == 0 ? 0 : number + part.parsed.line,
                            std::move(part.parsed.error));
            }
            number += part.lines;
            if (part.announced >= 0) {
                announced = part.announced;
            }
            if (installation && part.installation) {
                *installation = std::move(*part.installation);
            }
            for (std::size_t k = 0; k < part.count; ++k, ++kept) {
                if (kept != offsets[i] + k) {
                    entries[kept] = std::move(entries[offsets[i] + k]);
                }
            }
        }
        entries.resize(kept);
        parsed.entries = std::move(entries);
        if (parts.back().pending) {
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

} // namespace zel::integrity

std::vector<ZELSealFinding> ZELSealCompare(const std::vector<ZELSealEntry>& sealed,
                                           const ZELSeal& now, bool times) {
    SealComparer comparer(sealed, times);
    PathSeal taken;
    for (const ZELSealEntry& entry : now.entries) {
        taken.entry = entry;
        comparer.Take(taken);
    }
    taken.entry.reset();
    for (const ZELSealFinding& finding : now.findings) {
        taken.finding = finding;
        comparer.Take(taken);
    }
    return comparer.Finish(true);
}

ZELSealedCheck ZELCheckWithSeal(ZELINSInstToc& toc, ZELUnicodeString& message,
                                const char* installDir, int checkLevel, int docRecords,
                                const std::vector<std::string>& units,
                                const ZELCheckOptions& options, std::string_view sealText,
                                bool times) {
    ZELSealedCheck out;
    try {
        std::string installation;
        const int jobs = options.jobs != 0 ? ClampJobs(options.jobs) : CheckJobs();
        ZELSealParsed parsed = ParseSeal(sealText, &installation, jobs);
        if (!parsed.ok) {
            out.sealError = std::move(parsed.error);
            out.sealLine = parsed.line;
            return out;
        }
        const std::string dir = CleanInstallDir(installDir ? installDir : "");
        InstallRoot root(dir);
        const UnitBase* own = installDir ? root.Place(0) : nullptr;
        if (!own) {
            out.sealError = "the installation directory cannot be opened";
            return out;
        }
        // The root lies as many levels above the installation as when it was sealed, so that
        // a copy of the tree elsewhere is verified against its own files.
        std::string top = own->beneath().path();
        if (installation != ".") {
            for (std::size_t at = 0; at != std::string::npos; at = installation.find('/', at + 1)) {
                if (top == "/") {
                    out.sealError = "its installation directory lies above the root";
                    return out;
                }
                top.resize(std::max<std::size_t>(top.rfind('/'), 1));
            }
        }
        out.root = top;
        SealComparer comparer(std::move(parsed.entries), times);
        SealPass pass(top, comparer);
        out.check =
            CheckUnits(toc, message, installDir, checkLevel, docRecords, units, options, &pass);
        out.sealStatus = 1;
        if (out.check.interrupted) {
            out.findings = comparer.Finish(false);
            return out;
        }
        // What the walk did not look at: the state and control files, and the lines of the
        // units it passed over, each looked at once.
        ZELCheckResult unused;
        const std::vector<SealedUnit> rest = ReadUnits(toc, dir, root, &pass.covered(), unused);
        SealBuilder builder(top,
                            [&comparer](const std::string& path) { return comparer.Taken(path); });
        QueueInstallation(builder, *own, rest);
        builder.Run(jobs, [&comparer](PathSeal& found) { comparer.Take(found); });
        out.findings = comparer.Finish(true);
    } catch (...) {
        out = ZELSealedCheck{};
        out.check.status = 0;
        out.sealError = "out of memory";
    }
    return out;
}

int ZELSealWrite(const char* path, const std::string& content, std::string& error) {
    try {
        const std::string target = path ? path : "";
        zel::StateLock lock;
        // The seal's default place is a directory that the installation's writers may write:
        // a link there is replaced, never written through.
        const zel::LockStatus locked = lock.Acquire(target, -1, false);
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
            case zel::LockStatus::Unsafe:
                error = "its lock file " + lock.LockPath() +
                        " is not a regular file of a single name, so it is not taken";
                break;
            default:
                error = "its lock cannot be taken";
                break;
            }
            return 0;
        }
        zel::ReplaceOptions options;
        options.followLinks = false;
        switch (zel::ReplaceFileAtomically(target, content, options)) {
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
