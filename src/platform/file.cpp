#include "zeltoc/platform/file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_read.h"
#include "platform/path.h"
#include "platform/regular_file.h"

namespace {

// Closes a stream that is dropped without ZELFClose, such as one refused during opening; the
// result of the close is lost here.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct OpenFile {
    std::unique_ptr<std::FILE, FileCloser> file;
    bool reading = false;
    // Text mode: a CR right before a LF is dropped on reading.
    bool text = true;
};

// Handles are never reused, so a stale handle cannot reach a file opened later. The table is
// one for the process, as handles are: its mutex lets threads open and close their own files
// at once. A file itself is used by one thread at a time; the map never moves it.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<uint32_t, OpenFile> files;
    // Starts at 1 because 0 means no handle. After the largest value it wraps to 0 and stays
    // there, since ZELFOpen then refuses to open more.
    uint32_t next = 1;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

OpenFile* Find(uint32_t handle) {
    if (handle == 0) {
        return nullptr;
    }
    HandleTable& table = Table();
    const std::lock_guard lock(table.mutex);
    const auto it = table.files.find(handle);
    return it == table.files.end() ? nullptr : &it->second;
}

// The next character as text mode sees it, or EOF.
int ReadChar(OpenFile& f) {
    std::FILE* file = f.file.get();
    const int c = std::getc(file);
    if (c == '\r' && f.text) {
        const int next = std::getc(file);
        if (next == '\n') {
            return '\n';
        }
        // Only a CR right before a LF goes away, so the other character is put back for the next
        // read. CR CR LF thus reads as CR, then LF.
        if (next != EOF) {
            std::ungetc(next, file);
        }
    }
    return c;
}

int Failure() {
    // A failure that left errno at 0 still needs a nonzero answer, because 0 means success to the
    // caller of ZELFOpen.
    return errno != 0 ? errno : -1;
}

} // namespace

