/// @file
/// The version of the library these headers belong to. A program compiled against one version
/// may run with a later library of the same major version: ZELVersion tells which it got.
#pragma once

#include "zeltoc/export.h"

#define ZELTOC_VERSION_MAJOR 1
#define ZELTOC_VERSION_MINOR 0
#define ZELTOC_VERSION_PATCH 0
// "MAJOR.MINOR.PATCH"
#define ZELTOC_VERSION_STRING "1.0.0"
// One number that grows with every release: MAJOR * 10000 + MINOR * 100 + PATCH.
#define ZELTOC_VERSION_NUMBER                                                                      \
    (ZELTOC_VERSION_MAJOR * 10000 + ZELTOC_VERSION_MINOR * 100 + ZELTOC_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/// The version text of the library loaded at run time ("1.0.0"); a constant, never released.
ZEL_EXPORT const char* ZELVersion(void);

#ifdef __cplusplus
} // extern "C"
#endif
