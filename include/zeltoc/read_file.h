/// @file
/// Reading text files line by line, and measuring them before they are read.
#pragma once

#include <cstdint>
#include <memory>

#include "zeltoc/export.h"
#include "zeltoc/platform/unicode_string.h"

/// A text file read line by line, of any line length. A line is read as the file holds it,
/// its line feed kept; the last line may lack one. Threads: different objects may read on
/// several threads at once, unless they are copies of one another (copies share the open
/// file and its position): one thread at a time for those.
class ZEL_EXPORT VORReadFile {
  public:
    /// status receives the result of opening (0 when the file is open).
    VORReadFile(ZELUnicodeString path, int& status);
    /// Copies share the open file; it is closed when the last of them goes.
    VORReadFile(const VORReadFile&) = default;
    /// Shares the other's open file, letting go of this one's.
    VORReadFile& operator=(const VORReadFile&) = default;
    virtual ~VORReadFile();

    /// 0 when a line (of any length, its line feed kept) was read; otherwise the
    /// non-zero result of the read; 0x80004005 when no file is open.
    int GetNextLine(ZELUnicodeString& line);

  private:
    struct Handle;
    std::shared_ptr<Handle> fd_;
};

extern "C" {
/// Number of lines (line feeds) and longest line (with its line feed) plus 32; returns
/// the latter. 32 and 0 lines when the file cannot be opened.
/// Threads: any thread, at any time (this function and the next).
ZEL_EXPORT int ZELInsFicGetInfo(ZELUnicodeString& path, int& nbLines, int& longestLine);
/// The longest line plus 32, as above.
ZEL_EXPORT int ZELInsFicMaxSizeLine(ZELUnicodeString& path);
}
