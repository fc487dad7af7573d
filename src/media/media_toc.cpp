#include "zeltoc/media_toc.h"

#include <algorithm>
#include <climits>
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

// The first line that carried each sequence number met so far: open addressing over the
// numbers, sized once for the lines of the file.
class FirstLines {
  public:
    explicit FirstLines(std::size_t count) {
        std::size_t size = 16;
        while (size < 2 * count) {
            size *= 2;
        }
        slots_.assign(size, Slot{0, 0});
    }
    // The first line that carried seq; line itself when seq is new, kept from then on.
    int FirstLine(int seq, int line) {
        const std::size_t mask = slots_.size() - 1;
        // A multiplicative hash: consecutive numbers spread over the table.
        const std::uint32_t hash = static_cast<std::uint32_t>(seq) * 0x9E3779B9U;
        std::size_t at = hash & mask;
        while (slots_[at].line != 0 && slots_[at].seq != seq) {
            at = (at + 1) & mask;
        }
        if (slots_[at].line == 0) {
            slots_[at] = Slot{seq, line};
        }
        return slots_[at].line;
    }

  private:
    struct Slot {
        int seq;
        int line; // 0: free
    };
    std::vector<Slot> slots_;
};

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
        FirstLines firstLineOfSeq(static_cast<std::size_t>(nbToc));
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
            const int first = firstLineOfSeq.FirstLine(impl_->prefixes[at].seq, i + 1);
            if (first != i + 1) {
                ZELINSLoadWarning warning;
                warning.kind = ZELINS_DuplicateSeq;
                warning.line = i + 1;
                warning.field = "seq";
                warning.text = std::to_string(impl_->prefixes[at].seq);
                warning.firstLine = first;
                AddLoadWarning(std::move(warning));
            }
        }
        RebuildIndex();
        RebuildMediaIndexes();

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
    std::vector<std::pair<int, int>>& bySeq = impl_->bySeq;
    std::vector<std::pair<std::uint64_t, int>>& byName = impl_->byName;
    bySeq.clear();
    byName.clear();
    const int count = std::min(nbToc, static_cast<int>(impl_->prefixes.size()));
    bySeq.reserve(static_cast<std::size_t>(std::max(count, 0)));
    byName.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        bySeq.emplace_back(impl_->prefixes[at].seq, i);
        const char* const name = entries[at].GetName();
        byName.emplace_back(zel::NameHash(std::string_view(name, strnlen(name, zel::kNameField))),
                            i);
    }
    // By key, then file order: the first of a run of equal numbers is the one kept.
    std::sort(bySeq.begin(), bySeq.end());
    bySeq.erase(std::unique(bySeq.begin(), bySeq.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                bySeq.end());
    std::sort(byName.begin(), byName.end());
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
    const std::vector<std::pair<int, int>>& bySeq = impl_->bySeq;
    const auto found =
        std::lower_bound(bySeq.begin(), bySeq.end(), std::pair<int, int>(seq, INT_MIN));
    if (found == bySeq.end() || found->first != seq || !GetPrefix(found->second)) {
        return -1;
    }
    return found->second;
}

int ZELINSMediaToc::GetIndexAnyType(const char* name) const {
    if (!name) {
        return -1;
    }
    // The caller's name whole: a longer one than an entry holds matches nothing.
    const std::string_view sought(name);
    const std::uint64_t hash = zel::NameHash(sought);
    const std::vector<std::pair<std::uint64_t, int>>& byName = impl_->byName;
    for (auto at = std::lower_bound(byName.begin(), byName.end(),
                                    std::pair<std::uint64_t, int>(hash, INT_MIN));
         at != byName.end() && at->first == hash; ++at) {
        if (at->second < nbToc &&
            sought == entries[static_cast<std::size_t>(at->second)].GetName()) {
            return at->second;
        }
    }
    return -1;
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
