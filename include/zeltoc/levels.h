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
ZEL_EXPORT const char* ZELGetGALevel(const char* installPathList);
ZEL_EXPORT int ZELGetSPKLevel(const char* installPathList);
ZEL_EXPORT int ZELGetHFXLevel(const char* installPathList);
#ifdef __cplusplus
} // extern "C"
#endif
