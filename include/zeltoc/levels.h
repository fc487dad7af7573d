/// @file
/// GA, service-pack and hot-fix levels of an installation, read from its PRESENT found
/// along a path list (directories separated by ';'), or "ZELInstallPath" when null.
#pragma once

#include "zeltoc/export.h"

#ifdef __cplusplus
extern "C" {
#endif
/// The GA level, owned by the library and valid until the next read; null when none
/// was ever read.
///
/// Each of the three functions reads the levels from the first "PRESENT" found along the
/// list: the GA level of its first line, the service-pack level from the name of its last
/// "code:SPK:" line and the hot-fix level from the name of its last "code:HFX:" line. With a
/// null list, the levels read before are answered without reading again. When no inventory
/// is found or its first line does not parse ("ZELINSInstToc.Error_Init" on standard error),
/// the levels of the last read stand. A read that fails on its own (no memory) leaves them
/// too, says why on standard error, and leaves the next call to read again.
///
/// Threads: the levels are one for the process: the three functions are called from one
/// thread at a time, and not while ZELIsInstalled or ZELLocatePresent runs.
ZEL_EXPORT const char* ZELGetGALevel(const char* installPathList);
/// The service-pack level, read as ZELGetGALevel() reads; 0 when the inventory has no
/// service pack, or when none was ever read.
ZEL_EXPORT int ZELGetSPKLevel(const char* installPathList);
/// The hot-fix level, read as ZELGetGALevel() reads; 0 when the inventory has no hot fix.
ZEL_EXPORT int ZELGetHFXLevel(const char* installPathList);
#ifdef __cplusplus
} // extern "C"
#endif
