// Texts that the platform keeps per product line, handed to the documentation installer.
#include "docapi/doc_state.h"
#include "zeltoc/docapi.h"
#include "zeltoc/platform/env.h"

namespace {

// Copies the platform's text for the product line into buffer; the caller owns only its copy.
int CopyProductLineText(ZELUnicodeString (*lookup)(const char*), const char* productLine,
                        char* buffer) {
    try {
        const ZELUnicodeString line(productLine ? productLine : "");
        const ZELUnicodeString text = lookup(line.ConvertToChar());
        zel::docapi::CopyOut(text.ConvertToChar(), buffer);
    } catch (...) {
        zel::docapi::CopyOut("", buffer);
    }
    return 0;
}

} // namespace

extern "C" {

int GetLabelFromProductLine(const char* productLine, char* buffer) {
    return CopyProductLineText(&ZELSysEnvManager::GetLabelForProductLine, productLine, buffer);
}

int GetCopyrightFromProductLine(const char* productLine, char* buffer) {
    return CopyProductLineText(&ZELSysEnvManager::GetCopyRigthForProductLine, productLine, buffer);
}

int GetDocHomepageFromProductLine(const char* productLine, char* buffer) {
    return CopyProductLineText(&ZELSysEnvManager::GetDocHomepageForProductLine, productLine,
                               buffer);
}

} // extern "C"
