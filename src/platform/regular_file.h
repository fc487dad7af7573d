// The one way the library opens files for reading: without blocking (a FIFO never hangs the
// open), regular files only (a device or a FIFO is never read as a stream), read through a
// descriptor that closes itself. A whole-file read takes one open, so a concurrent atomic
// replacement gives the old or the new content whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct stat;

namespace zel {

// A file descriptor that closes itself; -1 when empty.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release();
    // Closes the descriptor held (if any) and holds fd.
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

// What tells one version of a file from another: a replacement changes the inode, an edit
// in place the size or the modification time.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int64_t mtimeNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

enum class ReadStatus {
    Ok,
    NotFound,   // the path, or a directory on it, does not exist
    OpenFailed, // any other failure to open (permission, loop, name too long...)
    NotRegular, // a directory, a device, a FIFO or a socket
    StatFailed,
    ReadFailed,
};

// Opens path ('\' or '/') for reading without blocking and refuses what is not a regular
// file; fd holds the open file on Ok. identity, when given, receives the file's identity.
ReadStatus OpenRegularFile(const std::string& path, UniqueFd& fd, FileIdentity* identity = nullptr);
// The same for a C string (null: not found); the path is not copied unless it holds a '\\'.
ReadStatus OpenRegularFile(const char* path, UniqueFd& fd, FileIdentity* identity = nullptr);

// The status of an open file, as fstat gives it; false when it fails. The descriptor's own
// call, which looks up no path.
bool StatusOf(int fd, struct stat& st);

// The identity of an open file; false when fstat fails.
bool IdentityOf(int fd, FileIdentity& identity);
// The identity of the file at path ('\\' or '/'), links followed; false when it has none.
bool IdentityOfPath(const std::string& path, FileIdentity& identity);

// True when path ('\\' or '/') names a directory (links followed): tells a directory apart
// from the other files that OpenRegularFile refuses.
bool IsDirectory(const std::string& path);

// The absolute path, every link resolved, of the file that fd holds open; "" when the system
// cannot tell.
std::string ResolvedPathOf(int fd);
// The absolute path of path ('\\' or '/') with every link resolved; for a path that does
// not exist (yet), its directory resolved and its leaf as given; "" when even that fails.
std::string ResolvedPath(const std::string& path);

// Reads from fd to its end into out (replacing what out held).
ReadStatus ReadToEnd(int fd, std::string& out);

// What ReadLines measured: the lines it handed out, the longest line with its line feed (a
// last line without one measured as if it had it), and the first line (from 1) handed out
// that holds a NUL byte, 0 when none does.
struct LinesRead {
    long long lines = 0;
    long long longest = 0;
    long long firstNulLine = 0;
    // What follows the last line feed, which is no line: its length in bytes, and its first
    // bytes (at most kTailKept, more than a message quotes of it).
    long long tailLength = 0;
    std::string tailStart;
    static constexpr std::size_t kTailKept = 128;
};

// Reads from fd to its end in blocks and hands each line ended by a line feed to take, in
// order, without its line feed and without one CR right before it (as text mode reads a
// file); what follows the last line feed is no line. The view lasts for the call only, so
// no more than a block and a line are held, whatever the size of the file. What take throws
// passes through.
ReadStatus ReadLines(int fd, LinesRead& read, const std::function<void(std::string_view)>& take);

// The bytes of the regular file at path, read through one open. out is left empty on
// failure.
ReadStatus ReadRegularFile(const std::string& path, std::string& out,
                           FileIdentity* identity = nullptr);

} // namespace zel
