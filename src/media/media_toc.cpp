#include "zeltoc/media_toc.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "media/media_toc_impl.h"
#include "platform/message.h"
#include "toc/fields.h"

namespace {

ZELUnicodeString NextField(ZELToken& token) {
    return token.GetNextToken(":").Strip(3, ZELUnicodeChar(' '));
}

// Mark, sequence number and media size; a field that does not convert reads as 0.
ZELINSMediaPrefix ReadPrefix(ZELToken& token) {
    ZELINSMediaPrefix prefix{'\0', 0, 0};
    const ZELUnicodeString mark = NextField(token);
    if (mark.GetLengthInChar() > 0) {
        prefix.mark = mark.ConvertToChar()[0];
    }
    NextField(token).ConvertToNum(prefix.seq, "%u");
    NextField(token).ConvertToNum(prefix.mediaSize, "%u");
    return prefix;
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
    try {
        impl_->prefixes.clear();
        impl_->bySeq.clear();
        impl_->byName.clear();
        if (Init(path, message) != 1) {
            return fail();
        }
        try {
            impl_->prefixes.assign(static_cast<std::size_t>(nbToc), ZELINSMediaPrefix{'\0', 0, 0});
        } catch (const std::bad_alloc&) {
            message = zel::Message(
                "ZELINSMediaToc.Error_Alloc", {std::to_string(nbToc), tocFileName},
                zel::Format(
                    "Internal error in ZELINSMediaToc: unable to allocate %d prefix entries "
                    "from %s\n",
                    nbToc, tocFileName.c_str()));
            return fail();
        }

        for (int i = 0; i < nbToc; ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            ZELToken token(zel::FillEmptyFields(lines[at]));
            impl_->prefixes[at] = ReadPrefix(token);
            ZELUnicodeString error;
            if (entries[at].ParseLine(token, error) != 1) {
                message = zel::Message(
                    "ZELINSMediaToc.Error_Init", {std::to_string(i + 1), path},
                    zel::Format("ZELINSMediaToc: Init of line number %d from %s failed\n", i + 1,
                                tocFileName.c_str()));
                message.Append(error);
                return fail();
            }
        }
        RebuildIndex();
        RebuildMediaIndexes();

        if (SetOS(message) != 1 || SetGALevel(message) != 1) {
            return fail();
        }
        SetSPKLevel();
        SetHFXLevel();
        SetHFXName();
        return 1;
    } catch (const std::bad_alloc&) {
        message = zel::Message(
            "ZELINSToc.Error_Allocate", {std::to_string(nbToc), path},
            zel::Format("ZELINSToc::Init unable to allocate %d entries from %s\n", nbToc, path));
        return fail();
    } catch (...) {
        return fail();
    }
}

void ZELINSMediaToc::RebuildMediaIndexes() {
    impl_->bySeq.clear();
    impl_->byName.clear();
    const int count = std::min(nbToc, static_cast<int>(impl_->prefixes.size()));
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        // emplace keeps the first index in file order for a repeated key.
        impl_->bySeq.emplace(impl_->prefixes[at].seq, i);
        impl_->byName.emplace(zel::NameOf(entries[at].GetName()), i);
    }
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
    const auto found = impl_->bySeq.find(seq);
    if (found == impl_->bySeq.end() || !GetPrefix(found->second)) {
        return -1;
    }
    return found->second;
}

int ZELINSMediaToc::GetIndexAnyType(const char* name) const {
    if (!name) {
        return -1;
    }
    const auto found = impl_->byName.find(name);
    if (found == impl_->byName.end() || found->second >= nbToc) {
        return -1;
    }
    return found->second;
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
    const char* prereq = unit.GetPrereq(i);
    const std::size_t length = strnlen(prereq, zel::kNameMax);
    std::memcpy(out, prereq, length);
    out[length] = '\0';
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
