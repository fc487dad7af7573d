/*
 * Words two load failures, handing Message a key, the values as strings and an English text
 * already formatted with them.
 */
#include "toc/toc_load.h"

#include "platform/message.h"

namespace zel {

ZELUnicodeString LineInitFailedMessage(const char* owner, int number, const std::string& path,
                                       const std::string& shown, const ZELUnicodeString& error) {
    const std::string key = std::string(owner) + ".Error_Init";
    // The inserts carry path itself, while the English text prints shown.
    ZELUnicodeString message = Message(
        key.c_str(), {std::to_string(number), path},
        Format("%s: Init of line number %d from %s failed\n", owner, number, shown.c_str()));
    // The English text ends in a newline, so error starts on a new line.
    message.Append(error);
    return message;
}

ZELUnicodeString AllocateFailedMessage(int count, const std::string& path) {
    return Message(
        "ZELINSToc.Error_Allocate", {std::to_string(count), path},
        Format("ZELINSToc::Init unable to allocate %d entries from %s\n", count, path.c_str()));
}

} // namespace zel
