#include "zeltoc/platform/replace_file.h"

#include <string>

#include "platform/atomic_file.h"
#include "platform/message.h"

extern "C" int ZELReplaceFile(const char* path, const void* data, size_t length) {
    try {
        const std::string given = path ? path : "";
        const std::string content(static_cast<const char*>(data), data ? length : 0);
        switch (zel::ReplaceFileAtomically(given, content)) {
        case zel::ReplaceResult::Ok:
            return 0;
        case zel::ReplaceResult::OpenFailed:
            return 1;
        case zel::ReplaceResult::BadTarget:
            // Told here: the result alone cannot say which link leads nowhere.
            zel::PrintToStderr(zel::TargetRefusal(given, zel::ResolveWriteTarget(given)));
            return 3;
        case zel::ReplaceResult::WriteFailed:
        // Nothing here refuses the content; a refusal would be a failed write too.
        case zel::ReplaceResult::Refused:
            break;
        }
        return 2;
    } catch (...) {
        // No copy of the content could be made: nothing was written.
        return 1;
    }
}
