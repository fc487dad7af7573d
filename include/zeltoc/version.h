/// @file
/// The version of the library these headers belong to. A program compiled against one version
/// may run with a later library of the same major version: ZELVersion tells which it got.
#pragma once

#include "zeltoc/export.h"

/// The major version: the soname's number; it changes when the interface breaks.
#define ZELTOC_VERSION_MAJOR 1
/// The minor version: it grows when the interface grows.
#define ZELTOC_VERSION_MINOR 0
/// The patch level: fixes that leave the interface as it is.
#define ZELTOC_VERSION_PATCH 0
/// The version of these headers, "MAJOR.MINOR.PATCH".
#define ZELTOC_VERSION_STRING "1.0.0"
/// One number that grows with every release: MAJOR * 10000 + MINOR * 100 + PATCH.
#define ZELTOC_VERSION_NUMBER                                                                      \
    (ZELTOC_VERSION_MAJOR * 10000 + ZELTOC_VERSION_MINOR * 100 + ZELTOC_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/// The version text of the library loaded at run time ("1.0.0"); a constant, never released.
/// Any thread, at any time.
ZEL_EXPORT const char* ZELVersion(void);

#ifdef __cplusplus
} // extern "C"
#endif
