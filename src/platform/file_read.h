// Reading text the way the platform's text mode gives it: by blocks from a file opened with
// ZELFOpen, or from a whole buffer read at once, with one measure of lines for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zel {

// Up to size characters of the file as its mode gives them (text mode drops a CR right
// before a LF); the number read, 0 at the end of the file or on failure.
std::size_t ReadBlock(uint32_t handle, char* buffer, std::size_t size);

// Drops every CR that stands right before a LF, in place, as text mode reads a file.
void DropCarriageReturns(std::string& text);

// What the line measures count: line feeds, and the longest line with its line feed (a last
// line without one is measured as if it had it). Fed block by block, in file order.
class LineMeter {
  public:
    void Feed(std::string_view block);
    // A whole line of length bytes, as Feed of its text and line feed counts it.
    void Line(std::size_t length);
    long long Lines() const { return lines_; }
    long long Longest() const;

  private:
    long long lines_ = 0;
    long long current_ = 0;
    long long longest_ = 0;
};

} // namespace zel
