// The TOC line parser: a line is read as every loader reads it (empty fields filled, then
// ParseLine). A line that parses formats to a normal form that parses again to the same
// record and formats to the same text: the form drops only what the format does not keep
// (blanks around fields and items, number texts that do not convert, the part of an
// if-requisite after a second '/').
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "support/unit_record.h"
#include "toc/fields.h"
#include "zeltoc/unit_toc.h"

namespace {

using zeltest::Parse;
using zeltest::Print;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelfuzz::QuietEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    // A loader hands the parser one line, without its line feed.
    line.resize(std::min(line.size(), line.find('\n')));

    ZELINSUnitToc parsed;
    std::string message;
    if (Parse(line, parsed, message) != 1) {
        if (message.empty()) {
            zelfuzz::Fail("a line is refused without a message: " + zelfuzz::Escaped(line));
        }
        return 0;
    }

    // The fields are C strings: text after a NUL byte is not part of the field, so a line
    // that holds one is only read, not compared.
    if (line.find('\0') != std::string::npos) {
        return 0;
    }
    ZELUnicodeString formatted;
    parsed.FormatLine(formatted);
    ZELINSUnitToc again;
    if (Parse(formatted.str(), again, message) != 1) {
        zelfuzz::Fail("the formatted line does not parse: " + zelfuzz::Escaped(formatted.str()) +
                      "\n    from: " + zelfuzz::Escaped(line) + "\n    message: " + message);
    }
    if (Print(again) != Print(parsed)) {
        zelfuzz::Fail(
            "the formatted line reads as another record\n    line:      " + zelfuzz::Escaped(line) +
            "\n    formatted: " + zelfuzz::Escaped(formatted.str()) + "\n    first:  " +
            zelfuzz::Escaped(Print(parsed)) + "\n    second: " + zelfuzz::Escaped(Print(again)));
    }
    ZELUnicodeString reformatted;
    again.FormatLine(reformatted);
    if (reformatted.str() != formatted.str()) {
        zelfuzz::Fail("formatting is not stable\n    line:  " + zelfuzz::Escaped(line) +
                      "\n    first:  " + zelfuzz::Escaped(formatted.str()) +
                      "\n    second: " + zelfuzz::Escaped(reformatted.str()));
    }
    return 0;
}
