/// @file
/// Environment, component suffixes and product-line texts.
#pragma once

#include "zeltoc/export.h"
#include "zeltoc/platform/unicode_string.h"

/// The value of an environment variable, or null when unset. Threads: any thread, while no
/// thread changes the environment (setenv, putenv).
ZEL_EXPORT const char* ZELGetEnv(const char* name);

/// The kinds of component the documentation installer names. Any thread, at any time.
class ZEL_EXPORT ZELComponent {
  public:
    /// The name suffix of a kind of component: 8 documentation products ("Doc.prd"),
    /// 6 code products (".prd"); "" for any other type.
    static const char* GetExtension(int componentType);
};

/// Product-line texts from the file named by ZELProductLineFile (lines LINE.label=,
/// LINE.copyright=, LINE.homepage=); an empty text when not listed. The file is read at
/// each call; when it cannot be read, the text is empty and standard error says why.
/// Threads: any thread, at any time.
class ZEL_EXPORT ZELSysEnvManager {
  public:
    /// The text of the line "productLine.label=".
    static ZELUnicodeString GetLabelForProductLine(const char* productLine);
    /// The text of the line "productLine.copyright=".
    static ZELUnicodeString GetCopyRigthForProductLine(const char* productLine);
    /// The text of the line "productLine.homepage=".
    static ZELUnicodeString GetDocHomepageForProductLine(const char* productLine);
};

/// The documentation interface's message box: standard error on Linux. Any thread.
ZEL_EXPORT void ZELMessageBox(const char* text);
