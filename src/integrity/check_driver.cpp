#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

#include "integrity/control_file.h"
#include "integrity/dependency_checks.h"
#include "integrity/element_core.h"
#include "integrity/examine_pool.h"
#include "integrity/findings.h"
#include "integrity/listed_path.h"
#include "integrity/owning_directory.h"
#include "integrity/seal_pass.h"
#include "integrity/text_file.h"
#include "platform/held_directories.h"
#include "platform/message.h"
#include "platform/path.h"
#include "platform/regular_file.h"
#include "zeltoc/inst_toc.h"
#include "zeltoc/platform/env.h"

namespace zel::integrity {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Blanks gone from both ends, each run of separators made one (a leading pair, a network
// path, stays a pair), no trailing separator, and the native separator throughout.
std::string CleanInstallDir(std::string_view dir) {
    while (!dir.empty() && dir.front() == ' ') {
        dir.remove_prefix(1);
    }
    while (!dir.empty() && dir.back() == ' ') {
        dir.remove_suffix(1);
    }
    const bool network =
        dir.size() >= 2 && zel::IsPathSeparator(dir[0]) && zel::IsPathSeparator(dir[1]);
    std::string clean;
    for (const char c : dir) {
        if (zel::IsPathSeparator(c) && !clean.empty() && zel::IsPathSeparator(clean.back())) {
            continue;
        }
        clean.push_back(c);
    }
    if (network) {
        clean.insert(clean.begin(), clean.front());
    }
    while (!clean.empty() && zel::IsPathSeparator(clean.back())) {
        clean.pop_back();
    }
    return zel::NativePath(clean);
}

namespace {

// The flags of "NLS.txt", a file of the installation directory: all set when it cannot be
// opened, else set by its lines only.
LanguageFlags ReadLanguageFlags(Reporter& report, const OwningDirectory& installDir) {
    constexpr std::string_view kName = "NLS.txt";
    LanguageFlags flags;
    zel::UniqueFd fd;
    const zel::Beneath::Status opened = installDir.Open(kName, true, fd).status;
    if (opened == zel::Beneath::Status::NotRegular) {
        // Not read, so it cannot be opened as a file: the observer hears of it.
        report.Tolerated(ZELCHECK_NOT_REGULAR, ZELINS_code, installDir.PathOf(kName).c_str());
    } else if (opened == zel::Beneath::Status::Outside) {
        // A link that leaves the installation: not opened, and the installation is at fault.
        report.Problem(ZELCHECK_OUTSIDE, ZELINS_code, installDir.PathOf(kName).c_str());
    }
    if (opened != zel::Beneath::Status::Ok) {
        return flags;
    }
    // Opened: only what is read sets a flag.
    flags.present.fill(0);
    BoundedText read;
    ReadBoundedText(fd.get(), read);
    for (std::string_view line : SplitLines(read.text)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.remove_suffix(1);
        }
        for (std::size_t i = 0; i < flags.present.size(); ++i) {
            if (line == kLanguageNames[i]) {
                flags.present[i] = 1;
            }
        }
    }
    return flags;
}

ZELCheckSkipListState SkipListState(zel::Beneath::Status opened, bool read, bool empty) {
    switch (opened) {
    case zel::Beneath::Status::Ok:
        return !read   ? ZELCHECK_SKIPLIST_UNREADABLE
               : empty ? ZELCHECK_SKIPLIST_EMPTY
                       : ZELCHECK_SKIPLIST_LOADED;
    case zel::Beneath::Status::NotFound:
        return ZELCHECK_SKIPLIST_MISSING;
    case zel::Beneath::Status::NotRegular:
        return ZELCHECK_SKIPLIST_NOT_REGULAR;
    case zel::Beneath::Status::Outside:
    case zel::Beneath::Status::Failed:
        break;
    }
    return ZELCHECK_SKIPLIST_UNREADABLE;
}

// "CI3SkippedFiles" from the first directory of "ZELReffilesPath" that holds one (the last
// directory without looking), opened beneath that directory; loaded is false when there is
// none or it is empty. What became of it is told to the collector, so that a caller can
// tell an unusable list.
SkipList LoadSkipList(Reporter& report, bool& loaded) {
    std::string leaf = "CI3SkippedFiles";
    loaded = false;
    const std::optional<std::string>& given = report.context().skipList;
    const char* value = given ? given->c_str() : ZELGetEnv("ZELReffilesPath");
    if (!value) {
        return SkipList();
    }
    std::string_view list(value);
    while (!list.empty() && list.back() == ':') {
        list.remove_suffix(1);
    }
    // Empty items between separators name no directory.
    std::vector<std::string_view> dirs = zel::SplitPathList(list, ";");
    if (dirs.empty()) {
        return SkipList();
    }
    // Given to the call, one path that is no directory is the list itself, under its own name.
    std::string fileDir;
    if (given && dirs.size() == 1) {
        const std::string native = zel::NativePath(dirs.front());
        struct stat info {};
        if (::stat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            const std::size_t slash = native.find_last_of('/');
            fileDir = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
            leaf = slash == std::string::npos ? native : native.substr(slash + 1);
            dirs = {fileDir};
        }
    }
    std::string path;
    std::optional<OwningDirectory> directory;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        const std::string dir = zel::NativePath(dirs[i]);
        path = zel::JoinPath(dir, leaf);
        directory.emplace(dir);
        zel::UniqueFd handle;
        const zel::Beneath::Status there = directory->Open(leaf, false, handle).status;
        if (i + 1 == dirs.size() ||
            (there != zel::Beneath::Status::NotFound && there != zel::Beneath::Status::Failed)) {
            break;
        }
    }
    // One open and one read: the list is whole, never a device or a FIFO, and never a file
    // that a link of the directory leads to elsewhere.
    zel::UniqueFd fd;
    const zel::Beneath::Status opened = directory->Open(leaf, true, fd).status;
    BoundedText content;
    const bool read =
        opened == zel::Beneath::Status::Ok && ReadBoundedText(fd.get(), content) == ReadStatus::Ok;
    const ZELCheckSkipListState state = SkipListState(opened, read, content.empty);
    NoteSkipList(report.context(), state, path);
    if (opened == zel::Beneath::Status::NotRegular) {
        report.Tolerated(ZELCHECK_NOT_REGULAR, ZELINS_code, path.c_str());
    } else if (opened == zel::Beneath::Status::Outside) {
        report.Tolerated(ZELCHECK_OUTSIDE, ZELINS_code, path.c_str());
    }
    if (state != ZELCHECK_SKIPLIST_LOADED) {
        return SkipList();
    }
    std::string text(":");
    for (const std::string_view line : SplitLines(content.text)) {
        text.append(line).push_back(':');
    }
    loaded = true;
    return SkipList(std::move(text));
}

void AppendInterrupted(CheckContext& context, ZELUnicodeString& message, int signalNumber) {
    context.interruptionTold = true;
    constexpr const char* kKey = "CheckIntegrity.Interrupted";
    FindingFacts facts;
    facts.kind = ZELCHECK_INTERRUPTED;
    facts.shortKey = "Interrupted";
    facts.messageKey = kKey;
    facts.reported = true;
    const std::size_t before = message.str().size();
    if (signalNumber != 0) {
        facts.params.push_back(std::to_string(signalNumber));
        message.Append(zel::Message(
            kKey, {facts.params.front()},
            zel::Format("CheckIntegrity has been interrupted (signal %d)", signalNumber)));
    } else {
        message.Append(zel::Message(kKey, {}, "CheckIntegrity has been interrupted"));
    }
    facts.message = std::string_view(message.str()).substr(before);
    NoteInterrupted(context, signalNumber);
    NotifyFinding(context, facts);
}

// Units named B, two digits and a point have a control file but no listed files to verify.
bool IsUnverifiedUnit(std::string_view name) {
    return name.size() >= 4 && name[0] == 'B' && IsDigit(name[1]) && IsDigit(name[2]) &&
           name[3] == '.';
}

void WalkEntries(const ZELINSInstToc& toc, CheckContext& context, ZELUnicodeString& message,
                 const char* installDir, int checkLevel, int docRecords, int& status);

// The walk without the dependency passes: "PCFG.list", then every entry.
void MainWalk(const ZELINSInstToc& toc, CheckContext& context, ZELUnicodeString& message,
              const char* installDir, int checkLevel, int docRecords, int& status) {
    if (!installDir) {
        return;
    }
    try {
        // A documentation installation has no configuration list. An inventory without
        // entries is taken as a code one.
        const std::span<const ZELINSUnitToc> entries = EntriesOf(toc);
        if (entries.empty() || entries.front().GetType() != ZELINS_documentation) {
            constexpr std::string_view kName = "PCFG.list";
            const zel::integrity::OwningDirectory controlDir(std::string(installDir) + "/control/");
            const std::string pcfg = controlDir.PathOf(kName);
            zel::UniqueFd handle;
            const zel::Beneath::Status there = controlDir.Open(kName, false, handle).status;
            Reporter report(context, message, docRecords, status);
            if (there == zel::Beneath::Status::Outside) {
                report.Problem(ZELCHECK_OUTSIDE, ZELINS_code, pcfg.c_str());
            } else if (there == zel::Beneath::Status::NotFound ||
                       (there == zel::Beneath::Status::Failed && !zel::integrity::Exists(pcfg))) {
                report.Problem(ZELCHECK_PCFG_MISSING, ZELINS_code, pcfg.c_str());
            }
        }
    } catch (...) {
        status = 0;
        return;
    }
    WalkEntries(toc, context, message, installDir, checkLevel, docRecords, status);
}

} // namespace

