/// @file
/// File access by handle. Paths may use '\' or '/'; on Linux '\' becomes '/' before the
/// file system is touched. Text mode: a CR before a LF is dropped when reading.
///
/// Threads: handles are numbers of the process; files may be opened, used and closed on
/// several threads at once, each handle by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zeltoc/export.h"
#include "zeltoc/platform/unicode_string.h"

/// mode "r", "w" (create or empty) or "a" (append, create); 0 on success.
ZEL_EXPORT int ZELFOpen(const ZELUnicodeString& path, const char* mode, uint32_t& handle);
/// Closes the file of handle: 0, or -1 when the handle is not open or the close fails.
ZEL_EXPORT int ZELFClose(uint32_t handle);
/// 1 while something remains to read, 0 at the end.
ZEL_EXPORT int ZELFEof(uint32_t handle);
/// Reads one character into c: 0, or -1 at the end of the file or on failure.
ZEL_EXPORT int ZELFGetc(uint32_t handle, char& c);
/// At most size - 1 characters, the line feed kept, NUL-terminated; 0 on success,
/// non-zero at the end of the file or on failure.
ZEL_EXPORT int ZELFGets(char* buffer, int size, uint32_t handle);
/// Writes text without its NUL; written receives the bytes written. 0, or -1 on failure.
ZEL_EXPORT int ZELFPuts(const char* text, uint32_t handle, int& written);
/// Writes length bytes of data; written receives the bytes written. 0 when all were
/// written, -1 otherwise.
ZEL_EXPORT int ZELFWrite(uint32_t handle, const void* data, std::size_t length, int& written);
/// mode 0: 0 when the path exists.
ZEL_EXPORT int ZELFileAccess(const ZELUnicodeString& path, int mode);
