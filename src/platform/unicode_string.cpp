/*
 * Edits, searches and converts the byte string s_; positions and lengths count bytes, not
 * characters. Text becomes a number in three steps: the blanks around it are trimmed, the format
 * picks a signed or an unsigned parser, and the result is checked against the range of the target
 * type. The conversions to a number return 0 on success and 1 on failure, and a failure leaves the
 * caller's value untouched.
 */
#include "zeltoc/platform/unicode_string.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/number_text.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Brings a position into 0..size, because std::string throws when insert or substr starts past the
// end. For a size of 5, -3 gives 0 and 9 gives 5.
std::size_t ClampPosition(int position, std::size_t size) {
    if (position <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(position) > size ? size : static_cast<std::size_t>(position);
}

// The text without the blanks around it.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The formats are compared as views: every load converts several numbers a line.
bool IsUnsignedFormat(const char* format) {
    // A view cannot be built from a null pointer, so callers test format for null first.
    const std::string_view text(format);
    return text == "%u" || text == "%I64u" || text == "%llu" || text == "%lu";
}

bool IsSignedFormat(const char* format) {
    const std::string_view text(format);
    return text == "%d" || text == "%i";
}

// Reads an optional '+' and one or more decimal digits, the whole text, into an unsigned
// 64-bit value; false on anything else or on overflow. A '-' is refused: strtoull would
// wrap it around to a huge value.
bool ParseUnsigned(std::string_view text, uint64_t& value) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const auto digit = static_cast<uint64_t>(c - '0');
        // Both steps need the check. For "18446744073709551616" the last multiplication still
        // fits, giving 18446744073709551610, and only adding the 6 overflows.
        if (__builtin_mul_overflow(result, uint64_t{10}, &result) ||
            __builtin_add_overflow(result, digit, &result)) {
            return false;
        }
    }
    // Stored only after the whole text has passed, so a bad digit late in the text does not leave
    // a partial number behind.
    value = result;
    return true;
}

// An optional sign and decimal digits, the whole text, within the range of an int.
bool ParseSigned(std::string_view text, int& value) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // ParseUnsigned accepts a '+' of its own, so without this test "-+5" would read as -5.
    if (!text.empty() && text.front() == '+') {
        return false;
    }
    uint64_t magnitude = 0;
    if (!ParseUnsigned(text, magnitude)) {
        return false;
    }
    // The negative range reaches one further: 2147483648 is accepted after a '-' and refused
    // without one.
    const uint64_t limit = negative ? static_cast<uint64_t>(INT_MAX) + 1 : INT_MAX;
    if (magnitude > limit) {
        return false;
    }
    // The negation is done in 64 bits, since the magnitude 2147483648 does not fit an int before
    // its sign is applied.
    value =
        negative ? static_cast<int>(-static_cast<int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

} // namespace

ZELUnicodeString::ZELUnicodeString(const char* text) : s_(text ? text : "") {}

ZELUnicodeString& ZELUnicodeString::operator=(const char* text) {
    s_.assign(text ? text : "");
    return *this;
}

ZELUnicodeString& ZELUnicodeString::Append(const ZELUnicodeString& text) {
    s_.append(text.s_);
    return *this;
}

ZELUnicodeString& ZELUnicodeString::Append(const char* text) {
    if (text) {
        s_.append(text);
    }
    return *this;
}

ZELUnicodeString& ZELUnicodeString::Insert(int position, const ZELUnicodeString& text) {
    s_.insert(ClampPosition(position, s_.size()), text.s_);
    return *this;
}

int ZELUnicodeString::BuildFromNum(int value, const char* format) {
    // With an unsigned format the bits are read as unsigned, so -1 becomes "4294967295"; a null or
    // any other format gives "-1".
    if (format && IsUnsignedFormat(format)) {
        s_ = std::to_string(static_cast<unsigned>(value));
    } else {
        s_ = std::to_string(value);
    }
    return 0;
}

int ZELUnicodeString::BuildFromNum(uint32_t value, const char* /*format*/) {
    s_ = std::to_string(value);
    return 0;
}

int ZELUnicodeString::BuildFromNum(uint64_t value, const char* /*format*/) {
    s_ = std::to_string(value);
    return 0;
}

