// Small helpers for the fixed fields of TOC records, shared by every loader and query.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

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

} // namespace zel