int RunCheck(const ZELINSInstToc& toc, CheckContext& context, ZELUnicodeString& message,
             const char* installDir, int checkLevel, int docRecords) {
    int status = 1;
    try {
        std::optional<std::string> dir;
        if (installDir) {
            dir = CleanInstallDir(installDir);
        }
        context.interruptionTold = false;
        {
            Reporter report(context, message, docRecords, status);
            CheckAloneFrameworks(toc, report, status);
            // The catalog form always: docRecords plays no part.
            Reporter catalog(context, message, 0, status);
            CheckAloneServicePacks(toc, catalog, status);
        }
        MainWalk(toc, context, message, dir ? dir->c_str() : nullptr, checkLevel, docRecords,
                 status);
        // A stop that came after the walk's last look (during the last entry, or with no walk
        // at all) still skips the prerequisite pass: the caller must hear of it, or the
        // check would pass for a whole one.
        int signalNumber = 0;
        if (StopRequested(signalNumber) && !context.interruptionTold) {
            AppendInterrupted(context, message, signalNumber);
        }
        Reporter report(context, message, docRecords, status);
        CheckRelations(toc, report, status);
    } catch (...) {
        // A check that could not run to its end found no proof of integrity.
        return 0;
    }
    return status;
}

namespace {

// How many entries a check narrowed to some units examines (every entry when it is not).
int SelectedEntries(std::span<const ZELINSUnitToc> entries,
                    const std::unordered_set<std::string>* selection) {
    if (!selection) {
        return static_cast<int>(entries.size());
    }
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [selection](const ZELINSUnitToc& entry) {
            return selection->count(entry.GetName()) != 0;
        }));
}

