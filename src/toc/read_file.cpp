#include "zeltoc/read_file.h"

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "platform/file_read.h"
#include "zeltoc/platform/file.h"

namespace {

// Answered by GetNextLine when no file is open (E_FAIL).
constexpr int kNoFile = static_cast<int>(0x80004005u);
// Answered by GetNextLine at the end of the file.
constexpr int kEndOfFile = -1;
// What the measures add to the longest line, and answer for a file that cannot be read.
constexpr int kLineMargin = 32;
// Reads go by blocks: a call per character would cost more than the load that follows.
constexpr std::size_t kBlock = 64 * std::size_t{1024};

struct Measure {
    int lines = 0;
    int longest = kLineMargin;
};

Measure MeasureFile(const ZELUnicodeString& path) {
    Measure measure;
    uint32_t handle = 0;
    if (ZELFOpen(path, "r", handle) != 0) {
        return measure;
    }
    zel::LineMeter meter;
    std::vector<char> block(kBlock);
    for (std::size_t got; (got = zel::ReadBlock(handle, block.data(), block.size())) > 0;) {
        meter.Feed(std::string_view(block.data(), got));
    }
    ZELFClose(handle);
    const long long longest = meter.Longest();
    measure.lines = meter.Lines() > INT_MAX ? INT_MAX : static_cast<int>(meter.Lines());
    measure.longest =
        longest > INT_MAX - kLineMargin ? INT_MAX : static_cast<int>(longest) + kLineMargin;
    return measure;
}

} // namespace

// The open file and what was read of it beyond the lines handed out; shared by copies, so
// they read on from one position, and closed when the last of them goes.
struct VORReadFile::Handle {
    explicit Handle(uint32_t handle) : fd(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { ZELFClose(fd); }
    uint32_t fd;
    std::string pending;
    std::size_t from = 0;
    bool ended = false;
};

VORReadFile::VORReadFile(ZELUnicodeString path, int& status) {
    uint32_t fd = 0;
    status = ZELFOpen(path, "r", fd);
    if (status != 0) {
        return;
    }
    try {
        fd_ = std::make_shared<Handle>(fd);
    } catch (...) {
        ZELFClose(fd);
        status = ENOMEM;
    }
}

VORReadFile::~VORReadFile() = default;

int VORReadFile::GetNextLine(ZELUnicodeString& line) {
    if (!fd_) {
        return kNoFile;
    }
    line.Resize(0, ZELUnicodeChar(' '));
    try {
        Handle& h = *fd_;
        // A line of any length, NUL bytes included, comes whole with its line feed: it is
        // cut from the blocks read, never from a fixed buffer.
        for (std::size_t scanned = h.from;;) {
            const std::size_t end = h.pending.find('\n', scanned);
            if (end != std::string::npos || h.ended) {
                const std::size_t stop = end == std::string::npos ? h.pending.size() : end + 1;
                if (stop == h.from) {
                    return kEndOfFile;
                }
                line = ZELUnicodeString(h.pending.substr(h.from, stop - h.from));
                h.from = stop;
                return 0;
            }
            h.pending.erase(0, h.from);
            h.from = 0;
            scanned = h.pending.size();
            const std::size_t have = h.pending.size();
            h.pending.resize(have + kBlock);
            const std::size_t got = zel::ReadBlock(h.fd, h.pending.data() + have, kBlock);
            h.pending.resize(have + got);
            h.ended = got == 0;
        }
    } catch (...) {
        return ENOMEM;
    }
}

extern "C" {

int ZELInsFicGetInfo(ZELUnicodeString& path, int& nbLines, int& longestLine) {
    nbLines = 0;
    longestLine = 0;
    try {
        const Measure measure = MeasureFile(path);
        nbLines = measure.lines;
        longestLine = measure.longest;
    } catch (...) {
        longestLine = kLineMargin;
    }
    return longestLine;
}

int ZELInsFicMaxSizeLine(ZELUnicodeString& path) {
    try {
        return MeasureFile(path).longest;
    } catch (...) {
        return kLineMargin;
    }
}

} // extern "C"
