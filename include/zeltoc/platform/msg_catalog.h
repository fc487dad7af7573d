/// @file
/// The message catalog: texts by key, with the caller's default text as fallback.
#pragma once

#include "zeltoc/export.h"
#include "zeltoc/platform/unicode_string.h"

/// The messages of the library, by catalog and key, so that an installation can translate
/// or reword them without a rebuild. Threads: any thread, at any time (the catalog is read
/// at each call).
class ZEL_EXPORT ZELMsgCatalog {
  public:
    /// The text of key in the catalog file `CATALOG.msg` (CATALOG the catalog's name) found along
    /// ZELMsgCatalogPath, with /p1 to /p4 replaced by the parameters; otherwise defaultText.
    static ZELUnicodeString BuildMessage(const ZELString& catalog, const ZELString& key,
                                         const ZELUnicodeString* params, int count,
                                         const ZELUnicodeString& defaultText);
};
