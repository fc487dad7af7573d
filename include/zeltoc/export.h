/// @file
/// Symbol visibility of the library's interface.
#pragma once

/// @def ZEL_EXPORT
/// Marks a declaration as part of the library's interface: exported from the shared library
/// (the linker's version script lists exactly these), hidden otherwise.

#if defined(_WIN32)
#if defined(ZELTOC_BUILDING)
#define ZEL_EXPORT __declspec(dllexport)
#else
#define ZEL_EXPORT __declspec(dllimport)
#endif
#else
#define ZEL_EXPORT __attribute__((visibility("default")))
#endif

/// @def ZEL_PRINTF_FORMAT
/// Lets the compiler check a printf-style format against its arguments: the format is
/// parameter formatIndex (counted from 1, the object of a member function included) and the
/// arguments start at firstArg. Nothing where the compiler has no such check.
#if defined(__GNUC__) || defined(__clang__)
#define ZEL_PRINTF_FORMAT(formatIndex, firstArg)                                                   \
    __attribute__((format(printf, formatIndex, firstArg)))
#else
#define ZEL_PRINTF_FORMAT(formatIndex, firstArg)
#endif