namespace zel {

int ConvertTextToNum(std::string_view text, int& value, const char* format) {
    const std::string_view trimmed = TrimBlanks(text);
    // A null format reads as signed. An unsigned format refuses a '-' and values above INT_MAX,
    // and a format in neither group fails without looking at the text.
    if (!format || IsSignedFormat(format)) {
        return ParseSigned(trimmed, value) ? 0 : 1;
    }
    if (IsUnsignedFormat(format)) {
        uint64_t wide = 0;
        if (!ParseUnsigned(trimmed, wide) || wide > static_cast<uint64_t>(INT_MAX)) {
            return 1;
        }
        value = static_cast<int>(wide);
        return 0;
    }
    return 1;
}

int ConvertTextToNum(std::string_view text, uint64_t& value, const char* format) {
    // Signed formats are refused here, even for text such as "5" that would fit.
    if (format && !IsUnsignedFormat(format)) {
        return 1;
    }
    return ParseUnsigned(TrimBlanks(text), value) ? 0 : 1;
}

} // namespace zel

int ZELUnicodeString::ConvertToNum(int& value, const char* format) const {
    return zel::ConvertTextToNum(s_, value, format);
}

int ZELUnicodeString::ConvertToNum(uint32_t& value, const char* format) const {
    uint64_t wide = 0;
    // The uint64_t argument selects the 64-bit overload. Without the range test 4294967296 would
    // be cut to 0 and reported as a success.
    if (ConvertToNum(wide, format) != 0 || wide > UINT32_MAX) {
        return 1;
    }
    value = static_cast<uint32_t>(wide);
    return 0;
}

int ZELUnicodeString::ConvertToNum(uint64_t& value, const char* format) const {
    return zel::ConvertTextToNum(s_, value, format);
}

void ZELUnicodeString::ReplaceAll(const ZELUnicodeString& oldText,
                                  const ZELUnicodeString& newText) {
    // An empty text matches at every position, so from would not advance and the loop would not
    // end.
    if (oldText.s_.empty()) {
        return;
    }
    std::string result;
    result.reserve(s_.size());
    std::size_t from = 0;
    for (std::size_t at = s_.find(oldText.s_); at != std::string::npos;
         at = s_.find(oldText.s_, from)) {
        // The search runs on in s_ after the match and not in result, so inserted text is not
        // searched again: replacing "aa" by "b" in "aaa" gives "ba".
        result.append(s_, from, at - from);
        result.append(newText.s_);
        from = at + oldText.s_.size();
    }
    result.append(s_, from, std::string::npos);
    // s_ stays unchanged until this swap, so oldText or newText may be this very object.
    s_.swap(result);
}

// Replaces the first occurrence only; returns 0, or -1 when oldText is empty or absent.
int ZELUnicodeString::ReplaceSubString(const ZELUnicodeString& oldText,
                                       const ZELUnicodeString& newText) {
    if (oldText.s_.empty()) {
        return -1;
    }
    const std::size_t at = s_.find(oldText.s_);
    if (at == std::string::npos) {
        return -1;
    }
    s_.replace(at, oldText.s_.size(), newText.s_);
    return 0;
}

int ZELUnicodeString::SearchSubString(const ZELUnicodeString& text, int start, int mode) const {
    // An empty text is never found: a caller looping over occurrences would not advance.
    if (text.s_.empty() || start < 0 || static_cast<std::size_t>(start) > s_.size()) {
        return -1;
    }
    std::size_t at = std::string::npos;
    // Mode 2 takes the last occurrence in the whole text and drops it if it begins before start;
    // other modes take the first one from start on. For "." in "a.b.c" from 0, mode 2 gives 3 and
    // the others give 1.
    if (mode == 2) {
        at = s_.rfind(text.s_);
        if (at != std::string::npos && at < static_cast<std::size_t>(start)) {
            at = std::string::npos;
        }
    } else {
        at = s_.find(text.s_, static_cast<std::size_t>(start));
    }
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

ZELUnicodeString ZELUnicodeString::Strip(int mode, ZELUnicodeChar c) const {
    const char strip = c.Get();
    std::size_t begin = 0;
    std::size_t end = s_.size();
    // Mode 1 strips the front, 2 the end and 3 both; any other mode returns the text unchanged.
    if (mode == 1 || mode == 3) {
        while (begin < end && s_[begin] == strip) {
            ++begin;
        }
    }
    if (mode == 2 || mode == 3) {
        while (end > begin && s_[end - 1] == strip) {
            --end;
        }
    }
    return ZELUnicodeString(s_.substr(begin, end - begin));
}

void ZELUnicodeString::Resize(int length, ZELUnicodeChar fill, int /*flag*/) {
    s_.resize(length < 0 ? 0 : static_cast<std::size_t>(length), fill.Get());
}

ZELUnicodeString ZELUnicodeString::SubString(int start, int length) const {
    // A negative start moves to 0 without shortening length: SubString(-2, 3) of "abcdef" gives
    // "abc". A start past the end gives an empty string.
    const std::size_t from = ClampPosition(start, s_.size());
    if (length <= 0) {
        return ZELUnicodeString();
    }
    return ZELUnicodeString(s_.substr(from, static_cast<std::size_t>(length)));
}
