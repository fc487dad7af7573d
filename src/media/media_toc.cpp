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

// A multiplication by an odd number maps consecutive numbers to consecutive slots apart.
std::uint64_t SeqHash(int seq) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(seq)) * 0x9E3779B97F4A7C15ULL;
}

std::string_view NameView(const ZELINSUnitToc& entry) {
    const char* const name = entry.GetName();
    return {name, strnlen(name, zel::kNameField)};
}

// Files position i of a medium under its sequence number and its name, each kept by the first
// position that has it; answers the first position with i's number.
int FileEntry(zel::PositionTable& bySeq, zel::PositionTable& byName,
              const std::vector<ZELINSMediaPrefix>& prefixes,
              const std::vector<ZELINSUnitToc>& entries, int i) {
    const std::size_t at = static_cast<std::size_t>(i);
    const std::string_view name = NameView(entries[at]);
    byName.Insert(
        zel::NameHash(name), [&](std::size_t held) { return NameView(entries[held]) == name; }, at);
    const int seq = prefixes[at].seq;
    return static_cast<int>(bySeq.Insert(
        SeqHash(seq), [&](std::size_t held) { return prefixes[held].seq == seq; }, at));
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
        impl_->bySeq.Clear();
        impl_->byName.Clear();
        return -1;
    };
    const auto load = [&]() {
        impl_->prefixes.clear();
        impl_->bySeq.Clear();
        impl_->byName.Clear();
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
        zel::PositionTable bySeq;
        zel::PositionTable byName;
        bySeq.Reset(static_cast<std::size_t>(nbToc));
        byName.Reset(static_cast<std::size_t>(nbToc));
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
        impl_->bySeq = std::move(bySeq);
        impl_->byName = std::move(byName);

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
    zel::PositionTable bySeq;
    zel::PositionTable byName;
    bySeq.Reset(static_cast<std::size_t>(count));
    byName.Reset(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        FileEntry(bySeq, byName, prefixes, entries, i);
    }
    impl_->bySeq = std::move(bySeq);
    impl_->byName = std::move(byName);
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
    const std::vector<ZELINSMediaPrefix>& prefixes = impl_->prefixes;
    // Positions past the tables (entries changed by hand since) match nothing.
    const std::size_t held = impl_->bySeq.Find(SeqHash(seq), [&](std::size_t at) {
        return at < prefixes.size() && prefixes[at].seq == seq;
    });
    if (held == zel::PositionTable::kAbsent || !GetPrefix(static_cast<int>(held))) {
        return -1;
    }
    return static_cast<int>(held);
}

int ZELINSMediaToc::GetIndexAnyType(const char* name) const {
    if (!name) {
        return -1;
    }
    // The caller's name whole: a longer one than an entry holds matches nothing.
    const std::string_view sought(name);
    const std::size_t held = impl_->byName.Find(zel::NameHash(sought), [&](std::size_t at) {
        return at < entries.size() && NameView(entries[at]) == sought;
    });
    if (held == zel::PositionTable::kAbsent || held >= static_cast<std::size_t>(nbToc)) {
        return -1;
    }
    return static_cast<int>(held);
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
