// The message catalog: BuildMessage looks a key up in a catalog file found along
// ZELMsgCatalogPath. The input is the key on its first line, the parameters on the second
// ("N|p1|p2|p3|p4", N the count, '-' for -1), and the catalog file after them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "zeltoc/platform/msg_catalog.h"

namespace {

std::string_view NextLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelfuzz::QuietEnvironment();
    ::setenv("ZELMsgCatalogPath", ("/nonexistent:" + zelfuzz::ScratchDir()).c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string key(NextLine(rest));
    std::string_view paramLine = NextLine(rest);

    int count = 0;
    if (!paramLine.empty()) {
        const char n = paramLine.front();
        count = n == '-' ? -1 : (n >= '0' && n <= '4' ? n - '0' : 0);
        paramLine.remove_prefix(1);
    }
    ZELUnicodeString params[4];
    for (ZELUnicodeString& param : params) {
        if (!paramLine.empty() && paramLine.front() == '|') {
            paramLine.remove_prefix(1);
        }
        const std::size_t bar = paramLine.find('|');
        param = ZELUnicodeString(std::string(paramLine.substr(0, bar)));
        paramLine = bar == std::string_view::npos ? std::string_view() : paramLine.substr(bar);
    }
    zelfuzz::WriteFile("fz.msg", rest);

    const ZELUnicodeString fallback("default text /p1");
    const ZELUnicodeString text = ZELMsgCatalog::BuildMessage(
        ZELString("fz"), ZELString(key.c_str()), params, count, fallback);
    // The catalog is asked for the key as a C string; a key that no line holds gets the
    // default text.
    const std::string asked(key.c_str());
    if (!asked.empty() && rest.find(asked) == std::string_view::npos && !(text == fallback)) {
        zelfuzz::Fail("a key absent from the catalog gets " + zelfuzz::Escaped(text.str()));
    }
    return 0;
}
