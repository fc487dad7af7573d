// Opening paths that must stay beneath a directory: the test and the open are one step, so a
// link swapped in between cannot lead the open elsewhere, and nothing outside is ever opened
// for reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/regular_file.h"

namespace zel {

// dir made absolute against the current directory, "." and ".." taken away by their names.
std::string LexicalAbsolute(const std::string& dir);
// An absolute path with "." and ".." taken away by their names and runs of separators made
// one; "/" for the root.
std::string LexicalNormal(std::string_view path);

// A directory held open, beneath which relative paths are opened.
class Beneath {
  public:
    // resolved: an absolute path without symbolic links, "." or "..". A directory that
    // cannot be opened holds nothing: every path beneath it is missing.
    explicit Beneath(std::string resolved);

    const std::string& path() const { return path_; }
    // The directory held open (an O_PATH handle); -1 when it could not be opened.
    int descriptor() const { return dir_.get(); }

    enum class Status {
        Ok,
        NotFound,   // the path, or a directory on it, does not exist
        Outside,    // its resolved location is not beneath the directory
        NotRegular, // opened for reading, but a directory, a device, a FIFO or a socket
        Failed,     // any other failure (permission, a loop, a name too long); error tells which
    };
    struct Result {
        Status status = Status::Failed;
        int error = 0;
        // The size of a file opened for reading.
        std::uint64_t size = 0;
    };

    // Opens relative (separators '/', relative to the directory) following its links.
    // forReading: for reading without blocking, regular files only; otherwise as a mere
    // handle (O_PATH) that tells the file is there and reads nothing. relative is opened in
    // place, without a copy, unless the kernel cannot resolve it beneath on its own; then it
    // is walked one name at a time, never outside the directory.
    Result Open(const std::string& relative, bool forReading, UniqueFd& fd) const;

    // Opens relative itself: the links before its last name are followed, a link at its end
    // is not. Not forReading: a handle (O_PATH) that holds whatever is there, a link too;
    // forReading: for reading without blocking, and a link at the end fails with ELOOP. No
    // check of the type is made. nullopt when the kernel cannot resolve it beneath on its own
    // (a race that goes on, a ".." too many, an absolute link, a path too long, no openat2):
    // the caller looks it up another way.
    std::optional<Result> OpenItself(const std::string& relative, bool forReading,
                                     UniqueFd& fd) const;

  private:
    // One openat2 beneath the directory with flags; nullopt where OpenItself says.
    std::optional<Result> KernelOpen(const char* relative, int flags, UniqueFd& fd) const;
    Result OpenByHand(const char* relative, bool forReading, UniqueFd& fd) const;

    std::string path_;
    UniqueFd dir_;
};

// The reason a lookup failed with error, as findings tell it: the system's text, and "path
// too long" for a path or a name longer than the system takes.
std::string ErrorText(int error);

namespace testing {
// Makes Beneath take the path it uses where openat2 is not offered (older kernels, filters).
void DisableOpenat2(bool disabled);
} // namespace testing

} // namespace zel
