#include "zeltoc/unit_toc.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>

#include "platform/message.h"

extern "C" {
const char* const ZELINSTypeName[6] = {"code",     "kex2",     "documentation",
                                       "unknownM", "unknownQ", "samples"};
const char* const ZELINSPkgName[10] = {"FWK", "GRP", "PRD", "PDO", "SLT",
                                       "FIX", "FSP", "SPK", "HFX", "SMP"};
}

namespace {

// The next ':' field of the line, without the blanks around it.
ZELUnicodeString NextField(ZELToken& token) {
    return token.GetNextToken(ZELUnicodeString(":")).Strip(3, ZELUnicodeChar(' '));
}

ZELUnicodeString WidthError(const char* field, const std::string& text) {
    return zel::Message("ZELINSUnitToc.error_width", {field, text},
                        zel::Format("ZELINSUnitToc: field %s too long: %s\n", field, text.c_str()));
}

// Copies text with its NUL into a field of width bytes (the rest zeroed); a text that
// would fill the whole width has no room for its NUL and is refused.
bool CopyField(const std::string& text, char* dest, std::size_t width, const char* field,
               ZELUnicodeString& message) {
    if (text.size() >= width) {
        message = WidthError(field, text);
        return false;
    }
    // The field is zeroed first, so the copy ends with its NUL.
    std::memset(dest, 0, width);
    std::memcpy(dest, text.data(), text.size()); // NOLINT(bugprone-not-null-terminated-result)
    return true;
}

// The blank-separated items of a trimmed list field, each trimmed, in line order.
bool ReadItems(const ZELUnicodeString& field, const char* fieldName, bool bounded,
               std::vector<std::string>& items, ZELUnicodeString& message) {
    ZELToken words(field);
    for (ZELUnicodeString word = words.GetNextToken(); word.GetLengthInChar() != 0;
         word = words.GetNextToken()) {
        if (bounded && items.size() >= static_cast<std::size_t>(zel::kMaxNames)) {
            const std::string limit = std::to_string(zel::kMaxNames);
            message = zel::Message("ZELINSUnitToc.error_count", {fieldName, limit},
                                   zel::Format("ZELINSUnitToc: field %s has more than %s items\n",
                                               fieldName, limit.c_str()));
            return false;
        }
        items.push_back(word.Strip(3, ZELUnicodeChar(' ')).str());
    }
    return true;
}

template <typename NameList>
bool ReadNameList(const ZELUnicodeString& field, const char* fieldName, NameList& names,
                  ZELUnicodeString& message) {
    std::vector<std::string> items;
    if (!ReadItems(field, fieldName, true, items, message)) {
        return false;
    }
    NameList read(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!CopyField(items[i], read[i].data(), zel::kNameField, fieldName, message)) {
            return false;
        }
    }
    names.swap(read);
    return true;
}

bool ReadPairList(const ZELUnicodeString& field, std::vector<ZELINSIfreq>& pairs,
                  ZELUnicodeString& message) {
    std::vector<std::string> items;
    if (!ReadItems(field, "ifreqs", true, items, message)) {
        return false;
    }
    std::vector<ZELINSIfreq> read(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        ZELToken halves{ZELUnicodeString(items[i])};
        const ZELUnicodeString slash("/");
        const std::string condition = halves.GetNextToken(slash).str();
        const std::string required = halves.GetNextToken(slash).str();
        if (!CopyField(condition, read[i].condition, zel::kNameField, "ifreqs", message) ||
            !CopyField(required, read[i].required, zel::kNameField, "ifreqs", message)) {
            return false;
        }
    }
    pairs.swap(read);
    return true;
}

void ReadNumberList(const ZELUnicodeString& field, std::vector<uint64_t>& numbers,
                    ZELUnicodeString& message) {
    std::vector<std::string> items;
    ReadItems(field, "sizeSlots", false, items, message);
    // An item that does not convert keeps the slot's initial 0.
    std::vector<uint64_t> read(items.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        ZELUnicodeString(items[i]).ConvertToNum(read[i], "%I64u");
    }
    numbers.swap(read);
}

