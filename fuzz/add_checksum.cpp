// The control-file writer: ZELAddCheckSum reads a unit's control file and writes a new one
// with the missing checksums. The input is the old control file, os/control/KLM of a small
// installation that holds os/bin/a.dll and os/data/c.QMidx. When the writer answers 1, the
// new file has the old lines in their order, each as it was or followed by one space and
// a decimal checksum; otherwise nothing is written. No temporary file is ever left.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "zeltoc/checksum.h"

namespace {

// The lines of a text, each without its LF; a last line without a LF counts.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// The text as the writer reads it, in text mode: a CR right before a LF dropped.
std::string TextMode(const std::string& text) {
    std::string read;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            read.push_back(text[i]);
        }
    }
    return read;
}

bool IsOldLineWithCheckSum(const std::string& oldLine, const std::string& newLine) {
    if (newLine == oldLine) {
        return true;
    }
    if (newLine.size() < oldLine.size() + 2 || newLine.compare(0, oldLine.size(), oldLine) != 0 ||
        newLine[oldLine.size()] != ' ') {
        return false;
    }
    return newLine.find_first_not_of("0123456789", oldLine.size() + 1) == std::string::npos;
}

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        names.push_back(item.path().filename().string());
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelfuzz::QuietEnvironment();
    zelfuzz::WriteFile("inst/os/bin/a.dll", "abc");
    zelfuzz::WriteFile("inst/os/data/c.QMidx", "index");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string old(reinterpret_cast<const char*>(data), size);
    const std::string controlDir = zelfuzz::ScratchDir() + "/inst/os/control";
    const std::string newPath = controlDir + "/KLM.new";
    std::error_code ignored;
    std::filesystem::remove(newPath, ignored);
    const std::string oldPath = zelfuzz::WriteFile("inst/os/control/KLM", old);

    const int result = ZELAddCheckSum(oldPath.c_str(), newPath.c_str());

    const bool written = std::filesystem::exists(newPath);
    const std::vector<std::string> listing = Listing(controlDir);
    if (listing.size() != (written ? 2u : 1u)) {
        std::string names;
        for (const std::string& name : listing) {
            names += " " + zelfuzz::Escaped(name);
        }
        zelfuzz::Fail("the control directory holds" + names);
    }
    if (result != 1) {
        if (result != 0 && result != -1) {
            zelfuzz::Fail("ZELAddCheckSum answers " + std::to_string(result));
        }
        if (written) {
            zelfuzz::Fail("ZELAddCheckSum answers " + std::to_string(result) +
                          " and wrote a new file");
        }
        return 0;
    }
    if (!written) {
        zelfuzz::Fail("ZELAddCheckSum answers 1 and wrote nothing");
    }
    // The old file as the writer read it, the new one byte for byte.
    const std::vector<std::string> oldLines = Lines(TextMode(old));
    const std::vector<std::string> newLines = Lines(zelfuzz::ReadFile(newPath));
    if (newLines.size() != oldLines.size()) {
        zelfuzz::Fail("the new control file has " + std::to_string(newLines.size()) +
                      " lines for " + std::to_string(oldLines.size()));
    }
    for (std::size_t i = 0; i < oldLines.size(); ++i) {
        if (!IsOldLineWithCheckSum(oldLines[i], newLines[i])) {
            zelfuzz::Fail("line " + std::to_string(i + 1) + " " + zelfuzz::Escaped(oldLines[i]) +
                          " became " + zelfuzz::Escaped(newLines[i]));
        }
    }
    return 0;
}
