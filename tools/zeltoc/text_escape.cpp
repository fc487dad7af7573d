#include "text_escape.h"

namespace zeltoc_cli {

namespace {

void AppendByte(std::string& out, unsigned char byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    out.append("\\x");
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0f]);
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xc0) == 0x80;
}

// The length of the well-formed UTF-8 sequence that starts text at i; 0 when none does.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (byte >= 0xc2 && byte <= 0xdf) {
        length = 2;
    } else if (byte >= 0xe0 && byte <= 0xef) {
        length = 3;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
        length = 4;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string EscapeControls(std::string_view text, bool keepLineFeeds) {
    std::string out;
    out.reserve(text.size());
    AppendEscaped(out, text, keepLineFeeds);
    return out;
}

void AppendEscaped(std::string& out, std::string_view text, bool keepLineFeeds) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n' && keepLineFeeds) {
            out.push_back('\n');
            ++i;
            continue;
        }
        if (byte < 0x20 || byte == 0x7f) {
            AppendByte(out, byte);
            ++i;
            continue;
        }
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        const std::size_t length = SequenceLength(text, i);
        if (length == 0) {
            // A byte that starts no sequence: a letter of a single-byte encoding stays, a
            // C1 control (0x80 to 0x9f) does not.
            if (byte <= 0x9f) {
                AppendByte(out, byte);
            } else {
                out.push_back(static_cast<char>(byte));
            }
            ++i;
            continue;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (byte == 0xc2 && second <= 0x9f) {
            // U+0080 to U+009F: the C1 controls written in UTF-8.
            AppendByte(out, byte);
            AppendByte(out, second);
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
}

} // namespace zeltoc_cli
