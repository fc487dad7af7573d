#include "zeltoc/platform/env.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "platform/message.h"
#include "platform/regular_file.h"
#include "platform/split.h"

namespace {

// The text of LINE.field=text in the file named by ZELProductLineFile; "" when unlisted.
ZELUnicodeString ProductLineText(const char* productLine, std::string_view field) {
    try {
        const char* file = std::getenv("ZELProductLineFile");
        std::string content;
        if (!productLine || !file) {
            return ZELUnicodeString();
        }
        const zel::ReadStatus read = zel::ReadRegularFile(file, content);
        if (read != zel::ReadStatus::Ok) {
            // A file that is there but cannot be read (or no memory to read it) is said so;
            // the text is empty all the same.
            if (read != zel::ReadStatus::NotFound) {
                zel::PrintFailure("ZELSysEnvManager.Error_Read",
                                  "ZELSysEnvManager: the product-line texts of %s could not be "
                                  "read (%s)",
                                  productLine, file);
            }
            return ZELUnicodeString();
        }
        const std::string wanted = std::string(productLine) + "." + std::string(field);
        ZELUnicodeString text;
        zel::ForEachPiece(content, '\n', [&](std::string_view line) {
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            const std::size_t equal = line.find('=');
            if (equal != std::string_view::npos && line.substr(0, equal) == wanted) {
                text = ZELUnicodeString(std::string(line.substr(equal + 1)));
                return false;
            }
            return true;
        });
        return text;
    } catch (const std::exception& failure) {
        // The empty text stands, but not unexplained; the next call reads the file again.
        zel::PrintFailure("ZELSysEnvManager.Error_Read",
                          "ZELSysEnvManager: the product-line texts of %s could not be read (%s)",
                          productLine, failure.what());
    } catch (...) {
        zel::PrintFailure("ZELSysEnvManager.Error_Read",
                          "ZELSysEnvManager: the product-line texts of %s could not be read (%s)",
                          productLine, "unknown failure");
    }
    return ZELUnicodeString();
}

} // namespace

const char* ZELGetEnv(const char* name) {
    // The pointer leads into the environment itself: it is not the caller's to free, and a later
    // change of the variable may invalidate it.
    return name ? std::getenv(name) : nullptr;
}

const char* ZELComponent::GetExtension(int componentType) {
    switch (componentType) {
    case 8:
        return "Doc.prd";
    case 6:
        return ".prd";
    default:
        return "";
    }
}

ZELUnicodeString ZELSysEnvManager::GetLabelForProductLine(const char* productLine) {
    return ProductLineText(productLine, "label");
}

ZELUnicodeString ZELSysEnvManager::GetCopyRigthForProductLine(const char* productLine) {
    return ProductLineText(productLine, "copyright");
}

ZELUnicodeString ZELSysEnvManager::GetDocHomepageForProductLine(const char* productLine) {
    return ProductLineText(productLine, "homepage");
}

void ZELMessageBox(const char* text) {
    std::fputs(text ? text : "", stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
