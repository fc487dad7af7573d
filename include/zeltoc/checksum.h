/// @file
/// File checksums and control files.
#pragma once

#include <stdint.h> // NOLINT(modernize-deprecated-headers): C callers read this header too

#include "zeltoc/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/// Why a checksum could not be made (ZELCheckSumValue::status).
enum ZELCheckSumStatus {
    ZELCHECKSUM_OK = 0,          ///< sum holds the checksum
    ZELCHECKSUM_NOT_FOUND = 1,   ///< the path, or a directory on it, does not exist
    ZELCHECKSUM_OPEN_FAILED = 2, ///< it cannot be opened (permission, a loop, a long name...)
    ZELCHECKSUM_NOT_REGULAR = 3, ///< a directory, a device, a FIFO or a socket
    ZELCHECKSUM_READ_FAILED = 4  ///< fewer bytes than its status announced could be read
};

/// A checksum as a value: the sum and the status apart, so that a file whose bytes sum to 1
/// is told from one that cannot be read.
typedef struct ZELCheckSumValue {
    uint32_t sum;   ///< the sum of the bytes modulo 2^32 when status is ZELCHECKSUM_OK; else 0
    int32_t status; ///< a ZELCheckSumStatus
    int32_t error;  ///< the system's errno of the failure; 0 when there is none to tell
} ZELCheckSumValue;

/// The checksum of the regular file at path (null or empty: not found), read on up to jobs
/// threads: a file larger than one slice (8 MiB) is read in slices in parallel. jobs below
/// 2: the caller's thread alone. May be called from several threads at once.
ZEL_EXPORT ZELCheckSumValue ZELCheckSumOf(const char* path, int jobs);

/// The checksum of the bytes read from the open descriptor fd until its end (standard input,
/// a pipe): status ZELCHECKSUM_READ_FAILED with the system's errno when a read fails. The
/// descriptor is left open, at its end. Threads: any thread; one reader of fd at a time.
ZEL_EXPORT ZELCheckSumValue ZELCheckSumOfDescriptor(int fd);

/// The sum of the file's bytes modulo 2^32; 0 for an empty file; 1 when the file cannot
/// be read whole (a sum of 1 cannot be told from a failure: ZELCheckSumOf tells them apart).
/// Threads: any thread, at any time.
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
