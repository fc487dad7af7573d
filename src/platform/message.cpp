#include "platform/message.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "zeltoc/platform/msg_catalog.h"

namespace zel {

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs a copy made beforehand.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        // One byte more for the NUL that vsnprintf writes, cut off again afterwards. A formatting
        // error gives a negative length and so an empty text.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

ZELUnicodeString Message(const char* key, std::initializer_list<std::string> params,
                         const std::string& defaultText) {
    std::vector<ZELUnicodeString> values(params.begin(), params.end());
    // Parameters past the fourth are ignored, as catalog texts can name only /p1 to /p4.
    const int count = values.size() > 4 ? 4 : static_cast<int>(values.size());
    return ZELMsgCatalog::BuildMessage(ZELString("ZELWFToc"), ZELString(key),
                                       values.empty() ? nullptr : values.data(), count,
                                       ZELUnicodeString(defaultText));
}

void PrintFailure(const char* key, const char* defaultFormat, const char* first,
                  const char* second) noexcept {
    try {
        const char* params[2] = {first ? first : "", second ? second : ""};
        std::string text;
        int next = 0;
        for (const char* p = defaultFormat; *p; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                text.append(next < 2 ? params[next] : "");
                ++next;
                ++p;
                continue;
            }
            text.push_back(*p);
        }
        PrintToStderr(Message(key, {params[0], params[1]}, text));
    } catch (...) {
        // No memory for the text: the same text, written piece by piece.
        int next = 0;
        for (const char* p = defaultFormat; *p; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                const char* param = next == 0 ? first : next == 1 ? second : nullptr;
                std::fputs(param ? param : "", stderr);
                ++next;
                ++p;
                continue;
            }
            std::fputc(*p, stderr);
        }
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

void PrintToStderr(const ZELUnicodeString& text) {
    std::fputs(text.ConvertToChar(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace zel
