/*
 * Gives callers the version text the library was compiled with.
 */
#include "zeltoc/version.h"

const char* ZELVersion(void) {
    return ZELTOC_VERSION_STRING;
}
