// Helpers of the inventory tests: fixture paths, inventories written on the fly, and the
// contents of a loaded inventory as plain values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/scratch.h"
#include "zeltoc/inst_toc.h"

namespace insttest {

inline std::string Fixture(const std::string& relative) {
    return std::string(ZEL_FIXTURES_DIR) + "/" + relative;
}

// The lines joined, each ended by a line feed.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// A code line of a unit of the OS "OSA" and GA level "GA3", in the form FormatLine writes.
inline std::string CodeLine(const std::string& pkg, const std::string& name,
                            const std::string& extras = "", const std::string& prereqs = "",
                            int spk = 0) {
    return "code:" + pkg + ":" + name + ":" + extras + ":" + prereqs +
           "::1:20120101120000:OSA:GA3:" + std::to_string(spk) + ":Label of " + name + ":";
}

struct Loaded {
    std::unique_ptr<ZELINSInstToc> inventory = std::make_unique<ZELINSInstToc>();
    int result = 0;
    std::string message;
};

inline Loaded Load(const std::string& path) {
    Loaded loaded;
    ZELUnicodeString message("untouched");
    loaded.result = loaded.inventory->InitInst(path.c_str(), message);
    loaded.message = message.str();
    return loaded;
}

// Name table t in order.
inline std::vector<std::string> Table(const ZELINSInstToc& inventory, int t) {
    std::vector<std::string> names;
    for (uint64_t i = 0; i < inventory.GetNbInstNames(t); ++i) {
        names.emplace_back(inventory.GetInstName(t, static_cast<int>(i)));
    }
    return names;
}

// Every entry in its text form, in inventory order.
inline std::vector<std::string> EntryLines(const ZELINSToc& toc) {
    std::vector<std::string> lines;
    for (int i = 0; i < toc.GetNbToc(); ++i) {
        ZELUnicodeString line;
        toc.GetEntry(i)->FormatLine(line);
        lines.push_back(line.str());
    }
    return lines;
}

} // namespace insttest
