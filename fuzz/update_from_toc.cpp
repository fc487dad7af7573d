// Recording items in PRESENT from a medium's TOC: UpdatePresentFromToc on a fuzzed TOC
// file and PRESENT, with the documentation installer's state loaded from the same files
// first, as the installer does. The input has sections:
//   [medium]     the medium's TOC file
//   [inventory]  the PRESENT file (none without it)
//   [pcfg]       the PCFG.list beside PRESENT (none without it)
//   [request]    "names A B ...": the items recorded, one after the other (default: the
//                names of the medium's first lines)
// After each call: a failure leaves PRESENT as it was; a success leaves it as it was, or
// with the item's TOC line (less its medium fields) as a new last line, or with names
// added to the product's own line; an inventory that changed still loads, and the one
// before it is kept as PRESENT-old; no temporary file stays.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "zeltoc/docapi.h"
#include "zeltoc/inst_toc.h"

namespace {

namespace fs = std::filesystem;

using zelfuzz::Escaped;
using zelfuzz::Fail;

constexpr std::size_t kMaxDefaultNames = 4;

std::optional<std::string> ReadIfThere(const std::string& path) {
    std::error_code error;
    if (!fs::exists(path, error)) {
        return std::nullopt;
    }
    return zelfuzz::ReadFile(path);
}

void Remove(const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Field n (from 1) of a line, between its (n-1)th and nth ':'; empty when it has fewer.
std::string_view Field(std::string_view line, int n) {
    std::size_t start = 0;
    for (int k = 1; k < n; ++k) {
        const std::size_t colon = line.find(':', start);
        if (colon == std::string_view::npos) {
            return {};
        }
        start = colon + 1;
    }
    return line.substr(start, line.find(':', start) - start);
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The records a TOC line can give PRESENT: the line as the platform reads it (text mode: a
// carriage return before the line feed dropped; a NUL ending what a read hands back), less
// its three medium fields.
std::vector<std::string> Records(const std::string& toc) {
    std::vector<std::string> records;
    const std::vector<std::string> lines = zelfuzz::TextLines(toc);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        const bool lastWithoutLineFeed = i + 1 == lines.size() && toc.back() != '\n';
        if (!lastWithoutLineFeed && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        for (const std::string& read : {line, line.substr(0, line.find('\0'))}) {
            std::size_t at = 0;
            for (int k = 0; k < 3 && at != std::string::npos; ++k) {
                at = read.find(':', at);
                at = at == std::string::npos ? at : at + 1;
            }
            if (at != std::string::npos) {
                records.push_back(read.substr(at));
            }
        }
    }
    return records;
}

bool Loads(const std::string& path) {
    ZELINSInstToc inst;
    ZELUnicodeString message;
    return inst.InitInst(path.c_str(), message) == 1;
}

// The new content is the old one with one line added at its end: a line of the TOC.
bool IsAppended(const std::string& before, const std::string& after, const std::string& toc) {
    std::string base = before;
    if (!base.empty() && base.back() != '\n') {
        base.push_back('\n');
    }
    if (after.size() <= base.size() || after.compare(0, base.size(), base) != 0 ||
        after.back() != '\n') {
        return false;
    }
    const std::string added = after.substr(base.size(), after.size() - base.size() - 1);
    const std::vector<std::string> records = Records(toc);
    return added.find('\n') == std::string::npos &&
           std::find(records.begin(), records.end(), added) != records.end();
}

// The new content is the old one with names inserted into one line: the product's own.
bool IsMerged(const std::string& before, const std::string& after, const std::string& name) {
    const std::vector<std::string> oldLines = zelfuzz::TextLines(before);
    const std::vector<std::string> newLines = zelfuzz::TextLines(after);
    if (oldLines.size() != newLines.size() || before.back() != after.back()) {
        return false;
    }
    int changed = 0;
    for (std::size_t i = 0; i < oldLines.size(); ++i) {
        const std::string& was = oldLines[i];
        const std::string& now = newLines[i];
        if (was == now) {
            continue;
        }
        ++changed;
        if (now.size() <= was.size() || Trimmed(Field(was, 2)) != "PDO" ||
            Trimmed(Field(was, 3)) != name) {
            return false;
        }
        std::size_t prefix = 0;
        while (prefix < was.size() && was[prefix] == now[prefix]) {
            ++prefix;
        }
        const std::size_t inserted = now.size() - was.size();
        if (now.compare(prefix + inserted, std::string::npos, was, prefix, std::string::npos) !=
                0 ||
            now.substr(prefix, inserted).find(':') != std::string::npos) {
            return false;
        }
    }
    return changed == 1;
}

// Records one item, with the documentation inventory loaded from PRESENT first unless it
// is loaded already and PRESENT has not changed since; answers whether PRESENT changed.
bool Record(const std::string& toc, const std::string& tocPath, const std::string& name,
            const std::string& dir, bool inventoryLoaded) {
    const std::string presentPath = dir + "/PRESENT";
    const std::string oldPath = dir + "/PRESENT-old";
    const std::optional<std::string> before = ReadIfThere(presentPath);
    const std::optional<std::string> oldBefore = ReadIfThere(oldPath);

    if (!inventoryLoaded) {
        SetDocPresentFile(presentPath.c_str());
    }
    const int result = UpdatePresentFromToc(tocPath.c_str(), name.c_str(), presentPath.c_str());

    const std::string what =
        "UpdatePresentFromToc of " + Escaped(name) + " (result " + std::to_string(result) + ")";
    const std::optional<std::string> after = ReadIfThere(presentPath);
    for (const auto& item : fs::directory_iterator(dir)) {
        const std::string file = item.path().filename().string();
        if (file != "PRESENT" && file != "PRESENT-old" && file != "PCFG.list" &&
            file.find("lock") == std::string::npos) {
            Fail(what + " leaves " + Escaped(file) + " beside PRESENT");
        }
    }
    if (result > 0) {
        Fail(what + ": not a result of the function");
    }
    if (after == before) {
        if (ReadIfThere(oldPath) != oldBefore) {
            Fail(what + " leaves PRESENT as it was and replaces PRESENT-old");
        }
        return false;
    }
    if (result != 0) {
        Fail(what + " fails and changes PRESENT");
    }
    if (!after) {
        Fail(what + " removes PRESENT");
    }
    if (before && ReadIfThere(oldPath) != before) {
        Fail(what + " replaces PRESENT and does not keep the old one as PRESENT-old");
    }
    const std::string was = before.value_or("");
    // A last line without its line feed gets one, when it then loads as the item's entry.
    const std::string ended = !was.empty() && was.back() != '\n' ? was + "\n" : was;
    if (!IsAppended(was, *after, toc) && !(before && IsMerged(ended, *after, name)) &&
        !(before && *after == ended)) {
        Fail(what + " makes of\n    " + Escaped(was) + "\n    the inventory\n    " +
             Escaped(*after));
    }
    if (!Loads(presentPath)) {
        Fail(what + " leaves an inventory that does not load:\n    " + Escaped(*after));
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelfuzz::QuietEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<zelfuzz::Section> sections =
        zelfuzz::SplitSections(std::string_view(reinterpret_cast<const char*>(data), size));
    const zelfuzz::Section* medium = zelfuzz::FindSection(sections, "medium");
    const zelfuzz::Section* inventory = zelfuzz::FindSection(sections, "inventory");
    const zelfuzz::Section* pcfg = zelfuzz::FindSection(sections, "pcfg");
    const std::string toc = medium ? medium->text : std::string();

    const std::string dir = zelfuzz::ScratchDir() + "/upd/control";
    const std::string tocPath = zelfuzz::WriteFile("upd/medium/TOC", toc);
    for (const char* file : {"PRESENT", "PRESENT-old", "PCFG.list"}) {
        Remove(dir + "/" + file);
    }
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    if (inventory) {
        zelfuzz::WriteFile("upd/control/PRESENT", inventory->text);
    }
    if (pcfg) {
        zelfuzz::WriteFile("upd/control/PCFG.list", pcfg->text);
    }

    bool named = false;
    std::vector<std::string> names =
        zelfuzz::Setting(zelfuzz::FindSection(sections, "request"), "names", &named);
    if (!named) {
        for (const std::string& line : zelfuzz::TextLines(toc)) {
            if (names.size() < kMaxDefaultNames) {
                names.emplace_back(Trimmed(Field(line, 6)));
            }
        }
    }
    // The installer's state, loaded from the same files: the medium once, the inventory
    // again after each change.
    SetDocTocFile(tocPath.c_str());
    bool inventoryLoaded = false;
    for (const std::string& name : names) {
        // The function takes the name as a C string.
        inventoryLoaded =
            !Record(toc, tocPath, name.substr(0, name.find('\0')), dir, inventoryLoaded);
    }
    Delete_MediaDocToc();
    Delete_MediaPDO();
    Delete_InstallDocToc();
    Delete_InstalledPDO();
    Delete_FWKinPRESENT();
    return 0;
}