int ZELFOpen(const ZELUnicodeString& path, const char* mode, uint32_t& handle) {
    handle = 0;
    try {
        if (!mode || path.str().empty()) {
            return EINVAL;
        }
        // "b" asks for byte mode; "e" keeps the descriptor out of child processes.
        const bool text = std::strchr(mode, 'b') == nullptr;
        const char* stdioMode = nullptr;
        bool reading = false;
        switch (mode[0]) {
        case 'r':
            stdioMode = "rbe";
            reading = true;
            break;
        case 'w':
            stdioMode = "wbe";
            break;
        case 'a':
            stdioMode = "abe";
            break;
        default:
            return EINVAL;
        }
        HandleTable& table = Table();
        {
            const std::lock_guard lock(table.mutex);
            if (table.next == 0) {
                return EMFILE;
            }
        }
        errno = 0;
        std::unique_ptr<std::FILE, FileCloser> file;
        if (reading) {
            // Read only regular files, opened without blocking: a FIFO never hangs the open
            // and a device is never read as an endless stream.
            zel::UniqueFd fd;
            switch (zel::OpenRegularFile(path.str(), fd)) {
            case zel::ReadStatus::Ok:
                break;
            case zel::ReadStatus::NotRegular:
                return zel::IsDirectory(path.str()) ? EISDIR : EINVAL;
            case zel::ReadStatus::NotFound:
                return ENOENT;
            default:
                return Failure();
            }
            file.reset(::fdopen(fd.get(), "rb"));
            if (!file) {
                return Failure();
            }
            fd.release();
        } else {
            const std::string native = zel::NativePath(path.str());
            file.reset(std::fopen(native.c_str(), stdioMode));
            if (!file) {
                return Failure();
            }
            // A directory opens as a stream here but not on every system: it is no file.
            struct stat status {};
            if (::fstat(::fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
                return EISDIR;
            }
        }
        const std::lock_guard lock(table.mutex);
        if (table.next == 0) {
            return EMFILE;
        }
        const uint32_t id = table.next++;
        table.files.emplace(id, OpenFile{std::move(file), reading, text});
        handle = id;
        return 0;
    } catch (...) {
        return ENOMEM;
    }
}

int ZELFClose(uint32_t handle) {
    HandleTable& table = Table();
    std::FILE* file = nullptr;
    {
        const std::lock_guard lock(table.mutex);
        const auto it = table.files.find(handle);
        if (it == table.files.end()) {
            return -1;
        }
        file = it->second.file.release();
        table.files.erase(it);
    }
    return std::fclose(file) == 0 ? 0 : -1;
}

int ZELFEof(uint32_t handle) {
    OpenFile* f = Find(handle);
    if (!f || !f->reading) {
        return 0;
    }
    std::FILE* file = f->file.get();
    // Looks one character ahead and puts it back. The answer is 1 while something is left to read
    // and 0 at the end, the reverse of feof; an unknown handle or one opened for writing also
    // gives 0.
    const int c = std::getc(file);
    if (c == EOF) {
        return 0;
    }
    std::ungetc(c, file);
    return 1;
}

int ZELFGetc(uint32_t handle, char& c) {
    OpenFile* f = Find(handle);
    if (!f || !f->reading) {
        return -1;
    }
    const int read = ReadChar(*f);
    if (read == EOF) {
        return -1;
    }
    c = static_cast<char>(read);
    return 0;
}

int ZELFGets(char* buffer, int size, uint32_t handle) {
    if (!buffer || size <= 0) {
        return -1;
    }
    buffer[0] = '\0';
    OpenFile* f = Find(handle);
    if (!f || !f->reading) {
        return -1;
    }
    int count = 0;
    bool any = false;
    // Leaves room for the closing NUL and keeps the line feed. With size 4, the line "abcdef"
    // comes in three calls: "abc", "def" and the line feed alone.
    while (count < size - 1) {
        const int c = ReadChar(*f);
        if (c == EOF) {
            break;
        }
        any = true;
        buffer[count++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    buffer[count] = '\0';
    // With size 1 no character fits, so the loop never runs. The call then succeeds with an empty
    // buffer while characters are left, and fails at the end of the file as for larger sizes.
    if (!any && (size > 1 || ZELFEof(handle) == 0)) {
        return -1;
    }
    return 0;
}

int ZELFPuts(const char* text, uint32_t handle, int& written) {
    written = 0;
    OpenFile* f = Find(handle);
    if (!f || f->reading || !text) {
        return -1;
    }
    if (std::fputs(text, f->file.get()) < 0) {
        return -1;
    }
    const std::size_t length = std::strlen(text);
    // The count is of bytes up to the NUL, held at the largest int when the text is longer. A line
    // feed is written as it is, with no CR added, even in text mode.
    written = length > INT32_MAX ? INT32_MAX : static_cast<int>(length);
    return 0;
}

int ZELFWrite(uint32_t handle, const void* data, std::size_t length, int& written) {
    written = 0;
    OpenFile* f = Find(handle);
    if (!f || f->reading || (!data && length != 0)) {
        return -1;
    }
    const std::size_t done = length == 0 ? 0 : std::fwrite(data, 1, length, f->file.get());
    // Set even when the write falls short, so a caller that gets -1 can still learn how many bytes
    // the stream took.
    written = done > INT32_MAX ? INT32_MAX : static_cast<int>(done);
    return done == length ? 0 : -1;
}

int ZELFileAccess(const ZELUnicodeString& path, int mode) {
    try {
        if (path.str().empty()) {
            return -1;
        }
        // The Windows modes: 0 existence, 2 write, 4 read, 6 both.
        int how = F_OK;
        // F_OK is 0, so the bits simply add up: 6 asks for both rights, and bits other than 2 and
        // 4 are ignored.
        if (mode & 2) {
            how |= W_OK;
        }
        if (mode & 4) {
            how |= R_OK;
        }
        return ::access(zel::NativePath(path.str()).c_str(), how) == 0 ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

std::size_t zel::ReadBlock(uint32_t handle, char* buffer, std::size_t size) {
    OpenFile* f = Find(handle);
    if (!f || !f->reading || !buffer || size == 0) {
        return 0;
    }
    std::FILE* file = f->file.get();
    const std::size_t got = std::fread(buffer, 1, size, file);
    if (!f->text) {
        return got;
    }
    std::size_t out = 0;
    // Packs the block in place; out never passes i, so nothing unread is overwritten. The last
    // character is left for below, as its successor is not in the buffer. If the block is "a", CR,
    // LF, "b", CR and a LF follows in the file, the buffer ends as "a", LF, "b", LF and the answer
    // is 4. A nonempty block always gives at least one character, so 0 cannot mean that all of it
    // was dropped.
    for (std::size_t i = 0; i + 1 < got; ++i) {
        if (buffer[i] != '\r' || buffer[i + 1] != '\n') {
            buffer[out++] = buffer[i];
        }
    }
    if (got > 0) {
        char last = buffer[got - 1];
        // A CR that ends the block is dropped or kept by the character after it.
        if (last == '\r') {
            const int next = std::getc(file);
            if (next == '\n') {
                last = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        buffer[out++] = last;
    }
    return out;
}

void zel::DropCarriageReturns(std::string& text) {
    std::size_t at = text.find('\r');
    if (at == std::string::npos) {
        return;
    }
    // Everything before the first CR is already in place. From there, kept characters move down
    // over dropped ones: "a", CR, CR, LF becomes "a", CR, LF. A CR at the very end stays.
    std::size_t out = at;
    for (; at < text.size(); ++at) {
        if (text[at] != '\r' || at + 1 == text.size() || text[at + 1] != '\n') {
            text[out++] = text[at];
        }
    }
    text.resize(out);
}

void zel::LineMeter::Feed(std::string_view block) {
    for (std::size_t from = 0; from < block.size();) {
        const std::size_t end = block.find('\n', from);
        if (end == std::string_view::npos) {
            // An unfinished line is carried over to the next block. Feeding "ab" and then "c", LF,
            // "de" measures 2 + 1 + 1 = 4 for the first line and leaves 2 in current_.
            current_ += static_cast<long long>(block.size() - from);
            return;
        }
        current_ += static_cast<long long>(end - from) + 1;
        ++lines_;
        longest_ = current_ > longest_ ? current_ : longest_;
        current_ = 0;
        from = end + 1;
    }
}

void zel::LineMeter::Line(std::size_t length) {
    // Adds to what an earlier Feed left unfinished, so the length given here may be only the rest
    // of a line.
    current_ += static_cast<long long>(length) + 1;
    ++lines_;
    longest_ = current_ > longest_ ? current_ : longest_;
    current_ = 0;
}

long long zel::LineMeter::Longest() const {
    // Counts the missing line feed of the last line without storing it, so feeding may go on after
    // asking. Lines() does not count such a line.
    return current_ > 0 && current_ + 1 > longest_ ? current_ + 1 : longest_;
}
