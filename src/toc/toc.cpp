#include "zeltoc/toc.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/beneath.h"
#include "platform/file_read.h"
#include "platform/message.h"
#include "platform/path.h"
#include "platform/position_table.h"
#include "platform/regular_file.h"
#include "platform/split.h"
#include "toc/fields.h"
#include "toc/toc_impl.h"
#include "toc/toc_load.h"

namespace {

// The information message and the narrow copy handed out of it, process-wide as the
// interface defines them. The library's own appends, resets and copies take the mutex, so
// that planners on several threads do not break the message (their texts interleave); a
// caller that reads or changes it through sGetInfoMsg() does so while no other thread
// plans.
std::mutex& InfoMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<ZELUnicodeString>& InfoMsg() {
    static std::unique_ptr<ZELUnicodeString> infoMsg;
    return infoMsg;
}

std::unique_ptr<char[]>& StrMsg() {
    static std::unique_ptr<char[]> strMsg;
    return strMsg;
}

// "PCFG.list" in the directory of the TOC file: the path cut at its last separator of
// either kind; a path without one gives a name under the path itself, which never exists.
std::string VisibilityPath(const std::string& tocPath) {
    const std::size_t cut = zel::LastSeparator(tocPath);
    std::string dir = cut == std::string::npos ? tocPath : tocPath.substr(0, cut);
    dir += '/';
    dir += "PCFG.list";
    return dir;
}

int ClampToInt(long long value) {
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

} // namespace

ZELINSToc::ImplPtr::ImplPtr() : impl_(std::make_unique<Impl>()) {}
ZELINSToc::ImplPtr::ImplPtr(const ImplPtr& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
ZELINSToc::ImplPtr& ZELINSToc::ImplPtr::operator=(const ImplPtr& other) {
    if (this != &other) {
        impl_ = std::make_unique<Impl>(*other.impl_);
    }
    return *this;
}
ZELINSToc::ImplPtr::~ImplPtr() = default;

ZELINSToc::ZELINSToc() : trace("TOC", "STDERR", 1024) {
    traceOn = trace.IsActive() ? 1 : 0;
}

// Every member is a value or a std container, and the indexes hold positions: a copy owns
// what it holds and its indexes are true for its own entries.
ZELINSToc::ZELINSToc(const ZELINSToc& other) = default;
ZELINSToc& ZELINSToc::operator=(const ZELINSToc& other) = default;
ZELINSToc::~ZELINSToc() = default;

const ZELINSUnitToc* ZELINSToc::GetEntry(int i) const {
    if (i < 0 || i >= nbToc || static_cast<std::size_t>(i) >= entries.size()) {
        return nullptr;
    }
    return &entries[static_cast<std::size_t>(i)];
}

void ZELINSToc::Trace(const char* format, ...) const {
    if (traceOn != 1 || !format) {
        return;
    }
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
        trace.TraPrint("%s", text.c_str());
    }
    va_end(again);
}

int ZELINSToc::Init(const char* path, ZELUnicodeString& message) {
    try {
        const std::string file = path ? path : "";
        tocFileName = file;
        nbToc = -1;
        maxLineSize = 0;
        lines.clear();
        entries.clear();
        visibleNames.clear();
        nbVisible = 0;
        allVisible = 1;
        // The entries are empty until the loader parses them: no index yet.
        impl_->ClearIndex();
        impl_->indexWanted = false;
        impl_->visibleTable.Clear();
        impl_->loadError = ZELINS_LoadOk;
        impl_->loadErrorLine = 0;
        impl_->loadErrorSystem = 0;
        impl_->warnings.clear();
        impl_->unterminated = false;
        impl_->mismatchLine = 0;
        impl_->loaded = false;
        Trace("ZELINSToc::Init DEBUT file = %s\n", file.c_str());

        // One open and one read: the measures, the lines and the identity come from the
        // same bytes, so a concurrent replacement gives the old or the new file whole. The
        // lines are kept as they are read, in blocks: the file is never held whole beside them.
        zel::UniqueFd fd;
        zel::FileIdentity identity;
        zel::LinesRead read;
        // A last line without a line feed is not an entry: ReadLines hands out no such line.
        const auto keep = [this](std::string_view line) { lines.emplace_back(std::string(line)); };
        // A failed load keeps no line, nor the memory of its lines.
        const auto forgetLines = [this] { std::vector<ZELUnicodeString>().swap(lines); };
        zel::ReadStatus status = zel::OpenRegularFile(file, fd, &identity);
        if (status == zel::ReadStatus::Ok) {
            try {
                status = zel::ReadLines(fd.get(), read, keep);
            } catch (const std::bad_alloc&) {
                const int count = ClampToInt(static_cast<long long>(lines.size()));
                forgetLines();
                SetLoadError(ZELINS_LoadNoMemory);
                message = zel::AllocateFailedMessage(count, tocFileName);
                return -1;
            }
        }
        if (status != zel::ReadStatus::Ok) {
            // The failed call's errno, before anything else can change it.
            const int system = errno;
            forgetLines();
            const bool directory = status == zel::ReadStatus::NotRegular && zel::IsDirectory(file);
            if (status == zel::ReadStatus::NotFound) {
                SetLoadError(ZELINS_LoadNotFound);
                impl_->loadErrorSystem = system != 0 ? system : ENOENT;
                message =
                    zel::Message("ZELINSToc.Error_Init3", {file},
                                 zel::Format("ZELINSToc::file %s  not found\n", file.c_str()));
            } else if (directory) {
                SetLoadError(ZELINS_LoadDirectory);
                message =
                    zel::Message("ZELINSToc.Error_Directory", {file},
                                 zel::Format("ZELINSToc::file %s is a directory\n", file.c_str()));
            } else if (status == zel::ReadStatus::NotRegular) {
                SetLoadError(ZELINS_LoadNotRegular);
                message = zel::Message(
                    "ZELINSToc.Error_NotRegular", {file},
                    zel::Format("ZELINSToc::file %s is not a regular file\n", file.c_str()));
            } else {
                SetLoadError(ZELINS_LoadUnreadable);
                impl_->loadErrorSystem = system;
                message =
                    zel::Message("ZELINSToc.Error_Read", {file},
                                 zel::Format("ZELINSToc::file %s cannot be read\n", file.c_str()));
            }
            return -1;
        }
        const int nbLines = ClampToInt(read.lines);
        maxLineSize = read.longest > INT_MAX - 32 ? INT_MAX : static_cast<int>(read.longest) + 32;
        if (nbLines <= 0) {
            SetLoadError(ZELINS_LoadEmpty);
            return -1;
        }
        // A NUL byte would end the line for every reader of C strings and hide its rest.
        if (read.firstNulLine > 0) {
            forgetLines();
            const int line = ClampToInt(read.firstNulLine);
            SetLoadError(ZELINS_LoadNulByte, line);
            message = zel::Message(
                "ZELINSToc.Error_NulByte", {std::to_string(line), file},
                zel::Format("ZELINSToc::Init: NUL byte on line number %d from file %s\n", line,
                            file.c_str()));
            return -1;
        }
        Trace("ZELINSToc::Init: NbToc = %d\n", nbLines);
        try {
            entries.resize(static_cast<std::size_t>(nbLines));
        } catch (const std::bad_alloc&) {
            lines.clear();
            entries.clear();
            SetLoadError(ZELINS_LoadNoMemory);
            message = zel::AllocateFailedMessage(nbLines, tocFileName);
            return -1;
        }
        nbToc = nbLines;
        // Still no entry, as the format says, but a reader of the file should know: a
        // rewrite from the entries would drop it.
        if (read.tailLength > 0) {
            impl_->unterminated = true;
            impl_->unterminatedWarning = ZELINSLoadWarning{};
            impl_->unterminatedWarning.kind = ZELINS_UnterminatedLine;
            impl_->unterminatedWarning.line = ClampToInt(read.lines + 1);
            impl_->unterminatedWarning.text = zel::FieldForMessage(read.tailStart);
        }
        impl_->identity = identity;
        impl_->resolvedPath = zel::ResolvedPathOf(fd.get());
        impl_->loaded = true;
        fd.reset();
        ReadVisibleNames(file);
        return 1;
    } catch (...) {
        nbToc = -1;
        lines.clear();
        entries.clear();
        impl_->loaded = false;
        SetLoadError(ZELINS_LoadNoMemory);
        return -1;
    }
}

void ZELINSToc::ReadVisibleNames(const std::string& tocPath) {
    const std::string visibility = VisibilityPath(tocPath);
    // Opened beneath the TOC file's directory: a list that is a link leading elsewhere is
    // not read.
    const std::string dir = zel::DirName(visibility);
    const zel::Beneath beneath(zel::ResolvedPath(dir.empty() ? std::string("/") : dir));
    zel::UniqueFd fd;
    const zel::Beneath::Status opened = beneath.Open("PCFG.list", true, fd).status;
    if (opened == zel::Beneath::Status::NotFound) {
        return;
    }
    std::string content;
    const zel::ReadStatus status = opened == zel::Beneath::Status::Ok
                                       ? zel::ReadToEnd(fd.get(), content)
                                       : zel::ReadStatus::NotRegular;
    // The list exists: only what it names is visible, so a list that cannot be read (or is
    // no regular file) makes nothing visible rather than everything.
    allVisible = 0;
    if (status != zel::ReadStatus::Ok) {
        sAppendInfoMsg(zel::Message(
            "ZELINSToc.Error_VisibleList", {visibility},
            zel::Format("ZELINSToc::Init: %s cannot be read as a regular file; no unit is "
                        "visible\n",
                        visibility.c_str())));
        return;
    }
    zel::DropCarriageReturns(content);
    int lineNumber = 0;
    // A last line without a line feed is no line.
    const std::string_view text(content);
    zel::ForEachPiece(text.substr(0, text.rfind('\n') + 1), '\n', [&](std::string_view line) {
        ++lineNumber;
        // A name is a C string: what follows a NUL byte is no part of it.
        const std::string_view name = line.substr(0, line.find('\0'));
        // A name too long for its field is refused rather than cut, so that it cannot
        // make a different, shorter name visible.
        if (name.size() > zel::kNameMax) {
            sAppendInfoMsg(zel::Message(
                "ZELINSToc.Error_VisibleName", {std::to_string(lineNumber), visibility},
                zel::Format("ZELINSToc::Init: name longer than %zu characters on line "
                            "number %d from file %s is left out\n",
                            zel::kNameMax, lineNumber, visibility.c_str())));
            return true;
        }
        std::array<char, zel::kNameField> slot{};
        std::copy(name.begin(), name.end(), slot.begin());
        impl_->visibleTable.Insert(
            zel::NameHash(name),
            [&](std::size_t at) { return std::string_view(visibleNames[at].data()) == name; },
            visibleNames.size());
        visibleNames.push_back(slot);
        return true;
    });
    nbVisible = static_cast<int>(visibleNames.size());
}

int ZELINSToc::SetOS(ZELUnicodeString& message) try {
    if (nbToc < 1 || entries.empty()) {
        return 1;
    }
    zel::CopyField(os, sizeof os, entries[0].GetOS());
    const std::size_t count = std::min(entries.size(), static_cast<std::size_t>(nbToc));
    for (std::size_t i = 1; i < count; ++i) {
        const ZELINSUnitToc& entry = entries[i];
        // Only code must run on the TOC's system; documentation and the like may differ.
        if (entry.GetType() == ZELINS_code && std::strncmp(entry.GetOS(), os, sizeof os - 1) != 0) {
            const std::string expected = zel::FieldForMessage(os);
            const std::string found = zel::FieldForMessage(
                std::string_view(entry.GetOS(), strnlen(entry.GetOS(), sizeof os - 1)));
            impl_->mismatchLine = ClampToInt(static_cast<long long>(i) + 1);
            message = zel::Message(
                "SetOS.Error", {std::to_string(i + 1), tocFileName, expected, found},
                zel::Format("ZELINSToc::SetOS: Operating system mismatch on line number %zu "
                            "from file %s:\n%s operating system expected, and %s operating "
                            "system found\n",
                            i + 1, tocFileName.c_str(), expected.c_str(), found.c_str()));
            return 0;
        }
    }
    return 1;
} catch (...) {
    return 0;
}

int ZELINSToc::SetGALevel(ZELUnicodeString& message) try {
    if (nbToc < 1 || entries.empty()) {
        return 1;
    }
    zel::CopyField(gaLevel, sizeof gaLevel, entries[0].GetGALevel());
    const std::size_t count = std::min(entries.size(), static_cast<std::size_t>(nbToc));
    for (std::size_t i = 1; i < count; ++i) {
        const ZELINSUnitToc& entry = entries[i];
        if (std::strncmp(entry.GetGALevel(), gaLevel, sizeof gaLevel - 1) != 0) {
            const std::string expected = zel::FieldForMessage(gaLevel);
            const std::string found = zel::FieldForMessage(std::string_view(
                entry.GetGALevel(), strnlen(entry.GetGALevel(), sizeof gaLevel - 1)));
            impl_->mismatchLine = ClampToInt(static_cast<long long>(i) + 1);
            message = zel::Message(
                "SetGALevel.Error", {std::to_string(i + 1), tocFileName, expected, found},
                zel::Format("ZELINSToc::SetGALevel:GA level mismatch on line number %zu from "
                            "file %s:\n%s GA level expected, and %s GA level found\n",
                            i + 1, tocFileName.c_str(), expected.c_str(), found.c_str()));
            return 0;
        }
    }
    return 1;
} catch (...) {
    return 0;
}

int ZELINSToc::SetOS() {
    try {
        ZELUnicodeString message;
        const int result = SetOS(message);
        if (result == 0) {
            sAppendInfoMsg(message);
        }
        return result;
    } catch (...) {
        return 0;
    }
}

int ZELINSToc::SetGALevel() {
    try {
        ZELUnicodeString message;
        const int result = SetGALevel(message);
        if (result == 0) {
            sAppendInfoMsg(message);
        }
        return result;
    } catch (...) {
        return 0;
    }
}

void ZELINSToc::SetSPKLevel() {
    spkLevel = 0;
    previousSpkLevel = 0;
    const std::size_t count =
        std::min(entries.size(), static_cast<std::size_t>(std::max(nbToc, 0)));
    for (std::size_t i = 0; i < count; ++i) {
        const ZELINSUnitToc& entry = entries[i];
        if ((entry.GetPkg() == ZELINS_SPK || entry.GetPkg() == ZELINS_HFX) &&
            entry.GetSPKLevel() > spkLevel) {
            previousSpkLevel = spkLevel;
            spkLevel = entry.GetSPKLevel();
        }
    }
}

void ZELINSToc::SetHFXLevel() {
    hfxLevel = 0;
    const std::size_t count =
        std::min(entries.size(), static_cast<std::size_t>(std::max(nbToc, 0)));
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].GetPkg() == ZELINS_HFX) {
            hfxLevel = entries[i].GetHFXLevel();
        }
    }
}

