/// @file
/// A file replaced whole, never seen half written: for state and report files that another
/// program reads at any moment.
#pragma once

#include <stddef.h> // NOLINT(modernize-deprecated-headers): C callers read this header too

#include "zeltoc/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/// Replaces the file at path ('\' or '/') with the length bytes at data: a temporary file
/// beside it (named after it, with ".tmp" and six letters added) is written, flushed and
/// synced, then renamed over it, so that a reader finds the old file or the new one, whole.
/// The temporary file is readable by its writer only until its content is whole; the new
/// file then keeps the owner and permissions of the one it replaces. 0 on success; 1 when
/// the temporary file cannot be created; 2 when it cannot be written or renamed (it is
/// removed, and the old file stays as it was); 3 when path (after its symbolic links) is
/// not a regular file (a directory, device, FIFO or socket), is a symbolic link to nothing,
/// or lies in what is not a directory: nothing is created, nothing changed, and the reason
/// is written on standard error.
/// Threads: several threads at once, on different paths.
ZEL_EXPORT int ZELReplaceFile(const char* path, const void* data, size_t length);

#ifdef __cplusplus
} // extern "C"
#endif