// Service-pack maxima by base name and type: the units of one base share theirs, so each is
// counted once.
class SpkMaxima {
  public:
    explicit SpkMaxima(const ZELINSInstToc& toc) : toc_(toc) {}

    int Of(const std::string& base, ZELINSType type) {
        std::string key = base;
        key.push_back('\0');
        key.append(std::to_string(static_cast<int>(type)));
        const auto known = maxima_.find(key);
        if (known != maxima_.end()) {
            return known->second;
        }
        const int spkMax = SpkMaximum(toc_, base, type);
        maxima_.emplace(std::move(key), spkMax);
        return spkMax;
    }

  private:
    const ZELINSInstToc& toc_;
    std::unordered_map<std::string, int> maxima_;
};

// An entry of a walk on several threads, read ahead of its telling: the findings its control
// text made, kept in order, and the listed lines its files are examined from.
struct QueuedEntry {
    const ZELINSUnitToc* entry = nullptr;
    bool selected = false;
    std::vector<Reporter::Deferred> findings;
    std::string text;
    ZELINSType type = ZELINS_code;
    // Null when no file of the entry is examined.
    const UnitBase* base = nullptr;
    std::vector<std::string_view> lines;
};

// What the walk keeps from one entry to the next.
struct Walk {
    const ZELINSInstToc& toc;
    Reporter& report;
    InstallRoot& root;
    SeenIndex& seen;
    SpkMaxima& maxima;
    const ListedChecks& checks;
    const OwningDirectory& controlDir;
    int spkLevelInst = 0;
    int checkLevel = 0;
    // Where the entries go when their files are examined on several threads; none: each is
    // examined and told in turn.
    std::vector<std::unique_ptr<QueuedEntry>>* queue = nullptr;
};

