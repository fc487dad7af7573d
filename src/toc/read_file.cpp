#include "zeltoc/read_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/file_read.h"
#include "zeltoc/platform/file.h"

namespace {

// Answered by GetNextLine when no file is open (E_FAIL).
constexpr int kNoFile = static_cast<int>(0x80004005u);
// One read of ZELFGets; a chunk shorter than kFullChunk ends its line.
constexpr int kChunkSize = 1024;
constexpr std::size_t kFullChunk = 1022;
// What the measures add to the longest line, and answer for a file that cannot be read.
constexpr int kLineMargin = 32;

struct Measure {
    int lines = 0;
    int longest = kLineMargin;
};

// Lines (line feeds) and the longest line with its line feed, plus the margin.
// Read by blocks: a call per character would cost more than the load that follows.
constexpr std::size_t kMeasureBlock = 64 * std::size_t{1024};

Measure MeasureFile(const ZELUnicodeString& path) {
    Measure measure;
    uint32_t handle = 0;
    if (ZELFOpen(path, "r", handle) != 0) {
        return measure;
    }
    long long lines = 0;
    long long current = 0;
    long long longest = 0;
    std::vector<char> block(kMeasureBlock);
    for (std::size_t got; (got = zel::ReadBlock(handle, block.data(), block.size())) > 0;) {
        for (std::size_t i = 0; i < got; ++i) {
            ++current;
            if (block[i] == '\n') {
                ++lines;
                longest = current > longest ? current : longest;
                current = 0;
            }
        }
    }
    // A last line without line feed is measured as if it had one.
    if (current > 0 && current + 1 > longest) {
        longest = current + 1;
    }
    ZELFClose(handle);
    measure.lines = lines > INT_MAX ? INT_MAX : static_cast<int>(lines);
    measure.longest =
        longest > INT_MAX - kLineMargin ? INT_MAX : static_cast<int>(longest) + kLineMargin;
    return measure;
}

} // namespace

// The open file, closed when the last reader that shares it goes.
struct VORReadFile::Handle {
    explicit Handle(uint32_t handle) : fd(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { ZELFClose(fd); }
    uint32_t fd;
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
        char chunk[kChunkSize];
        for (;;) {
            const int result = ZELFGets(chunk, kChunkSize, fd_->fd);
            if (result != 0) {
                // A last line without line feed that ends on a chunk boundary was read
                // whole by the earlier chunks; the next call reports the end.
                return line.GetLengthInChar() != 0 ? 0 : result;
            }
            line.Append(chunk);
            const std::size_t length = std::strlen(chunk);
            if (length < kFullChunk || chunk[length - 1] == '\n') {
                return 0;
            }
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