// The leading decimal digits after the last '.' of name; 0 without a '.'. Held at
// INT_MAX rather than overflowing.
int HotFixLevel(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot) {
        return 0;
    }
    long long level = 0;
    for (const char* p = dot + 1; *p >= '0' && *p <= '9'; ++p) {
        level = level * 10 + (*p - '0');
        if (level > INT_MAX) {
            return INT_MAX;
        }
    }
    return static_cast<int>(level);
}

void AppendNames(std::string& line, const std::vector<std::array<char, zel::kNameField>>& names) {
    for (const auto& name : names) {
        line.append(name.data());
        line.push_back(' ');
    }
    line.push_back(':');
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

ZELINSUnitToc::ZELINSUnitToc() = default;

ZELINSUnitToc::~ZELINSUnitToc() = default;

int ZELINSUnitToc::ParseLine(ZELToken& token, ZELUnicodeString& message) {
    try {
        const std::string typeText = NextField(token).str();
        if (typeText == "code") {
            type_ = ZELINS_code;
        } else if (typeText == "kex2") {
            type_ = ZELINS_kex2;
        } else if (typeText == "documentation") {
            type_ = ZELINS_documentation;
        } else if (typeText == "samples") {
            type_ = ZELINS_samples;
        } else {
            message =
                zel::Message("ZELINSUnitToc.error_type", {typeText},
                             zel::Format("ZELINSUnitToc: unknown type: %s\n", typeText.c_str()));
            return -1;
        }

        // FIX is left out on purpose: a line may not carry it.
        static constexpr ZELINSPkg kReadable[] = {ZELINS_FWK, ZELINS_GRP, ZELINS_PRD,
                                                  ZELINS_PDO, ZELINS_SLT, ZELINS_FSP,
                                                  ZELINS_SPK, ZELINS_HFX, ZELINS_SMP};
        const std::string pkgText = NextField(token).str();
        bool known = false;
        for (ZELINSPkg pkg : kReadable) {
            if (pkgText == ZELINSPkgName[pkg]) {
                pkg_ = pkg;
                known = true;
                break;
            }
        }
        if (!known) {
            message =
                zel::Message("ZELINSUnitToc.error_package", {pkgText},
                             zel::Format("ZELINSUnitToc: unknown package: %s\n", pkgText.c_str()));
            return -1;
        }

        if (!CopyField(NextField(token).str(), name_, sizeof name_, "name", message)) {
            return -1;
        }
        if (pkg_ == ZELINS_HFX) {
            hfxLevel_ = HotFixLevel(name_);
        }

        if (!ReadNameList(NextField(token), "extras", extras_, message) ||
            !ReadNameList(NextField(token), "prereqs", prereqs_, message)) {
            return -1;
        }
        if (prereqs_.empty() && pkg_ == ZELINS_FSP) {
            message = zel::Message("ZELINSUnitToc.error_prereq", {name_},
                                   zel::Format("ZELINSUnitToc: missing prereq for %s\n", name_));
            return -1;
        }
        if (!ReadPairList(NextField(token), ifreqs_, message)) {
            return -1;
        }

        NextField(token).ConvertToNum(size_, "%I64u");
        if (!CopyField(NextField(token).str(), timestamp_, sizeof timestamp_, "timestamp",
                       message) ||
            !CopyField(NextField(token).str(), os_, sizeof os_, "os", message) ||
            !CopyField(NextField(token).str(), gaLevel_, sizeof gaLevel_, "gaLevel", message)) {
            return -1;
        }
        NextField(token).ConvertToNum(spkLevel_, "%d");
        label_.Set(NextField(token).ConvertToChar());
        ReadNumberList(NextField(token), sizeSlots_, message);
        return 1;
    } catch (...) {
        try {
            message = zel::Message("ZELINSUnitToc.error_memory", {},
                                   "ZELINSUnitToc: not enough memory\n");
        } catch (...) {
        }
        return -1;
    }
}

int ZELINSUnitToc::FormatLine(ZELUnicodeString& out) const {
    try {
        std::string line;
        line.append(ZELINSTypeName[type_]).push_back(':');
        line.append(ZELINSPkgName[pkg_]).push_back(':');
        line.append(name_).push_back(':');
        AppendNames(line, extras_);
        AppendNames(line, prereqs_);
        for (const ZELINSIfreq& pair : ifreqs_) {
            line.append(pair.condition).append("/").append(pair.required).push_back(' ');
        }
        line.push_back(':');
        line.append(std::to_string(size_)).push_back(':');
        line.append(timestamp_).push_back(':');
        line.append(os_).push_back(':');
        line.append(gaLevel_).push_back(':');
        line.append(std::to_string(spkLevel_)).push_back(':');
        line.append(label_.Get() ? label_.Get() : "").push_back(':');
        if (!sizeSlots_.empty()) {
            for (uint64_t slot : sizeSlots_) {
                line.append(std::to_string(slot)).push_back(' ');
            }
            line.push_back(':');
        }
        out = ZELUnicodeString(std::move(line));
    } catch (...) {
        // No line could be made (no memory): an empty one written back would lose the entry.
        out.Resize(0, ZELUnicodeChar(' '));
        return 0;
    }
    return 1;
}

void ZELINSUnitToc::Stamp() {
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) {
        return;
    }
    std::tm local{};
    if (!localtime_r(&now, &local)) {
        return;
    }
    char text[zel::kTimestampField] = {};
    if (std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local) == 0) {
        return;
    }
    std::memcpy(timestamp_, text, sizeof timestamp_);
}

