/// @file
/// The message catalog: texts by key, with the caller's default text as fallback.
#pragma once

#include "zeltoc/export.h"
#include "zeltoc/platform/unicode_string.h"

class ZEL_EXPORT ZELMsgCatalog {
  public:
    /// The text of key in the catalog file <catalog>.msg found along ZELMsgCatalogPath,
    /// with /p1 to /p4 replaced by the parameters; otherwise defaultText.
    static ZELUnicodeString BuildMessage(const ZELString& catalog, const ZELString& key,
                                         const ZELUnicodeString* params, int count,
                                         const ZELUnicodeString& defaultText);
};
