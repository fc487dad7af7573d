// The number conversion of ZELUnicodeString::ConvertToNum on a text in place, for the parsers
// that hold views into a buffer: the same answers, without a copy of the text.
#pragma once

#include <cstdint>
#include <string_view>

namespace zel {

// 0 when text (blanks around it allowed, a '+' too) converts under format ("%d" signed,
// "%u"/"%I64u" unsigned), value then set; non-zero otherwise, value unchanged.
int ConvertTextToNum(std::string_view text, int& value, const char* format);
int ConvertTextToNum(std::string_view text, uint64_t& value, const char* format);

} // namespace zel