void ZELINSUnitToc::ReleaseLists() {
    std::vector<Name>().swap(extras_);
    std::vector<Name>().swap(prereqs_);
    std::vector<ZELINSIfreq>().swap(ifreqs_);
    std::vector<uint64_t>().swap(sizeSlots_);
    label_.Reset();
}

void ZELINSUnitToc::ForgetLists() {
    // The lists are owned by value, so forgetting them is releasing them.
    ReleaseLists();
}

uint64_t ZELINSUnitToc::GetSizeSlot(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= sizeSlots_.size()) {
        return 0;
    }
    return sizeSlots_[static_cast<std::size_t>(i)];
}

int ZELINSUnitToc::RaiseMaxSPKLevel(int level) {
    if (level > maxSpkLevel_) {
        maxSpkLevel_ = level;
    }
    return maxSpkLevel_;
}

char* ZELINSUnitToc::GetBaseName() const {
    char* base = new (std::nothrow) char[zel::kNameField]();
    if (!base) {
        return nullptr;
    }
    const char* dot = std::strrchr(name_, '.');
    const std::size_t length = dot ? static_cast<std::size_t>(dot - name_) : std::strlen(name_);
    std::memcpy(base, name_, length);
    return base;
}

std::string ZELINSUnitToc::BaseName() const {
    const std::string_view name(name_);
    // Without a '.', rfind gives npos and the whole name is kept.
    return std::string(name.substr(0, name.rfind('.')));
}

int ZELINSUnitToc::CompareNames(const void* a, const void* b) {
    return Sign(
        std::strncmp(static_cast<const char*>(a), static_cast<const char*>(b), zel::kNameField));
}

int ZELINSUnitToc::CompareNamesDescending(const void* a, const void* b) {
    return -CompareNames(a, b);
}

int ZELINSUnitToc::CompareNamesLongestFirst(const void* a, const void* b) {
    const auto lengthA = static_cast<int>(strnlen(static_cast<const char*>(a), zel::kNameField));
    const auto lengthB = static_cast<int>(strnlen(static_cast<const char*>(b), zel::kNameField));
    if (lengthA != lengthB) {
        return lengthB - lengthA;
    }
    return CompareNames(a, b);
}

int ZELINSUnitToc::CompareIndexes(const void* a, const void* b) {
    // In 64 bits, so extreme indexes keep the sign of their difference.
    const long long difference =
        static_cast<long long>(*static_cast<const int32_t*>(a)) - *static_cast<const int32_t*>(b);
    if (difference > INT_MAX) {
        return INT_MAX;
    }
    if (difference < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(difference);
}

int ZELINSUnitToc::CompareIfreqs(const void* a, const void* b) {
    if (!a || !b) {
        return -1;
    }
    const auto* left = static_cast<const ZELINSIfreq*>(a);
    const auto* right = static_cast<const ZELINSIfreq*>(b);
    const int byCondition = CompareNames(left->condition, right->condition);
    return byCondition != 0 ? byCondition : CompareNames(left->required, right->required);
}