// One entry: its control file is there, and (from level 1) the files its control text lists,
// the text of a service-pack family read once, from the first of its entries the walk reaches.
// An entry outside a narrowed check only keeps that family bookkeeping.
void ExamineEntry(Walk& walk, const ZELINSUnitToc& entry, bool selected) {
    const char* name = entry.GetName();
    const ZELINSType type = entry.GetType();
    if (entry.GetPkg() == ZELINS_PDO) {
        return;
    }
    if (!ControlFilePresent(walk.report, walk.controlDir, name, type)) {
        return;
    }
    if (IsUnverifiedUnit(name) || walk.checkLevel < 1) {
        return;
    }
    int spkMax = 0;
    std::string base;
    if (walk.spkLevelInst > 0) {
        base = SpkBaseName(name);
        spkMax = walk.maxima.Of(base, type);
    }
    const bool merged = walk.spkLevelInst > 0 && spkMax > 0;
    if (!selected) {
        if (merged) {
            walk.seen.Add(base);
        }
        return;
    }
    std::string text;
    if (!ObtainControlText(walk.toc, walk.report, walk.spkLevelInst, spkMax, walk.seen,
                           base.c_str(), type, walk.controlDir, name, text)) {
        return;
    }
    // A unit examined from its highest service pack's control file: the own lines there name
    // that service pack and the base, not the entry (Y.1 read from Y.2).
    const std::string highest = base + "." + std::to_string(spkMax);
    std::vector<std::string> ownNames{name};
    if (merged) {
        ownNames.push_back(highest);
        ownNames.push_back(base);
    }
    const std::string controlFile = walk.controlDir.PathOf(merged ? highest : std::string(name));
    if (walk.checks.seal) {
        // The own lines of the file read are all examined: the seal's second pass leaves
        // them be. (A service pack's base and lower levels it merged are read there again.)
        walk.checks.seal->Cover(merged ? highest : std::string(name));
    }
    if (!walk.queue) {
        CheckUnitFiles(walk.report, walk.root, text, ownNames, controlFile, type, walk.checks);
        return;
    }
    QueuedEntry& queued = *walk.queue->back();
    queued.text = std::move(text);
    queued.type = type;
    queued.base = PlaceText(walk.report, walk.root, queued.text, ownNames, controlFile, type);
    if (queued.base) {
        queued.lines = ListedLines(queued.text);
    }
}

// The walk's step into the next entry, as it is told: a stop requested ends the walk before
// it (false); otherwise the observer hears of it if it is selected.
bool EnterEntry(CheckContext& context, ZELUnicodeString& message, const ZELINSUnitToc& entry,
                bool selected, int& reached, int selectedTotal) {
    int signalNumber = 0;
    if (StopRequested(signalNumber)) {
        AppendInterrupted(context, message, signalNumber);
        return false;
    }
    if (selected) {
        NotifyEntry(context, ++reached, selectedTotal, entry.GetName());
    }
    return true;
}

// The listed lines that a walk on several threads holds read ahead at most (and the entry
// that passes the mark): memory stays bounded however large the installation is, and a
// pool waits for its last file once a batch, not once a unit.
constexpr std::size_t kQueuedLines = 16384;
// What the tests set instead, to put the batches' bounds anywhere; 0: kQueuedLines.
std::atomic<std::size_t> sQueuedLinesForTests{0};

// Entries read ahead of their telling, and told: their steps, findings and files in order.
class QueuedWalk {
  public:
    QueuedWalk(Walk& walk, ExaminePool& pool, CheckContext& context, ZELUnicodeString& message,
               int selectedTotal)
        : walk_(walk), pool_(pool), context_(context), message_(message),
          selectedTotal_(selectedTotal) {}

