// Whole-file reading in text mode for the integrity check and the control-file writer, and
// the splitting of a text into lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/regular_file.h"

namespace zel::integrity {

using zel::ReadStatus;

// The regular file at path ('\' or '/') read whole through one open that never blocks. Text
// mode drops a CR right before a LF. The content is empty unless the status is Ok.
ReadStatus ReadWholeText(const std::string& path, std::string& content);

// The rest of the open file fd in text mode.
ReadStatus ReadOpenedText(int fd, std::string& content);

// True when the path exists (the access test).
bool Exists(const std::string& path);

// The lines of text, each without its line feed; a last line without a line feed counts, an
// empty text has no line. Views into text.
std::vector<std::string_view> SplitLines(std::string_view text);

// The position of the last '\' or '/', or npos.
std::size_t LastSeparator(std::string_view path);
// The number of '\' and '/' in text.
int CountSeparators(std::string_view text);

} // namespace zel::integrity
