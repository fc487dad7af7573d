// Small helpers for the fixed fields of TOC records, shared by every loader and query.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "zeltoc/limits.h"
#include "zeltoc/platform/unicode_string.h"
#include "zeltoc/unit_toc.h"

namespace zel {

// A name field as a string: the bytes up to its NUL, never past the field; "" for null.
inline std::string NameOf(const char* field) {
    return field ? std::string(field, strnlen(field, kNameField)) : std::string();
}

// The text of a content type; "" outside the table.
inline const char* TypeNameOf(ZELINSType type) {
    const int value = static_cast<int>(type);
    return value >= 0 && value < kTypeCount ? ZELINSTypeName[value] : "";
}

// Copies text into a fixed field of size bytes: cut to size - 1 and padded with NULs.
inline void CopyField(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    if (text) {
        std::memcpy(field, text, strnlen(text, size - 1));
    }
}

// A raw TOC line made ready for the parser: every "::" becomes ": :", twice over, since
// one pass turns ":::" into ": ::" only; every empty field then holds one blank.
inline ZELUnicodeString FillEmptyFields(const ZELUnicodeString& raw) {
    ZELUnicodeString line(raw);
    line.ReplaceAll("::", ": :");
    line.ReplaceAll("::", ": :");
    return line;
}

// A field of a file as a message quotes it: control bytes written \t, \n, \r or \xHH (so
// a message is never broken or hidden by them; UTF-8 and other text pass through), and the
// field cut at kQuotedMax bytes, never inside a UTF-8 sequence, with "..." after the cut.
inline constexpr std::size_t kQuotedMax = 80;
inline std::string FieldForMessage(std::string_view text) {
    std::size_t cut = text.size();
    if (cut > kQuotedMax) {
        cut = kQuotedMax;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;
        }
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(cut + 3);
    for (std::size_t i = 0; i < cut; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F) {
            shown.push_back(static_cast<char>(c));
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            shown += "\\x";
            shown.push_back(kHex[c >> 4]);
            shown.push_back(kHex[c & 0x0F]);
        }
    }
    if (cut < text.size()) {
        shown += "...";
    }
    return shown;
}

} // namespace zel
