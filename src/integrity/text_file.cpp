#include "integrity/text_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/path.h"
#include "zeltoc/platform/file.h"

namespace zel::integrity {

namespace {

// Text mode: a CR right before a LF goes.
void DropCarriageReturns(std::string& content) {
    std::size_t out = 0;
    for (std::size_t in = 0; in < content.size(); ++in) {
        if (content[in] == '\r' && in + 1 < content.size() && content[in + 1] == '\n') {
            continue;
        }
        content[out++] = content[in];
    }
    content.resize(out);
}

} // namespace

Descriptor::~Descriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

ReadStatus ReadWholeText(const std::string& path, std::string& content) {
    content.clear();
    if (path.empty()) {
        return ReadStatus::OpenFailed;
    }
    const Descriptor fd(::open(zel::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return ReadStatus::OpenFailed;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return ReadStatus::StatFailed;
    }
    if (st.st_size > 0) {
        content.reserve(static_cast<std::size_t>(st.st_size));
    }
    // The whole file, even when it grew since its status was read.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t done = ::read(fd.get(), buffer, sizeof buffer);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            content.clear();
            return ReadStatus::ReadFailed;
        }
        if (done == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(done));
    }
    DropCarriageReturns(content);
    return ReadStatus::Ok;
}

bool FileSize(const std::string& path, std::uint64_t& size) {
    struct stat st {};
    if (path.empty() || ::stat(zel::NativePath(path).c_str(), &st) != 0) {
        return false;
    }
    size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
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

std::size_t LastSeparator(std::string_view path) {
    return path.find_last_of("\\/");
}

int CountSeparators(std::string_view text) {
    int count = 0;
    for (const char c : text) {
        if (zel::IsPathSeparator(c)) {
            ++count;
        }
    }
    return count;
}

} // namespace zel::integrity
