#include "zeltoc/media_toc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "media/media_toc_impl.h"
#include "platform/message.h"
#include "platform/number_text.h"
#include "toc/fields.h"
#include "toc/toc_load.h"

namespace {

// Mark, sequence number and media size from the first three fields of line; a field that
// does not convert reads as 0 and is told to warnings. rest receives the line after them.
ZELINSMediaPrefix ReadPrefix(std::string_view line, std::string_view& rest,
                             std::vector<ZELINSLoadWarning>& warnings) {
    ZELINSMediaPrefix prefix{'\0', 0, 0};
    zel::LineFields fields(line);
    const std::string_view mark = fields.Next();
    if (!mark.empty()) {
        prefix.mark = mark.front();
    }
    const auto number = [&](auto& value, const char* field) {
        const std::string_view text = fields.Next();
        if (zel::ConvertTextToNum(text, value, "%u") != 0 && !text.empty()) {
            ZELINSLoadWarning warning;
            warning.field = field;
            warning.text = zel::FieldForMessage(text);
            warnings.push_back(std::move(warning));
        }
    };
    number(prefix.seq, "seq");
    number(prefix.mediaSize, "mediaSize");
    rest = fields.Rest();
    return prefix;
}

// The slots of count positions: a power of two, at least twice count.
std::vector<int> EmptySlots(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) {
        size *= 2;
    }
    return std::vector<int>(size, 0);
}

// The slot of slots that holds the first position at which same answers true, or the free
// slot where one would go; slots is never full, so a free slot ends every probe.
template <class Same>
std::size_t Probe(const std::vector<int>& slots, std::uint64_t hash, Same same) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
        const int held = slots[at];
        if (held == 0 || same(held - 1)) {
            return at;
        }
    }
}

// A multiplication by an odd number maps consecutive numbers to consecutive slots apart.
std::uint64_t SeqHash(int seq) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(seq)) * 0x9E3779B97F4A7C15ULL;
}

// Gives position the slot of its key unless an earlier position holds it; answers the first
// position that holds the key, either way.
template <class Same>
int FirstHolder(std::vector<int>& slots, std::uint64_t hash, Same same, int position) {
    const std::size_t slot = Probe(slots, hash, same);
    if (slots[slot] == 0) {
        slots[slot] = position + 1;
    }
    return slots[slot] - 1;
}

std::string_view NameView(const ZELINSUnitToc& entry) {
    const char* const name = entry.GetName();
    return {name, strnlen(name, zel::kNameField)};
}

// Files position i of a medium under its sequence number and its name, each kept by the first
// position that has it; answers the first position with i's number.
int FileEntry(std::vector<int>& bySeq, std::vector<int>& byName,
              const std::vector<ZELINSMediaPrefix>& prefixes,
              const std::vector<ZELINSUnitToc>& entries, int i) {
    const std::size_t at = static_cast<std::size_t>(i);
    const std::string_view name = NameView(entries[at]);
    FirstHolder(
        byName, zel::NameHash(name),
        [&](int held) { return NameView(entries[static_cast<std::size_t>(held)]) == name; }, i);
    const int seq = prefixes[at].seq;
    return FirstHolder(
        bySeq, SeqHash(seq),
        [&](int held) { return prefixes[static_cast<std::size_t>(held)].seq == seq; }, i);
}

} // namespace

ZELINSMediaToc::ZELINSMediaToc() : impl_(std::make_unique<Impl>()) {}

ZELINSMediaToc::ZELINSMediaToc(const ZELINSMediaToc& other)
    : ZELINSToc(other), impl_(std::make_unique<Impl>(*other.impl_)) {}

ZELINSMediaToc& ZELINSMediaToc::operator=(const ZELINSMediaToc& other) {
    if (this != &other) {
        // The copy first: a failure leaves this object as it was.
        auto copy = std::make_unique<Impl>(*other.impl_);
        ZELINSToc::operator=(other);
        impl_ = std::move(copy);
    }
    return *this;
}

ZELINSMediaToc::~ZELINSMediaToc() = default;

