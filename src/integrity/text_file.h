// Whole-file reading in text mode for the integrity check and the control-file writer, and
// the splitting of a text into lines.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "platform/regular_file.h"

namespace zel::integrity {

using zel::ReadStatus;

// The regular file at path ('\' or '/') read whole through one open that never blocks. Text
// mode drops a CR right before a LF. The content is empty unless the status is Ok.
ReadStatus ReadWholeText(const std::string& path, std::string& content);

// The rest of the open file fd in text mode.
ReadStatus ReadOpenedText(int fd, std::string& content);

// The longest line a control file holds: a path as long as the system takes one, a blank and
// a checksum text.
inline constexpr std::size_t kCheckSumTextMax = 23;
inline constexpr std::size_t kControlLineMax = PATH_MAX + 1 + kCheckSumTextMax;
// How much of a line too long is kept to be shown.
inline constexpr std::size_t kLongLineHead = 80;

// A line left out of a text because it is longer than kControlLineMax.
struct LongLine {
    // Its number in the file, from 1.
    long long number = 0;
    // Its length without its line feed.
    std::uint64_t length = 0;
    // Its first characters, at most kLongLineHead bytes, never a character cut in two.
    std::string head;
};

// What ReadBoundedText read.
struct BoundedText {
    // The lines of at most kControlLineMax characters, each with its line feed (a last line
    // without one keeps none), in text mode.
    std::string text;
    std::vector<LongLine> longLines;
    // Whether the file delivered any byte at all.
    bool empty = true;
};

// The rest of the open file fd in text mode, in blocks: however long a line, no more than a
// block and kControlLineMax characters of it are held.
ReadStatus ReadBoundedText(int fd, BoundedText& read);

// True when the path exists (the access test).
bool Exists(const std::string& path);

// The lines of text, each without its line feed; a last line without a line feed counts, an
// empty text has no line. Views into text.
std::vector<std::string_view> SplitLines(std::string_view text);

using zel::CountSeparators;
using zel::LastSeparator;

} // namespace zel::integrity
