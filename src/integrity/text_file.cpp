#include "integrity/text_file.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <unistd.h>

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

namespace {

// The first kLongLineHead bytes of text (it holds one more), less the start of a UTF-8
// character that the cut would split.
std::string HeadOf(std::string_view text) {
    std::size_t size = std::min(text.size(), kLongLineHead);
    if (size < text.size()) {
        while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
            --size;
        }
    }
    return std::string(text.substr(0, size));
}

// Puts the lines into the text as they come, part by part; a line that grows too long goes
// out of the text at once and is only measured from then on.
class LineCutter {
  public:
    explicit LineCutter(BoundedText& read) : read_(read) {}

    // More of the current line, which holds no line feed.
    void Add(std::string_view part) {
        if (part.empty()) {
            return;
        }
        length_ += part.size();
        if (long_) {
            return;
        }
        if (length_ <= kControlLineMax) {
            read_.text.append(part);
            return;
        }
        std::string first = read_.text.substr(start_, kLongLineHead + 1);
        first.append(part.substr(0, kLongLineHead + 1 - first.size()));
        head_ = HeadOf(first);
        read_.text.resize(start_);
        long_ = true;
    }

    // The current line ends, with a line feed or at the end of the text.
    void End(bool lineFeed) {
        ++number_;
        if (long_) {
            read_.longLines.push_back(LongLine{number_, length_, std::move(head_)});
        } else if (lineFeed) {
            read_.text.push_back('\n');
        }
        start_ = read_.text.size();
        length_ = 0;
        long_ = false;
        head_.clear();
    }

    bool InLine() const { return length_ > 0; }

  private:
    BoundedText& read_;
    long long number_ = 0;
    std::size_t start_ = 0;
    std::uint64_t length_ = 0;
    bool long_ = false;
    std::string head_;
};

constexpr std::size_t kBlock = std::size_t{64} * 1024;

} // namespace

ReadStatus ReadBoundedText(int fd, BoundedText& read) {
    read = BoundedText();
    LineCutter cutter(read);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
    // A CR that ended a block: dropped when a LF follows it, as text mode drops it.
    bool pendingCr = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kBlock);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            read = BoundedText();
            return ReadStatus::ReadFailed;
        }
        if (got == 0) {
            break;
        }
        read.empty = false;
        std::string_view block(buffer.get(), static_cast<std::size_t>(got));
        while (!block.empty()) {
            const std::size_t lineFeed = block.find('\n');
            if (pendingCr && lineFeed != 0) {
                cutter.Add("\r");
            }
            pendingCr = false;
            std::string_view part = block.substr(0, lineFeed);
            if (lineFeed == std::string_view::npos) {
                if (part.back() == '\r') {
                    pendingCr = true;
                    part.remove_suffix(1);
                }
                cutter.Add(part);
                break;
            }
            if (!part.empty() && part.back() == '\r') {
                part.remove_suffix(1);
            }
            cutter.Add(part);
            cutter.End(true);
            block.remove_prefix(lineFeed + 1);
        }
    }
    if (pendingCr) {
        cutter.Add("\r");
    }
    if (cutter.InLine()) {
        cutter.End(false);
    }
    return ReadStatus::Ok;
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
