// Building and printing the library's messages.
#pragma once

#include <initializer_list>
#include <string>

#include "zeltoc/export.h"
#include "zeltoc/platform/unicode_string.h"

namespace zel {

// printf-style formatting into a string of any length.
std::string Format(const char* fmt, ...) ZEL_PRINTF_FORMAT(1, 2);
// The text of key in the catalog "ZELWFToc" with at most four parameters put in; else
// defaultText, which the caller has already formatted.
ZELUnicodeString Message(const char* key, std::initializer_list<std::string> params,
                         const std::string& defaultText);
// Writes text and a line feed on standard error, and flushes.
void PrintToStderr(const ZELUnicodeString& text);
// Tells on standard error why an operation that answers no failure failed: the message of
// key with the parameters first and second, else defaultFormat with its two "%s" replaced
// by them. Without memory for the message, defaultFormat itself is written, unfilled.
void PrintFailure(const char* key, const char* defaultFormat, const char* first,
                  const char* second) noexcept;

} // namespace zel
