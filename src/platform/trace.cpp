#include "zeltoc/platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/split.h"

namespace {

// True when the comma-separated list names name, or holds "all".
bool Listed(std::string_view list, std::string_view name) {
    return !zel::ForEachPiece(list, ',', [&](std::string_view item) {
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        while (!item.empty() && item.back() == ' ') {
            item.remove_suffix(1);
        }
        return item.empty() || (item != name && item != "all");
    });
}

} // namespace

ZELTrace::ZELTrace(const char* name, const char* /*output*/, int /*size*/) {
    // Every output goes to standard error, the only one the library uses.
    const char* list = std::getenv("ZELTraceNames");
    active_ = list && name && Listed(list, name);
}

void ZELTrace::TraPrint(const char* format, ...) const {
    if (!active_ || !format) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}
