#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "integrity/control_file.h"
#include "integrity/element_core.h"
#include "integrity/examine_pool.h"
#include "integrity/findings.h"
#include "integrity/owning_directory.h"
#include "integrity/text_file.h"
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
    constexpr std::string_view kLeaf = "CI3SkippedFiles";
    loaded = false;
    const char* value = ZELGetEnv("ZELReffilesPath");
    if (!value) {
        return SkipList();
    }
    std::string_view list(value);
    while (!list.empty() && list.back() == ':') {
        list.remove_suffix(1);
    }
    // Empty items between separators name no directory.
    const std::vector<std::string_view> dirs = zel::SplitPathList(list, ";");
    if (dirs.empty()) {
        return SkipList();
    }
    std::string path;
    std::optional<OwningDirectory> directory;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        const std::string dir = zel::NativePath(dirs[i]);
        path = zel::JoinPath(dir, kLeaf);
        directory.emplace(dir);
        zel::UniqueFd handle;
        const zel::Beneath::Status there = directory->Open(kLeaf, false, handle).status;
        if (i + 1 == dirs.size() ||
            (there != zel::Beneath::Status::NotFound && there != zel::Beneath::Status::Failed)) {
            break;
        }
    }
    // One open and one read: the list is whole, never a device or a FIFO, and never a file
    // that a link of the directory leads to elsewhere.
    zel::UniqueFd fd;
    const zel::Beneath::Status opened = directory->Open(kLeaf, true, fd).status;
    BoundedText content;
    const bool read =
        opened == zel::Beneath::Status::Ok && ReadBoundedText(fd.get(), content) == ReadStatus::Ok;
    const ZELCheckSkipListState state = SkipListState(opened, read, content.empty);
    NoteSkipList(state, path);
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

// Whether the check running now has told of its interruption: once is enough.
bool sInterruptionTold = false;

void AppendInterrupted(ZELUnicodeString& message, int signalNumber) {
    sInterruptionTold = true;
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
    NoteInterrupted(signalNumber);
    NotifyFinding(facts);
}

// Units named B, two digits and a point have a control file but no listed files to verify.
bool IsUnverifiedUnit(std::string_view name) {
    return name.size() >= 4 && name[0] == 'B' && IsDigit(name[1]) && IsDigit(name[2]) &&
           name[3] == '.';
}

} // namespace

} // namespace zel::integrity

using zel::integrity::Reporter;

int ZELINSInstToc::CheckIntegrity(ZELUnicodeString& message, const char* installDir, int checkLevel,
                                  int docRecords) {
    int status = 1;
    try {
        std::optional<std::string> dir;
        if (installDir) {
            dir = zel::integrity::CleanInstallDir(installDir);
        }
        zel::integrity::sInterruptionTold = false;
        CheckAllFWKPrerequed(message, docRecords, status);
        CheckAllFSPIfrequed(message, status);
        MainChecks(message, dir ? dir->c_str() : nullptr, checkLevel, docRecords, status);
        // A stop that came after the walk's last look (during the last entry, or with no walk
        // at all) still skips the prerequisite pass: the caller must hear of it, or the
        // check would pass for a whole one.
        int signalNumber = 0;
        if (zel::integrity::StopRequested(signalNumber) && !zel::integrity::sInterruptionTold) {
            zel::integrity::AppendInterrupted(message, signalNumber);
        }
        CheckPrereqIfreq(message, docRecords, status);
    } catch (...) {
        // A check that could not run to its end found no proof of integrity.
        return 0;
    }
    return status;
}

void ZELINSInstToc::MainChecks(ZELUnicodeString& message, const char* installDir, int checkLevel,
                               int docRecords, int& status) {
    if (!installDir) {
        return;
    }
    try {
        // A documentation installation has no configuration list. An inventory without
        // entries is taken as a code one.
        if (entries.empty() || entries.front().GetType() != ZELINS_documentation) {
            constexpr std::string_view kName = "PCFG.list";
            const zel::integrity::OwningDirectory controlDir(std::string(installDir) + "/control/");
            const std::string pcfg = controlDir.PathOf(kName);
            zel::UniqueFd handle;
            const zel::Beneath::Status there = controlDir.Open(kName, false, handle).status;
            Reporter report(*this, &ZELINSInstToc::throwError, message, docRecords, status);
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
    CheckIntegAllTOCElements(message, installDir, checkLevel, docRecords, status);
}

namespace zel::integrity {

namespace {

// How many entries a check narrowed to some units examines (every entry when it is not).
int SelectedEntries(const std::vector<ZELINSUnitToc>& entries,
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
    CheckUnitFiles(walk.report, walk.root, text, ownNames,
                   walk.controlDir.PathOf(merged ? highest : std::string(name)), type, walk.checks);
}

} // namespace

} // namespace zel::integrity

void ZELINSInstToc::CheckIntegAllTOCElements(ZELUnicodeString& message, const char* installDir,
                                             int checkLevel, int docRecords, int& status) {
    using namespace zel::integrity;
    if (!installDir) {
        return;
    }
    try {
        Reporter report(*this, &ZELINSInstToc::throwError, message, docRecords, status);
        const std::string dir(installDir);
        const LanguageFlags flags = ReadLanguageFlags(report, OwningDirectory(dir + "/"));
        bool skipListLoaded = false;
        const SkipList skipList = LoadSkipList(report, skipListLoaded);
        // Listed files are looked at from level 1 on; below, no thread would have work.
        std::optional<ExaminePool> pool;
        if (CheckJobs() > 1 && checkLevel >= 1) {
            pool.emplace(CheckJobs());
        }
        const ListedChecks checks{flags, skipList, skipListLoaded, checkLevel,
                                  pool ? &*pool : nullptr};
        InstallRoot root(dir);
        SeenIndex seen;
        SpkMaxima maxima(*this);
        const OwningDirectory controlDir(dir + "/control/");
        Walk walk{*this,  report,     root,           seen,      maxima,
                  checks, controlDir, GetSPKLevel(1), checkLevel};

        // A check narrowed to some units examines only their entries, and counts only them.
        const std::unordered_set<std::string>* selection = CurrentSelection();
        const int selectedTotal = SelectedEntries(entries, selection);
        int reached = 0;
        for (const ZELINSUnitToc& entry : entries) {
            int signalNumber = 0;
            if (StopRequested(signalNumber)) {
                AppendInterrupted(message, signalNumber);
                break;
            }
            const bool selected = !selection || selection->count(entry.GetName()) != 0;
            if (selected) {
                NotifyEntry(++reached, selectedTotal, entry.GetName());
            }
            const UnitScope unit(entry.GetName());
            ExamineEntry(walk, entry, selected);
        }
    } catch (...) {
        // A walk cut short by a lack of memory cannot vouch for the installation.
        status = 0;
    }
}
