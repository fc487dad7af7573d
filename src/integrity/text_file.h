// Whole-file reading for the integrity check and the control-file writer, telling apart the
// ways it can fail, and the splitting of a text into lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zel::integrity {

// An open file descriptor, closed at the end of its scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

enum class ReadStatus { Ok, OpenFailed, StatFailed, ReadFailed };

// Opens the file ('\' or '/' in path), reads its status, then its whole content, in that
// order. Text mode drops a CR right before a LF. ReadFailed when reading fails; an empty
// file reads as Ok with an empty content.
ReadStatus ReadWholeText(const std::string& path, std::string& content);

// The size of the file; false when its status cannot be read.
bool FileSize(const std::string& path, std::uint64_t& size);

// True when the path exists.
bool Exists(const std::string& path);

// The lines of text, each without its line feed; a last line without a line feed counts, an
// empty text has no line. Views into text.
std::vector<std::string_view> SplitLines(std::string_view text);

// The position of the last '\' or '/', or npos.
std::size_t LastSeparator(std::string_view path);
// The number of '\' and '/' in text.
int CountSeparators(std::string_view text);

} // namespace zel::integrity