    // Reads an entry ahead: its control text, with the findings it makes kept.
    void Read(const ZELINSUnitToc& entry, bool selected) {
        auto queued = std::make_unique<QueuedEntry>();
        queued->entry = &entry;
        queued->selected = selected;
        queue_.push_back(std::move(queued));
        walk_.queue = &queue_;
        walk_.report.Defer(&queue_.back()->findings);
        ExamineEntry(walk_, entry, selected);
        walk_.report.Defer(nullptr);
        walk_.queue = nullptr;
        lines_ += queue_.back()->lines.size();
    }
    bool Full() const {
        const std::size_t wanted = sQueuedLinesForTests.load(std::memory_order_relaxed);
        return lines_ >= (wanted != 0 ? wanted : kQueuedLines);
    }

    // Examines the files of the entries read, on the pool, and tells everything in order;
    // false when a stop ended the walk.
    bool Tell() {
        std::vector<std::pair<std::size_t, std::size_t>> jobs;
        jobs.reserve(lines_);
        for (std::size_t at = 0; at < queue_.size(); ++at) {
            for (std::size_t line = 0; line < queue_[at]->lines.size(); ++line) {
                jobs.emplace_back(at, line);
            }
        }
        // With a seal every file is looked at as itself: each directory is looked up once,
        // for the batch, and a file is then a name in it.
        std::unordered_map<const UnitBase*, std::unique_ptr<zel::HeldDirectories>> held;
        if (walk_.checks.seal) {
            ListedLine parsed;
            const UnitBase* lastBase = nullptr;
            std::optional<std::string_view> lastDir;
            for (const auto& [at, line] : jobs) {
                const QueuedEntry& queued = *queue_[at];
                const std::string_view dir = WrittenDirectory(queued.lines[line]);
                if (queued.base == lastBase && lastDir == dir) {
                    continue;
                }
                lastBase = queued.base;
                lastDir = dir;
                std::unique_ptr<zel::HeldDirectories>& dirs = held[queued.base];
                if (!dirs) {
                    dirs = std::make_unique<zel::HeldDirectories>(queued.base->beneath());
                }
                ParseListedLine(queued.lines[line], parsed);
                dirs->Hold(parsed.listed);
            }
        }
        std::vector<LineOutcome> outcomes(jobs.size());
        entered_ = 0;
        bool going = true;
        pool_.Run(
            jobs.size(),
            [&](std::size_t i) {
                // Each thread parses its lines into one buffer, which keeps its storage.
                thread_local ListedLine parsed;
                const QueuedEntry& queued = *queue_[jobs[i].first];
                const auto dirs = held.find(queued.base);
                outcomes[i] =
                    ExamineLine(*queued.base, queued.lines[jobs[i].second], walk_.checks, parsed,
                                dirs != held.end() ? dirs->second.get() : nullptr);
            },
            [&](std::size_t i) {
                going = EnterUpTo(jobs[i].first);
                if (!going) {
                    return false;
                }
                const QueuedEntry& queued = *queue_[jobs[i].first];
                TellOutcome(walk_.report, *queued.base, outcomes[i], queued.type, walk_.checks);
                // Told, it is needed no more.
                outcomes[i] = LineOutcome();
                return true;
            });
        going = going && EnterUpTo(queue_.size());
        queue_.clear();
        lines_ = 0;
        return going;
    }

  private:
    // Steps into the entries up to last that are not entered yet, each with its findings.
    bool EnterUpTo(std::size_t last) {
        for (; entered_ <= last && entered_ < queue_.size(); ++entered_) {
            QueuedEntry& queued = *queue_[entered_];
            context_.unit = nullptr;
            if (!EnterEntry(context_, message_, *queued.entry, queued.selected, reached_,
                            selectedTotal_)) {
                return false;
            }
            context_.unit = queued.entry->GetName();
            walk_.report.Replay(queued.findings);
            queued.findings.clear();
        }
        return true;
    }

    Walk& walk_;
    ExaminePool& pool_;
    CheckContext& context_;
    ZELUnicodeString& message_;
    int selectedTotal_;
    int reached_ = 0;
    std::vector<std::unique_ptr<QueuedEntry>> queue_;
    std::size_t lines_ = 0;
    std::size_t entered_ = 0;
};