int ZELINSMediaToc::InitMedia(const char* path, ZELUnicodeString& message) {
    const auto fail = [this]() {
        nbToc = -1;
        impl_->bySeq.clear();
        impl_->byName.clear();
        return -1;
    };
    const auto load = [&]() {
        impl_->prefixes.clear();
        impl_->bySeq.clear();
        impl_->byName.clear();
        if (Init(path, message) != 1) {
            return fail();
        }
        try {
            impl_->prefixes.assign(static_cast<std::size_t>(nbToc), ZELINSMediaPrefix{'\0', 0, 0});
        } catch (const std::bad_alloc&) {
            SetLoadError(ZELINS_LoadNoMemory);
            message = zel::Message(
                "ZELINSMediaToc.Error_Alloc", {std::to_string(nbToc), tocFileName},
                zel::Format(
                    "Internal error in ZELINSMediaToc: unable to allocate %d prefix entries "
                    "from %s\n",
                    nbToc, tocFileName.c_str()));
            return fail();
        }

        ZELUnicodeString error;
        std::vector<ZELINSLoadWarning> prefixWarnings;
        // The lookups by number and by name, filled in file order as the lines are read.
        std::vector<int> bySeq = EmptySlots(static_cast<std::size_t>(nbToc));
        std::vector<int> byName = EmptySlots(static_cast<std::size_t>(nbToc));
        for (int i = 0; i < nbToc; ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            const std::string_view line = lines[at].str();
            std::string_view rest;
            prefixWarnings.clear();
            impl_->prefixes[at] = ReadPrefix(line, rest, prefixWarnings);
            for (ZELINSLoadWarning& warning : prefixWarnings) {
                warning.line = i + 1;
                AddLoadWarning(std::move(warning));
            }
            if (ParseEntry(i, rest, error) != 1) {
                message =
                    zel::LineInitFailedMessage("ZELINSMediaToc", i + 1, path, tocFileName, error);
                if (zel::ReadsAsEntry(line)) {
                    SetLoadError(ZELINS_LoadInventoryLine, i + 1);
                }
                return fail();
            }
            // Planned units are found again by their sequence numbers: a number carried twice
            // is worth telling, though the medium loads.
            const int first = FileEntry(bySeq, byName, impl_->prefixes, entries, i);
            if (first != i) {
                ZELINSLoadWarning warning;
                warning.kind = ZELINS_DuplicateSeq;
                warning.line = i + 1;
                warning.field = "seq";
                warning.text = std::to_string(impl_->prefixes[at].seq);
                warning.firstLine = first + 1;
                AddLoadWarning(std::move(warning));
            }
        }
        RebuildIndex();
        impl_->bySeq.swap(bySeq);
        impl_->byName.swap(byName);

        if (SetOS(message) != 1 || SetGALevel(message) != 1) {
            SetLoadError(ZELINS_LoadHeader, GetMismatchLine());
            return fail();
        }
        SetSPKLevel();
        SetHFXLevel();
        SetHFXName();
        return 1;
    };
    return zel::GuardedLoad(
        path, nbToc, message, load, [this]() { SetLoadError(ZELINS_LoadNoMemory); }, fail);
}

void ZELINSMediaToc::RebuildMediaIndexes() {
    const std::vector<ZELINSMediaPrefix>& prefixes = impl_->prefixes;
    const int count = std::max(std::min(nbToc, static_cast<int>(prefixes.size())), 0);
    std::vector<int> bySeq = EmptySlots(static_cast<std::size_t>(count));
    std::vector<int> byName = EmptySlots(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        FileEntry(bySeq, byName, prefixes, entries, i);
    }
    impl_->bySeq.swap(bySeq);
    impl_->byName.swap(byName);
}

void ZELINSMediaToc::EntryRemoved(int index) {
    // The prefix of an entry stands at the entry's own index: it moves with the entries.
    std::vector<ZELINSMediaPrefix>& prefixes = impl_->prefixes;
    if (index >= 0 && static_cast<std::size_t>(index) < prefixes.size()) {
        prefixes.erase(prefixes.begin() + index);
    }
    RebuildMediaIndexes();
}

