#include "zeltoc/platform/msg_catalog.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "platform/path.h"
#include "platform/regular_file.h"
#include "platform/split.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    // A CR is dropped only at the end, where a line ended by CR LF leaves one after the split at
    // LF.
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The first <catalog>.msg along ZELMsgCatalogPath (directories separated by ';' or ':').
std::optional<std::string> FindCatalog(const std::string& catalog) {
    const char* list = std::getenv("ZELMsgCatalogPath");
    if (!list || catalog.empty()) {
        return std::nullopt;
    }
    for (const std::string_view dir : zel::SplitPathList(list, ";:")) {
        const std::string path = zel::JoinPath(zel::NativePath(dir), catalog + ".msg");
        struct stat st {};
        // The first regular file settles the search: if it turns out unreadable or lacks the key,
        // later directories are not tried.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            return path;
        }
    }
    return std::nullopt;
}

// The quoted text of a value `"..."` with its escapes \n, \" and \\ undone; nothing when
// the value is not one quoted text.
std::optional<std::string> Unquote(std::string_view value) {
    if (value.size() < 2 || value.front() != '"') {
        return std::nullopt;
    }
    std::string text;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') {
            // The closing quote must be the last character, so "a" followed by more text is
            // refused.
            return i + 1 == value.size() ? std::optional<std::string>(text) : std::nullopt;
        }
        if (c == '\\' && i + 1 < value.size()) {
            const char next = value[i + 1];
            if (next == 'n' || next == '"' || next == '\\') {
                text.push_back(next == 'n' ? '\n' : next);
                // Skips the escaped character so that it is not read again as the start of an
                // escape: two backslashes and an n give one backslash and an n, not a line feed. A
                // backslash before other characters stays in the text.
                ++i;
                continue;
            }
        }
        text.push_back(c);
    }
    return std::nullopt;
}

// The catalog's text for key; nothing when the key is absent or its line is bad.
std::optional<std::string> LookUp(const std::string& content, std::string_view key) {
    std::optional<std::string> text;
    zel::ForEachPiece(content, '\n', [&](std::string_view raw) {
        const std::string_view line = TrimBlanks(raw);
        if (line.empty() || line.front() == '#') {
            return true;
        }
        const std::size_t equal = line.find('=');
        if (equal == std::string_view::npos || TrimBlanks(line.substr(0, equal)) != key) {
            return true;
        }
        text = Unquote(TrimBlanks(line.substr(equal + 1)));
        return false;
    });
    return text;
}

// /p1 to /p4 replaced by the parameters, in one pass, so a parameter's own text is kept.
std::string PutParameters(const std::string& text, const ZELUnicodeString* params, int count) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A number above count is left as text: with two parameters "x" and "y", "/p1 of /p3"
        // becomes "x of /p3". Only one digit is read, so "/p12" is the first parameter followed by
        // "2".
        if (text[i] == '/' && i + 2 < text.size() && text[i + 1] == 'p' && text[i + 2] >= '1' &&
            text[i + 2] <= '4' && text[i + 2] - '0' <= count) {
            result.append(params[text[i + 2] - '1'].str());
            i += 2;
            continue;
        }
        result.push_back(text[i]);
    }
    return result;
}

} // namespace

ZELUnicodeString ZELMsgCatalog::BuildMessage(const ZELString& catalog, const ZELString& key,
                                             const ZELUnicodeString* params, int count,
                                             const ZELUnicodeString& defaultText) {
    try {
        const std::optional<std::string> path = FindCatalog(catalog.ConvertToChar());
        if (!path) {
            return defaultText;
        }
        std::string content;
        if (zel::ReadRegularFile(*path, content) != zel::ReadStatus::Ok) {
            return defaultText;
        }
        const std::optional<std::string> text = LookUp(content, key.ConvertToChar());
        // An empty text is an entry nobody translated yet, as gettext reads it: the default
        // keeps the message from vanishing.
        if (!text || text->empty()) {
            return defaultText;
        }
        if (!params || count < 0) {
            count = 0;
        }
        return ZELUnicodeString(PutParameters(*text, params, count > 4 ? 4 : count));
    } catch (...) {
        return defaultText;
    }
}
