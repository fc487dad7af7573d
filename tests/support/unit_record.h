// The TOC line parser as the tests and the fuzzer drive it: a line read as every loader
// reads it, and a record printed in one normal line with every field it answers.
#pragma once

#include <string>

#include "toc/fields.h"
#include "zeltoc/platform/token.h"
#include "zeltoc/unit_toc.h"

namespace zeltest {

// What every loader does before it hands a line to the parser.
inline std::string FillEmptyFields(const std::string& line) {
    return zel::FillEmptyFields(ZELUnicodeString(line)).str();
}

inline int Parse(const std::string& line, ZELINSUnitToc& record, std::string& message) {
    ZELToken token{ZELUnicodeString(FillEmptyFields(line))};
    ZELUnicodeString text;
    const int result = record.ParseLine(token, text);
    message = text.str();
    return result;
}

// Every field of a record, the derived ones included, in one line.
inline std::string Print(const ZELINSUnitToc& r) {
    std::string out = "type=" + std::to_string(r.GetType()) + " pkg=" + std::to_string(r.GetPkg()) +
                      " name=" + r.GetName() + " extras={";
    for (int i = 0; i < r.GetNbExtra(); ++i) {
        out += (i ? "," : "") + std::string(r.GetExtra(i));
    }
    out += "} prereqs={";
    for (int i = 0; i < r.GetNbPrereq(); ++i) {
        out += (i ? "," : "") + std::string(r.GetPrereq(i));
    }
    out += "} ifreqs={";
    for (int i = 0; i < r.GetNbIfreq(); ++i) {
        out +=
            (i ? "," : "") + std::string(r.GetIfreq(i)->condition) + "/" + r.GetIfreq(i)->required;
    }
    out += "} size=" + std::to_string(r.GetSize()) + " ts=" + r.GetTimestamp() +
           " os=" + r.GetOS() + " ga=" + r.GetGALevel() +
           " spk=" + std::to_string(r.GetSPKLevel()) + " hfx=" + std::to_string(r.GetHFXLevel()) +
           " label=" + (r.GetLabel() ? "[" + std::string(r.GetLabel()) + "]" : "null") + " slots={";
    for (int i = 0; i < r.GetNbSizeSlot(); ++i) {
        out += (i ? "," : "") + std::to_string(r.GetSizeSlot(i));
    }
    return out + "}";
}

} // namespace zeltest
