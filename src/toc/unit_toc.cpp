#include "zeltoc/unit_toc.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>

#include "platform/message.h"
#include "platform/number_text.h"
#include "toc/fields.h"

extern "C" {
const char* const ZELINSTypeName[6] = {"code",     "kex2",     "documentation",
                                       "unknownM", "unknownQ", "samples"};
const char* const ZELINSPkgName[10] = {"FWK", "GRP", "PRD", "PDO", "SLT",
                                       "FIX", "FSP", "SPK", "HFX", "SMP"};
}

namespace {

bool IsWordBlank(char c) {
    return c == ' ' || c == '\t';
}

// The first blank of [at, end), or end: eight bytes at a time while eight are left, as the
// names of the lists are most of a line.
const char* FindBlank(const char* at, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
        while (end - at >= 8) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, at, sizeof bytes);
            const std::uint64_t spaces = bytes ^ (kOnes * ' ');
            const std::uint64_t tabs = bytes ^ (kOnes * '\t');
            // High bits where a byte is 0. The lowest one is exact (a false one only follows
            // a true one), and the lowest byte is the first in memory.
            const std::uint64_t found =
                ((spaces - kOnes) & ~spaces & kHighs) | ((tabs - kOnes) & ~tabs & kHighs);
            if (found != 0) {
                return at + std::countr_zero(found) / 8;
            }
            at += 8;
        }
    }
    while (at != end && !IsWordBlank(*at)) {
        ++at;
    }
    return at;
}

// The blank-separated words of a field, in place.
class Words {
  public:
    explicit Words(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}
    // The next word; empty when none is left.
    std::string_view Next() {
        const char* at = at_;
        const char* const end = end_;
        while (at != end && IsWordBlank(*at)) {
            ++at;
        }
        const char* const begin = at;
        at = FindBlank(at, end);
        at_ = at;
        return {begin, static_cast<std::size_t>(at - begin)};
    }
    static std::size_t Count(std::string_view text) {
        Words words(text);
        std::size_t count = 0;
        while (!words.Next().empty()) {
            ++count;
        }
        return count;
    }

  private:
    const char* at_;
    const char* end_;
};

ZELUnicodeString WidthError(const char* field, std::string_view text) {
    const std::string shown = zel::FieldForMessage(text);
    return zel::Message(
        "ZELINSUnitToc.error_width", {field, shown},
        zel::Format("ZELINSUnitToc: field %s too long: %s\n", field, shown.c_str()));
}

// Copies text into a zeroed field of width bytes, which keeps its NUL; a text that would fill
// the whole width has no room for it and is refused.
bool FillZeroedField(std::string_view text, char* dest, std::size_t width, const char* field,
                     ZELUnicodeString& message) {
    if (text.size() >= width) {
        message = WidthError(field, text);
        return false;
    }
    if (!text.empty()) {
        std::memcpy(dest, text.data(), text.size()); // NOLINT(bugprone-not-null-terminated-result)
    }
    return true;
}

// The same into a field that may hold an earlier text: the field is zeroed first when the text
// fits, and left as it was when it is refused.
bool CopyField(std::string_view text, char* dest, std::size_t width, const char* field,
               ZELUnicodeString& message) {
    if (text.size() < width) {
        std::memset(dest, 0, width);
    }
    return FillZeroedField(text, dest, width, field, message);
}

// The words of a list field into items, each filled by fill(word, item) from a
// value-initialised (zeroed) item, and items replaced only once every word is read: one pass
// counts the words, so that the list is allocated once, and one fills them. False, with the
// message, past the limit of items or when fill refuses a word.
template <typename Item, typename Fill>
bool ReadList(std::string_view field, const char* fieldName, std::vector<Item>& items,
              ZELUnicodeString& message, Fill fill) {
    const std::size_t count = Words::Count(field);
    if (count > static_cast<std::size_t>(zel::kMaxNames)) {
        const std::string limit = std::to_string(zel::kMaxNames);
        message = zel::Message("ZELINSUnitToc.error_count", {fieldName, limit},
                               zel::Format("ZELINSUnitToc: field %s has more than %s items\n",
                                           fieldName, limit.c_str()));
        return false;
    }
    std::vector<Item> read(count);
    Words words(field);
    for (Item& item : read) {
        if (!fill(words.Next(), item)) {
            return false;
        }
    }
    items.swap(read);
    return true;
}

template <typename NameList>
bool ReadNameList(std::string_view field, const char* fieldName, NameList& names,
                  ZELUnicodeString& message) {
    return ReadList(field, fieldName, names, message, [&](std::string_view word, auto& name) {
        return FillZeroedField(word, name.data(), zel::kNameField, fieldName, message);
    });
}

bool ReadPairList(std::string_view field, std::vector<ZELINSIfreq>& pairs,
                  ZELUnicodeString& message) {
    return ReadList(field, "ifreqs", pairs, message, [&](std::string_view item, ZELINSIfreq& pair) {
        // condition/required; a second '/' ends the required name, a missing one leaves it
        // empty.
        const std::size_t slash = item.find('/');
        const std::string_view condition = item.substr(0, slash);
        std::string_view required;
        if (slash != std::string_view::npos) {
            required = item.substr(slash + 1);
            required = required.substr(0, required.find('/'));
        }
        return FillZeroedField(condition, pair.condition, zel::kNameField, "ifreqs", message) &&
               FillZeroedField(required, pair.required, zel::kNameField, "ifreqs", message);
    });
}