// The walk on several threads: entries read ahead in batches, with the findings of their
// control texts kept; the files of a batch examined by one pool and told back in order, each
// entry's step and findings before its files. A stop comes between two entries, as on one
// thread.
void WalkQueued(Walk& walk, ExaminePool& pool, CheckContext& context, ZELUnicodeString& message,
                std::span<const ZELINSUnitToc> entries, int selectedTotal) {
    const std::unordered_set<std::string>* selection = context.selection;
    // Outside every entry between two, and once the walk ends.
    const UnitScope outside(context, nullptr);
    QueuedWalk queued(walk, pool, context, message, selectedTotal);
    for (const ZELINSUnitToc& entry : entries) {
        queued.Read(entry, !selection || selection->count(entry.GetName()) != 0);
        if (queued.Full() && !queued.Tell()) {
            return;
        }
    }
    queued.Tell();
}

void WalkEntries(const ZELINSInstToc& toc, CheckContext& context, ZELUnicodeString& message,
                 const char* installDir, int checkLevel, int docRecords, int& status) {
    if (!installDir) {
        return;
    }
    try {
        Reporter report(context, message, docRecords, status);
        const std::string dir(installDir);
        const LanguageFlags flags = ReadLanguageFlags(report, OwningDirectory(dir + "/"));
        bool skipListLoaded = false;
        const SkipList skipList = LoadSkipList(report, skipListLoaded);
        // Listed files are looked at from level 1 on; below, no thread would have work.
        std::optional<ExaminePool> pool;
        if (context.jobs > 1 && checkLevel >= 1) {
            pool.emplace(context.jobs);
        }
        const ListedChecks checks{flags, skipList, skipListLoaded, checkLevel, context.seal};
        InstallRoot root(dir);
        SeenIndex seen;
        SpkMaxima maxima(toc);
        const OwningDirectory controlDir(dir + "/control/");
        Walk walk{toc,       report, root, seen, maxima, checks, controlDir, toc.GetSPKLevel(1),
                  checkLevel};

        // A check narrowed to some units examines only their entries, and counts only them.
        const std::span<const ZELINSUnitToc> entries = EntriesOf(toc);
        const std::unordered_set<std::string>* selection = context.selection;
        const int selectedTotal = SelectedEntries(entries, selection);
        if (pool && pool->workers() > 0) {
            WalkQueued(walk, *pool, context, message, entries, selectedTotal);
            return;
        }
        int reached = 0;
        for (const ZELINSUnitToc& entry : entries) {
            const bool selected = !selection || selection->count(entry.GetName()) != 0;
            if (!EnterEntry(context, message, entry, selected, reached, selectedTotal)) {
                break;
            }
            const UnitScope unit(context, entry.GetName());
            ExamineEntry(walk, entry, selected);
        }
    } catch (...) {
        // A walk cut short by a lack of memory cannot vouch for the installation.
        status = 0;
    }
}

} // namespace

} // namespace zel::integrity

namespace zel::integrity::testing {

void SetQueuedLines(std::size_t lines) {
    sQueuedLinesForTests.store(lines, std::memory_order_relaxed);
}

} // namespace zel::integrity::testing

int ZELINSInstToc::CheckIntegrity(ZELUnicodeString& message, const char* installDir, int checkLevel,
                                  int docRecords) {
    try {
        zel::integrity::CheckContext context = zel::integrity::CheckContext::Installed();
        return zel::integrity::RunCheck(*this, context, message, installDir, checkLevel,
                                        docRecords);
    } catch (...) {
        return 0;
    }
}

void ZELINSInstToc::MainChecks(ZELUnicodeString& message, const char* installDir, int checkLevel,
                               int docRecords, int& status) {
    try {
        zel::integrity::CheckContext context = zel::integrity::CheckContext::Installed();
        zel::integrity::MainWalk(*this, context, message, installDir, checkLevel, docRecords,
                                 status);
    } catch (...) {
        status = 0;
    }
}

void ZELINSInstToc::CheckIntegAllTOCElements(ZELUnicodeString& message, const char* installDir,
                                             int checkLevel, int docRecords, int& status) {
    try {
        zel::integrity::CheckContext context = zel::integrity::CheckContext::Installed();
        zel::integrity::WalkEntries(*this, context, message, installDir, checkLevel, docRecords,
                                    status);
    } catch (...) {
        status = 0;
    }
}
