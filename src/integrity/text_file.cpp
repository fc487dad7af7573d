/*
 * Reads whole files in text mode, tests whether a path exists and cuts a text into lines.
 */
#include "integrity/text_file.h"

#include "platform/file_read.h"
#include "platform/path.h"
#include "zeltoc/platform/file.h"

namespace zel::integrity {

ReadStatus ReadOpenedText(int fd, std::string& content) {
    const ReadStatus status = zel::ReadToEnd(fd, content);
    // After a failed read the content is left as the reader left it.
    if (status == ReadStatus::Ok) {
        zel::DropCarriageReturns(content);
    }
    return status;
}

ReadStatus ReadWholeText(const std::string& path, std::string& content) {
    const ReadStatus status = zel::ReadRegularFile(path, content);
    if (status == ReadStatus::Ok) {
        zel::DropCarriageReturns(content);
    }
    return status;
}

bool Exists(const std::string& path) {
    return ZELFileAccess(ZELUnicodeString(path), 0) == 0;
}

// "a\n\nb\n" gives "a", "" and "b": empty lines are kept, so callers skip them themselves. The
// text must outlive the views.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(from, end - from));
        // After a last line without a line feed this passes the end of the text and stops the
        // loop.
        from = end + 1;
    }
    return lines;
}

} // namespace zel::integrity