// Converts a number field; a field that holds text but does not convert leaves value as it
// is and is told to warnings when given.
template <typename Number>
void ReadNumber(std::string_view text, Number& value, const char* format, const char* fieldName,
                std::vector<ZELINSLoadWarning>* warnings) {
    if (zel::ConvertTextToNum(text, value, format) != 0 && !text.empty() && warnings) {
        ZELINSLoadWarning warning;
        warning.field = fieldName;
        warning.text = zel::FieldForMessage(text);
        warnings->push_back(std::move(warning));
    }
}

void ReadNumberList(std::string_view field, std::vector<uint64_t>& numbers,
                    std::vector<ZELINSLoadWarning>* warnings) {
    // An item that does not convert keeps the slot's initial 0.
    std::vector<uint64_t> read(Words::Count(field), 0);
    Words words(field);
    for (uint64_t& slot : read) {
        ReadNumber(words.Next(), slot, "%I64u", "sizeSlots", warnings);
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
        // The rest of the line: a token with no separator runs to the end.
        const ZELUnicodeString rest = token.GetNextToken(ZELUnicodeString());
        return ParseLine(std::string_view(rest.str()), message);
    } catch (...) {
        return MemoryError(message);
    }
}

int ZELINSUnitToc::MemoryError(ZELUnicodeString& message) {
    try {
        message =
            zel::Message("ZELINSUnitToc.error_memory", {}, "ZELINSUnitToc: not enough memory\n");
    } catch (...) {
    }
    return -1;
}

int ZELINSUnitToc::ParseLine(std::string_view line, ZELUnicodeString& message,
                             std::vector<ZELINSLoadWarning>* warnings) {
    try {
        zel::LineFields fields(line);
        const std::string_view typeText = fields.Next();
        if (typeText == "code") {
            type_ = ZELINS_code;
        } else if (typeText == "kex2") {
            type_ = ZELINS_kex2;
        } else if (typeText == "documentation") {
            type_ = ZELINS_documentation;
        } else if (typeText == "samples") {
            type_ = ZELINS_samples;
        } else {
            const std::string shown = zel::FieldForMessage(typeText);
            message = zel::Message("ZELINSUnitToc.error_type", {shown},
                                   zel::Format("ZELINSUnitToc: unknown type: %s\n", shown.c_str()));
            return -1;
        }

        // FIX is left out on purpose: a line may not carry it.
        static constexpr ZELINSPkg kReadable[] = {ZELINS_FWK, ZELINS_GRP, ZELINS_PRD,
                                                  ZELINS_PDO, ZELINS_SLT, ZELINS_FSP,
                                                  ZELINS_SPK, ZELINS_HFX, ZELINS_SMP};
        const std::string_view pkgText = fields.Next();
        bool known = false;
        for (ZELINSPkg pkg : kReadable) {
            if (pkgText == ZELINSPkgName[pkg]) {
                pkg_ = pkg;
                known = true;
                break;
            }
        }
        if (!known) {
            const std::string shown = zel::FieldForMessage(pkgText);
            message =
                zel::Message("ZELINSUnitToc.error_package", {shown},
                             zel::Format("ZELINSUnitToc: unknown package: %s\n", shown.c_str()));
            return -1;
        }

        if (!CopyField(fields.Next(), name_, sizeof name_, "name", message)) {
            return -1;
        }
        if (pkg_ == ZELINS_HFX) {
            hfxLevel_ = HotFixLevel(name_);
        }

        if (!ReadNameList(fields.Next(), "extras", extras_, message) ||
            !ReadNameList(fields.Next(), "prereqs", prereqs_, message)) {
            return -1;
        }
        if (prereqs_.empty() && pkg_ == ZELINS_FSP) {
            const std::string shown = zel::FieldForMessage(name_);
            message =
                zel::Message("ZELINSUnitToc.error_prereq", {shown},
                             zel::Format("ZELINSUnitToc: missing prereq for %s\n", shown.c_str()));
            return -1;
        }
        if (!ReadPairList(fields.Next(), ifreqs_, message)) {
            return -1;
        }

        ReadNumber(fields.Next(), size_, "%I64u", "size", warnings);
        if (!CopyField(fields.Next(), timestamp_, sizeof timestamp_, "timestamp", message) ||
            !CopyField(fields.Next(), os_, sizeof os_, "os", message) ||
            !CopyField(fields.Next(), gaLevel_, sizeof gaLevel_, "gaLevel", message)) {
            return -1;
        }
        ReadNumber(fields.Next(), spkLevel_, "%d", "spkLevel", warnings);
        label_.Set(fields.Next());
        ReadNumberList(fields.Next(), sizeSlots_, warnings);
        return 1;
    } catch (...) {
        return MemoryError(message);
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
