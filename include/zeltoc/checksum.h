/// @file
/// File checksums and control files.
#pragma once

#include <stdint.h> // NOLINT(modernize-deprecated-headers): C callers read this header too

#include "zeltoc/export.h"

#ifdef __cplusplus
extern "C" {
#endif
/// The sum of the file's bytes modulo 2^32; 0 for an empty file; 1 when the file cannot
/// be read whole (a sum of 1 cannot be told from a failure). Threads: any thread, at any
/// time.
ZEL_EXPORT uint32_t ZELCalcCheckSum(const char* path);
/// Writes newControl from oldControl, adding the missing checksums, holding the lock of
/// newControl (zeltoc/present_lock.h) throughout. 1 written; 0 cannot open or write, or
/// another writer held the lock past the wait ("ZELCheckSum.locked", naming its pid;
/// message on standard error); -1 old file unreadable or a malformed checksum (nothing
/// written). Threads: several threads at once, on different files; writers of one file wait
/// for its lock.
ZEL_EXPORT int ZELAddCheckSum(const char* oldControl, const char* newControl);
#ifdef __cplusplus
} // extern "C"
#endif