int ZELINSToc::SetHFXName() {
    std::memset(hfxName, 0, sizeof hfxName);
    const std::size_t count =
        std::min(entries.size(), static_cast<std::size_t>(std::max(nbToc, 0)));
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].GetPkg() == ZELINS_HFX) {
            zel::CopyField(hfxName, sizeof hfxName, entries[i].GetName());
            break;
        }
    }
    return 1;
}

void ZELINSToc::SetTimestamp() {
    if (nbToc >= 1 && !entries.empty()) {
        entries[0].Stamp();
    }
}

void ZELINSToc::EntryRemoved(int) {}

namespace {

// The name that item of entry lists in a relation's list.
const char* ListedName(const ZELINSUnitToc& entry, int relation, int item) {
    switch (relation) {
    case 0:
        return entry.GetExtra(item);
    case 1:
        return entry.GetPrereq(item);
    default:
        return entry.GetIfreq(item)->required;
    }
}

int ItemCount(const ZELINSUnitToc& entry, int relation) {
    switch (relation) {
    case 0:
        return entry.GetNbExtra();
    case 1:
        return entry.GetNbPrereq();
    default:
        return entry.GetNbIfreq();
    }
}

} // namespace

namespace {

// A key of an index with where it stands: its type, the hash of its name, its name, and
// the entry (and item) that holds it.
struct SortKey {
    int type;
    std::uint64_t hash;
    std::string_view name;
    int entry;
    int item;
};

bool SameKey(const SortKey& a, const SortKey& b) {
    return a.type == b.type && a.hash == b.hash && a.name == b.name;
}

// keys, given in file order, put in the indexes' order: by type, name hash and name, and in
// file order within a key (the first of a run is the first in the file). The distinct keys
// are found through an open-addressing table and sorted alone; each key then takes its place
// in one pass, so the cost grows with the keys, not with comparisons of equal names.
std::vector<SortKey> IndexOrder(const std::vector<SortKey>& keys) {
    struct Group {
        std::size_t first; // a key of the group, to compare
        std::size_t count = 0;
        std::size_t next = 0; // where its next key goes
    };
    std::vector<Group> groups;
    std::vector<std::size_t> groupOf(keys.size());
    zel::PositionTable table;
    table.Reset(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const SortKey& key = keys[i];
        const std::size_t group = table.Insert(
            key.hash ^ static_cast<std::uint64_t>(key.type),
            [&](std::size_t g) { return SameKey(keys[groups[g].first], key); }, groups.size());
        if (group == groups.size()) {
            groups.push_back(Group{i});
        }
        groupOf[i] = group;
        ++groups[group].count;
    }
    std::vector<std::size_t> order(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        order[g] = g;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const SortKey& ka = keys[groups[a].first];
        const SortKey& kb = keys[groups[b].first];
        if (ka.type != kb.type) {
            return ka.type < kb.type;
        }
        return ka.hash != kb.hash ? ka.hash < kb.hash : ka.name < kb.name;
    });
    std::size_t start = 0;
    for (const std::size_t g : order) {
        groups[g].next = start;
        start += groups[g].count;
    }
    std::vector<SortKey> ordered(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ordered[groups[groupOf[i]].next++] = keys[i];
    }
    return ordered;
}

