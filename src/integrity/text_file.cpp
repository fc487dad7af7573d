#include "integrity/text_file.h"

#include "platform/path.h"
#include "zeltoc/platform/file.h"

namespace zel::integrity {

namespace {

// Text mode: a CR right before a LF goes.
void DropCarriageReturns(std::string& content) {
    // Nothing moves before the first CR; most texts have none.
    std::size_t out = content.find('\r');
    if (out == std::string::npos) {
        return;
    }
    for (std::size_t in = out; in < content.size(); ++in) {
        if (content[in] == '\r' && in + 1 < content.size() && content[in + 1] == '\n') {
            continue;
        }
        content[out++] = content[in];
    }
    content.resize(out);
}

} // namespace

ReadStatus ReadOpenedText(int fd, std::string& content) {
    const ReadStatus status = zel::ReadToEnd(fd, content);
    if (status == ReadStatus::Ok) {
        DropCarriageReturns(content);
    }
    return status;
}

ReadStatus ReadWholeText(const std::string& path, std::string& content) {
    const ReadStatus status = zel::ReadRegularFile(path, content);
    if (status == ReadStatus::Ok) {
        DropCarriageReturns(content);
    }
    return status;
}

bool Exists(const std::string& path) {
    return ZELFileAccess(ZELUnicodeString(path), 0) == 0;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

} // namespace zel::integrity
