// What the loaders of TOC files (inventory and medium) share: the messages of a load that
// fails, and the guard a load runs under.
#pragma once

#include <new>
#include <string>

#include "zeltoc/platform/unicode_string.h"

namespace zel {

// Line number (from 1) of path, shown as shown, does not read as owner's kind of line: key
// "<owner>.Error_Init", the entry's error after it.
ZELUnicodeString LineInitFailedMessage(const char* owner, int number, const std::string& path,
                                       const std::string& shown, const ZELUnicodeString& error);
// No memory for count entries of path.
ZELUnicodeString AllocateFailedMessage(int count, const std::string& path);

// Runs load (answering 1, or -1 after fail()) so that running out of memory, or any other
// exception, is a failed load: noMemory() records it, fail() undoes the load and answers.
// A bad_alloc also sets message, for count entries (read when it is thrown) of path.
template <class Load, class NoMemory, class Fail>
int GuardedLoad(const char* path, const int& count, ZELUnicodeString& message, Load load,
                NoMemory noMemory, Fail fail) {
    try {
        return load();
    } catch (const std::bad_alloc&) {
        noMemory();
        message = AllocateFailedMessage(count, path);
        return fail();
    } catch (...) {
        noMemory();
        return fail();
    }
}

} // namespace zel