// Where a key (type, hash, name) stands against a sought one: negative before, 0 the same.
int CompareIndexed(int type, std::uint64_t hash, std::string_view name, int soughtType,
                   std::uint64_t soughtHash, std::string_view sought) {
    if (type != soughtType) {
        return type < soughtType ? -1 : 1;
    }
    if (hash != soughtHash) {
        return hash < soughtHash ? -1 : 1;
    }
    return name.compare(sought);
}

} // namespace

void ZELINSToc::RebuildIndex() {
    impl_->ClearIndex();
    impl_->indexWanted = true;
}

namespace {

// Builds the indexes of entries[0..nbToc-1] when they were asked for and are not there. A
// template over the container's private state, which it reaches through the caller only, so
// that it stays an internal function of this file.
template <typename Impl>
void EnsureIndex(Impl& impl, const std::vector<ZELINSUnitToc>& entries, int nbToc) {
    if (impl.indexBuild.settled.load(std::memory_order_acquire)) {
        return;
    }
    const std::lock_guard<std::mutex> lock(impl.indexBuild.mutex);
    if (impl.indexBuild.settled.load(std::memory_order_relaxed)) {
        return;
    }
    if (!impl.indexWanted || impl.indexValid) {
        impl.indexBuild.settled.store(true, std::memory_order_release);
        return;
    }
    try {
        const int count = static_cast<int>(
            std::min(entries.size(), static_cast<std::size_t>(std::max(nbToc, 0))));
        std::vector<SortKey> keys;
        keys.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const ZELINSUnitToc& entry = entries[static_cast<std::size_t>(i)];
            const std::string_view name = entry.GetName();
            keys.push_back(SortKey{entry.GetType(), zel::NameHash(name), name, i, 0});
        }
        keys = IndexOrder(keys);
        impl.byName.reserve(keys.size());
        impl.byNameHash.reserve(keys.size());
        for (const SortKey& key : keys) {
            impl.byName.push_back(key.entry);
            impl.byNameHash.push_back(key.hash);
        }

        typename Impl::Postings* lists[] = {&impl.superseding, &impl.prerequing, &impl.ifrequing};
        for (int relation = 0; relation < 3; ++relation) {
            typename Impl::Postings& list = *lists[relation];
            std::size_t items = 0;
            for (int i = 0; i < count; ++i) {
                items += static_cast<std::size_t>(
                    ItemCount(entries[static_cast<std::size_t>(i)], relation));
            }
            keys.clear();
            keys.reserve(items);
            for (int i = 0; i < count; ++i) {
                const ZELINSUnitToc& entry = entries[static_cast<std::size_t>(i)];
                const int n = ItemCount(entry, relation);
                for (int k = 0; k < n; ++k) {
                    const std::string_view name = ListedName(entry, relation, k);
                    keys.push_back(SortKey{entry.GetType(), zel::NameHash(name), name, i, k});
                }
            }
            keys = IndexOrder(keys);
            list.postings.reserve(keys.size());
            list.ids.reserve(keys.size());
            for (std::size_t at = 0; at < keys.size(); ++at) {
                const SortKey& key = keys[at];
                // An entry listing a name twice is posted once.
                if (at > 0 && keys[at - 1].entry == key.entry && SameKey(keys[at - 1], key)) {
                    continue;
                }
                list.postings.push_back(typename Impl::Posting{key.entry, key.item, key.hash});
                list.ids.push_back(key.entry);
            }
        }
        impl.indexValid = true;
    } catch (...) {
        // Without memory for the indexes the lookups fall back to scanning the entries.
        impl.ClearIndex();
        impl.indexWanted = false;
    }
    impl.indexBuild.settled.store(true, std::memory_order_release);
}

} // namespace

