#include <new>
#include <string>

#include "platform/atomic_file.h"
#include "platform/message.h"
#include "zeltoc/inst_toc.h"

namespace {

// The previous version is kept beside the new one, under this name.
constexpr const char* kPreviousPresent = "PRESENT-old";

ZELUnicodeString WriteFailure(const std::string& line, const char* path) {
    return zel::Message("ZELINSInstToc.ErrorWritePresent", {line, path},
                        "Error writing in file PRESENT");
}

} // namespace

int ZELINSInstToc::UpdatePresent(const char* path, ZELUnicodeString& message) {
    if (!path) {
        message =
            zel::Message("ZELINSInstToc.ErrorOpenPresent", {"", ""}, "Error opening file PRESENT");
        return -1;
    }
    try {
        // Writing an inventory whose load failed would empty the file: refuse it before
        // anything is touched.
        if (nbToc < 0) {
            message = WriteFailure("", path);
            return -1;
        }
        std::string content;
        ZELUnicodeString line;
        for (int i = 0; i < nbToc && static_cast<std::size_t>(i) < entries.size(); ++i) {
            if (entries[static_cast<std::size_t>(i)].FormatLine(line) != 1) {
                throw std::bad_alloc();
            }
            content.append(line.str());
            content.push_back('\n');
        }
        switch (zel::ReplaceFileAtomically(path, content, kPreviousPresent)) {
        case zel::ReplaceResult::Ok:
            return 1;
        case zel::ReplaceResult::OpenFailed:
            message = zel::Message("ZELINSInstToc.ErrorOpenPresent", {path, ""},
                                   "Error opening file PRESENT");
            return -1;
        case zel::ReplaceResult::WriteFailed:
            break;
        }
        // The file goes out whole, so no single line is the one that failed.
        message = WriteFailure("", path);
        return -1;
    } catch (...) {
        try {
            message = WriteFailure("", path);
        } catch (...) {
            // Out of memory even for the message: the result still tells.
        }
        return -1;
    }
}
