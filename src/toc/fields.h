// Small helpers for the fixed fields of TOC records, shared by every loader and query.
#pragma once

#include <algorithm>
#include <cstdint>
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

// FNV-1a over a name's bytes: the order of the indexes within a type, and the hash of the
// tables of names.
inline std::uint64_t NameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return hash;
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

// Copies name into a caller's name field (kNameField bytes): cut to kNameMax bytes and ended
// by a NUL; the bytes after the NUL are left as they are.
inline void CopyName(char* field, std::string_view name) {
    const std::size_t length = std::min(name.size(), kNameMax);
    std::memcpy(field, name.data(), length);
    field[length] = '\0';
}
// The same from a name field or C string, read to its NUL or kNameMax bytes.
inline void CopyName(char* field, const char* name) {
    CopyName(field, std::string_view(name, strnlen(name, kNameMax)));
}

// A raw TOC line made ready for the parser: every "::" becomes ": :", twice over, since
// one pass turns ":::" into ": ::" only; every empty field then holds one blank.
inline ZELUnicodeString FillEmptyFields(const ZELUnicodeString& raw) {
    ZELUnicodeString line(raw);
    line.ReplaceAll("::", ": :");
    line.ReplaceAll("::", ": :");
    return line;
}

// The ':' fields of a line, each without the blanks at its ends (the blank only), read in
// place. A field missing at the end reads as empty. Empty fields need no filling: nothing
// between two ':' and the blank that filling puts there read alike once trimmed.
class LineFields {
  public:
    explicit LineFields(std::string_view line) : rest_(line) {}
    std::string_view Next() {
        const std::size_t at = rest_.find(':');
        std::string_view field = rest_.substr(0, at);
        rest_ = at == std::string_view::npos ? std::string_view() : rest_.substr(at + 1);
        while (!field.empty() && field.front() == ' ') {
            field.remove_prefix(1);
        }
        while (!field.empty() && field.back() == ' ') {
            field.remove_suffix(1);
        }
        return field;
    }
    // What follows the fields read so far.
    std::string_view Rest() const { return rest_; }

  private:
    std::string_view rest_;
};

// A medium's line carries its mark, sequence number and media size before the entry.
inline constexpr int kMediaPrefixFields = 3;

// line after its first count fields.
inline std::string_view AfterFields(std::string_view line, int count) {
    LineFields fields(line);
    for (int i = 0; i < count; ++i) {
        fields.Next();
    }
    return fields.Rest();
}

// True when line reads as an entry: tells a line of the other kind of TOC file.
inline bool ReadsAsEntry(std::string_view line) {
    ZELINSUnitToc entry;
    ZELUnicodeString ignored;
    return entry.ParseLine(line, ignored) == 1;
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