int ZELINSToc::GetIndex(const char* name, ZELINSType type) const {
    if (!name || nbToc < 1 || strnlen(name, zel::kNameField) >= zel::kNameField) {
        return -1;
    }
    EnsureIndex(*impl_, entries, nbToc);
    const Impl& impl = *impl_;
    if (impl.indexValid) {
        const std::string_view sought(name);
        const std::uint64_t hash = zel::NameHash(sought);
        const auto compare = [&](std::size_t at) {
            const ZELINSUnitToc& e = entries[static_cast<std::size_t>(impl.byName[at])];
            return CompareIndexed(e.GetType(), impl.byNameHash[at], e.GetName(), type, hash,
                                  sought);
        };
        std::size_t lo = 0;
        std::size_t hi = impl.byName.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (compare(mid) < 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return lo < impl.byName.size() && compare(lo) == 0 ? impl.byName[lo] : -1;
    }
    const std::size_t count = std::min(entries.size(), static_cast<std::size_t>(nbToc));
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].GetType() == type &&
            std::strncmp(entries[i].GetName(), name, zel::kNameField) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

ZELINSToc::Positions ZELINSToc::Related(Relation relation, const char* name, ZELINSType type,
                                        std::vector<int>& scratch) const {
    scratch.clear();
    if (!name || nbToc < 1 || strnlen(name, zel::kNameField) >= zel::kNameField) {
        return scratch;
    }
    const int kind = relation == Relation::Extra ? 0 : relation == Relation::Prereq ? 1 : 2;
    EnsureIndex(*impl_, entries, nbToc);
    const Impl& impl = *impl_;
    if (impl.indexValid) {
        const Impl::Postings& list = kind == 0   ? impl.superseding
                                     : kind == 1 ? impl.prerequing
                                                 : impl.ifrequing;
        const std::string_view sought(name);
        const std::uint64_t hash = zel::NameHash(sought);
        const auto compare = [&](const Impl::Posting& posting) {
            const ZELINSUnitToc& e = entries[static_cast<std::size_t>(posting.entry)];
            return CompareIndexed(e.GetType(), posting.hash, ListedName(e, kind, posting.item),
                                  type, hash, sought);
        };
        const auto lo =
            std::partition_point(list.postings.begin(), list.postings.end(),
                                 [&](const Impl::Posting& p) { return compare(p) < 0; });
        const auto hi = std::partition_point(
            lo, list.postings.end(), [&](const Impl::Posting& p) { return compare(p) == 0; });
        const auto first = static_cast<std::size_t>(lo - list.postings.begin());
        return Positions(list.ids.data() + first, static_cast<std::size_t>(hi - lo));
    }
    const std::size_t count = std::min(entries.size(), static_cast<std::size_t>(nbToc));
    for (std::size_t i = 0; i < count; ++i) {
        const ZELINSUnitToc& entry = entries[i];
        if (entry.GetType() != type) {
            continue;
        }
        const int items = ItemCount(entry, kind);
        for (int k = 0; k < items; ++k) {
            if (std::strncmp(ListedName(entry, kind, k), name, zel::kNameField) == 0) {
                scratch.push_back(static_cast<int>(i));
                break;
            }
        }
    }
    return scratch;
}

ZELINSLoadError ZELINSToc::GetLoadError() const {
    return impl_->loadError;
}

int ZELINSToc::GetLoadErrorLine() const {
    return impl_->loadErrorLine;
}

int ZELINSToc::GetLoadErrorSystem() const {
    return impl_->loadErrorSystem;
}

int ZELINSToc::GetNbLoadWarnings() const {
    return static_cast<int>(impl_->warnings.size()) + (impl_->unterminated ? 1 : 0);
}

const ZELINSLoadWarning* ZELINSToc::GetLoadWarning(int i) const {
    const std::vector<ZELINSLoadWarning>& warnings = impl_->warnings;
    if (i < 0) {
        return nullptr;
    }
    if (static_cast<std::size_t>(i) < warnings.size()) {
        return &warnings[static_cast<std::size_t>(i)];
    }
    return impl_->unterminated && static_cast<std::size_t>(i) == warnings.size()
               ? &impl_->unterminatedWarning
               : nullptr;
}

void ZELINSToc::SetLoadError(ZELINSLoadError error, int line) {
    impl_->loadError = error;
    impl_->loadErrorLine = line;
}

void ZELINSToc::AddLoadWarning(ZELINSLoadWarning warning) {
    impl_->warnings.push_back(std::move(warning));
}

int ZELINSToc::GetMismatchLine() const {
    return impl_->mismatchLine;
}

int ZELINSToc::ParseEntry(int i, std::string_view line, ZELUnicodeString& error) {
    std::vector<ZELINSLoadWarning>& warnings = impl_->warnings;
    const std::size_t before = warnings.size();
    if (entries[static_cast<std::size_t>(i)].ParseLine(line, error, &warnings) != 1) {
        warnings.resize(before);
        SetLoadError(ZELINS_LoadBadLine, i + 1);
        return -1;
    }
    for (std::size_t w = before; w < warnings.size(); ++w) {
        warnings[w].line = i + 1;
    }
    return 1;
}

bool ZELINSToc::LoadedFileChanged(const char* path) const {
    const Impl& impl = *impl_;
    if (!path || !impl.loaded) {
        return false;
    }
    zel::FileIdentity now;
    const bool exists = zel::IdentityOfPath(path, now);
    const bool samePath =
        !impl.resolvedPath.empty() && zel::ResolvedPath(path) == impl.resolvedPath;
    const bool sameFile =
        exists && now.device == impl.identity.device && now.inode == impl.identity.inode;
    if (!samePath && !sameFile) {
        return false;
    }
    return !exists || !(now == impl.identity);
}

void ZELINSToc::LoadedFileWritten(const char* path) {
    Impl& impl = *impl_;
    // A copy written elsewhere leaves the loaded file what it was.
    if (!path || !impl.loaded || zel::ResolvedPath(path) != impl.resolvedPath) {
        return;
    }
    zel::UniqueFd fd;
    zel::FileIdentity identity;
    if (zel::OpenRegularFile(path, fd, &identity) == zel::ReadStatus::Ok) {
        impl.identity = identity;
        impl.resolvedPath = zel::ResolvedPathOf(fd.get());
        impl.loaded = true;
    }
}

void ZELINSToc::sResetInfoMsg() {
    const std::lock_guard lock(InfoMutex());
    StrMsg().reset();
    InfoMsg().reset();
    try {
        InfoMsg() = std::make_unique<ZELUnicodeString>();
    } catch (...) {
        // Left without an information message: appends are dropped.
    }
}

void ZELINSToc::sClearInfoMsg() {
    const std::lock_guard lock(InfoMutex());
    StrMsg().reset();
    InfoMsg().reset();
}

ZELUnicodeString& ZELINSToc::sGetInfoMsg() {
    {
        const std::lock_guard lock(InfoMutex());
        if (InfoMsg()) {
            return *InfoMsg();
        }
    }
    // Callers create the message first; without one they read an empty text, each thread
    // its own.
    thread_local ZELUnicodeString scratch;
    scratch = ZELUnicodeString();
    return scratch;
}

void ZELINSToc::sGetInfoMsg(char** out) {
    if (!out) {
        return;
    }
    const std::lock_guard lock(InfoMutex());
    const std::unique_ptr<ZELUnicodeString>& info = InfoMsg();
    if (info && info->GetLengthInChar() > 0) {
        try {
            const std::string& text = info->str();
            auto copy = std::make_unique<char[]>(text.size() + 1);
            std::memcpy(copy.get(), text.c_str(), text.size() + 1);
            // The copy handed out before is released here, not leaked.
            StrMsg() = std::move(copy);
        } catch (...) {
            // Out of memory: no copy, rather than the previous one, which would pass for
            // the message as it stands.
            StrMsg().reset();
        }
    }
    *out = StrMsg().get();
}

void ZELINSToc::sAppendInfoMsg(const ZELUnicodeString& text) {
    const std::lock_guard lock(InfoMutex());
    if (InfoMsg()) {
        try {
            InfoMsg()->Append(text);
        } catch (...) {
            // A message that does not fit in memory is dropped.
        }
    }
}