const ZELINSMediaPrefix* ZELINSMediaToc::GetPrefix(int i) const {
    if (i < 0 || i >= nbToc || static_cast<std::size_t>(i) >= impl_->prefixes.size()) {
        return nullptr;
    }
    return &impl_->prefixes[static_cast<std::size_t>(i)];
}

int ZELINSMediaToc::GetIndexI(int seq) const {
    // A medium numbered from 3 by one a line keeps every number at seq - 3.
    if (seq >= 3) {
        const ZELINSMediaPrefix* direct = GetPrefix(seq - 3);
        if (direct && direct->seq == seq) {
            return seq - 3;
        }
    }
    const std::vector<int>& bySeq = impl_->bySeq;
    if (bySeq.empty()) {
        return -1;
    }
    const std::vector<ZELINSMediaPrefix>& prefixes = impl_->prefixes;
    // Positions past the tables (entries changed by hand since) match nothing.
    const int held = bySeq[Probe(bySeq, SeqHash(seq), [&](int at) {
        return static_cast<std::size_t>(at) < prefixes.size() &&
               prefixes[static_cast<std::size_t>(at)].seq == seq;
    })];
    if (held == 0 || !GetPrefix(held - 1)) {
        return -1;
    }
    return held - 1;
}

int ZELINSMediaToc::GetIndexAnyType(const char* name) const {
    const std::vector<int>& byName = impl_->byName;
    if (!name || byName.empty()) {
        return -1;
    }
    // The caller's name whole: a longer one than an entry holds matches nothing.
    const std::string_view sought(name);
    const int held = byName[Probe(byName, zel::NameHash(sought), [&](int at) {
        return static_cast<std::size_t>(at) < entries.size() &&
               NameView(entries[static_cast<std::size_t>(at)]) == sought;
    })];
    if (held == 0 || held - 1 >= nbToc) {
        return -1;
    }
    return held - 1;
}

int ZELINSMediaToc::GetNbPrereqOf(const char* name) {
    if (!name) {
        return -1;
    }
    const int index = GetIndex(name, ZELINS_documentation);
    return index < 0 ? -1 : entries[static_cast<std::size_t>(index)].GetNbPrereq();
}

int ZELINSMediaToc::GetIiemePrereqOf(const char* name, int i, char* out) {
    if (!name || !out) {
        return -1;
    }
    const int index = GetIndex(name, ZELINS_documentation);
    if (index < 0) {
        return -1;
    }
    const ZELINSUnitToc& unit = entries[static_cast<std::size_t>(index)];
    if (i < 0 || i >= unit.GetNbPrereq()) {
        return -1;
    }
    zel::CopyName(out, unit.GetPrereq(i));
    return 0;
}

int ZELINSMediaToc::GetUnitToc(ZELUnicodeString& line, const char* name) {
    const int index = GetIndexAnyType(name);
    if (index < 0) {
        return -1;
    }
    try {
        ZELUnicodeString text;
        if (entries[static_cast<std::size_t>(index)].FormatLine(text) != 1) {
            return -1;
        }
        line = std::move(text);
        return 0;
    } catch (...) {
        return -1;
    }
}

void ZELINSMediaToc::GetTabCFGPRDToInstall(const _TabcharNameLength* names, int count,
                                           _TabcharNameLength* out, int* outCount) {
    if (!out || !outCount) {
        return;
    }
    int kept = 0;
    for (int n = 0; names && n < count; ++n) {
        const int index = GetIndex(zel::NameOf(names[n]).c_str(), ZELINS_code);
        if (index < 0) {
            continue;
        }
        const ZELINSPkg pkg = entries[static_cast<std::size_t>(index)].GetPkg();
        if (pkg == ZELINS_PRD || pkg == ZELINS_SLT) {
            std::memcpy(out[kept], names[n], zel::kNameField);
            ++kept;
        }
    }
    *outCount = kept;
}
