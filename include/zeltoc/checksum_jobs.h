/// @file
/// C++ additions to the file checksum and the control-file writer (zeltoc/checksum.h): the
/// checksum of a large file summed on several threads, and the writer telling how many
/// checksums it added.
#pragma once

#include <cstdint>

#include "zeltoc/export.h"

/// The checksum of the regular file at path, as ZELCalcCheckSum answers it (1 when it
/// cannot be read whole, and for what is not a regular file; ZELCheckSumOf tells a sum of 1
/// from those), computed on up to jobs
/// threads: a file larger than one slice (8 MiB) is read in slices in parallel and their
/// sums are added. jobs below 2: the caller's thread alone. Threads: any thread, at any time.
ZEL_EXPORT uint32_t ZELCalcCheckSumJobs(const char* path, int jobs);

/// ZELAddCheckSum, same arguments and results; added receives the number of checksums the
/// new control file has that the old one lacked (0 when the result is not 1). Threads: as
/// ZELAddCheckSum.
ZEL_EXPORT int ZELAddCheckSumCounted(const char* oldControl, const char* newControl,
                                     uint64_t& added);
