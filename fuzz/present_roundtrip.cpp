// The inventory's round trip: what UpdatePresent writes loads back equal. The input is a
// PRESENT file (and, after a line "=PCFG.list=", the PCFG.list beside it), as for the
// inventory load. An inventory that loads
//   - holds one entry a line of its file: no line is lost or merged into another;
//   - written to another file, loads back with the same entries, field for field, the
//     same header levels and the same name tables, and writes the same bytes again;
//   - written back over its own file, keeps the file it replaced as PRESENT-old, or, when
//     the file's last line has no line feed, is refused and leaves the file as it was;
//   - less one of its entries (Remove), writes the lines of the others, in their order.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/unit_record.h"
#include "toc/fields.h"
#include "zeltoc/inst_toc.h"

namespace {

using zelfuzz::Escaped;
using zelfuzz::Fail;

// Everything a loaded inventory answers, in one text.
std::string Describe(const ZELINSInstToc& inst) {
    std::string text =
        "os=" + zel::NameOf(inst.GetOS()) + " ga=" + zel::NameOf(inst.GetGALevel()) +
        " spk=" + std::to_string(inst.GetSPKLevel(1)) + "/" + std::to_string(inst.GetSPKLevel(0)) +
        " hfx=" + std::to_string(inst.GetHFXLevel()) + ":" + zel::NameOf(inst.GetHFXName()) + "\n";
    for (int i = 0; i < inst.GetNbToc(); ++i) {
        const ZELINSUnitToc* entry = inst.GetEntry(i);
        text += zeltest::Print(*entry) + " max=" + std::to_string(entry->GetMaxSPKLevel()) + "\n";
    }
    for (int table = 0; table < zel::kTypeCount; ++table) {
        text += "table " + std::to_string(table) + ":";
        for (uint64_t n = 0; n < inst.GetNbInstNames(table); ++n) {
            text += " " + zel::NameOf(inst.GetInstName(table, static_cast<int>(n)));
        }
        text += "\n";
    }
    return text;
}

// The lines a load reads: each ended by a line feed; a last one without it is not one.
std::size_t LineCount(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += c == '\n' ? 1 : 0;
    }
    return count;
}

std::string Formatted(const ZELINSUnitToc& entry) {
    ZELUnicodeString line;
    entry.FormatLine(line);
    return line.str() + "\n";
}

void Write(ZELINSInstToc& inst, const std::string& path, const std::string& what) {
    ZELUnicodeString message;
    if (inst.UpdatePresent(path.c_str(), message) != 1) {
        Fail(what + ": UpdatePresent fails: " + Escaped(message.str()));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelfuzz::QuietEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zelfuzz::TocInput input =
        zelfuzz::SplitTocInput(std::string_view(reinterpret_cast<const char*>(data), size));
    std::error_code ignored;
    std::filesystem::remove(zelfuzz::ScratchDir() + "/rt/control/PRESENT-old", ignored);
    const std::string path = zelfuzz::WriteTocInput(input, "rt/control", "PRESENT");

    ZELINSInstToc inst;
    ZELUnicodeString message;
    if (inst.InitInst(path.c_str(), message) != 1) {
        return 0;
    }
    if (static_cast<std::size_t>(inst.GetNbToc()) != LineCount(input.toc)) {
        Fail("a file of " + std::to_string(LineCount(input.toc)) + " lines loads as " +
             std::to_string(inst.GetNbToc()) + " entries:\n    " + Escaped(input.toc));
    }
    const std::string loaded = Describe(inst);

    // Written elsewhere, and loaded from there.
    const std::string copyPath = zelfuzz::ScratchDir() + "/rt/copy/PRESENT";
    std::filesystem::create_directories(zelfuzz::ScratchDir() + "/rt/copy");
    Write(inst, copyPath, "a copy");
    const std::string written = zelfuzz::ReadFile(copyPath);
    ZELINSInstToc again;
    if (again.InitInst(copyPath.c_str(), message) != 1) {
        Fail("what UpdatePresent writes does not load: " + Escaped(message.str()) +
             "\n    from: " + Escaped(input.toc) + "\n    written: " + Escaped(written));
    }
    if (Describe(again) != loaded) {
        Fail("what UpdatePresent writes loads as another inventory\n    from:    " +
             Escaped(input.toc) + "\n    written: " + Escaped(written) +
             "\n    first:  " + Escaped(loaded) + "\n    second: " + Escaped(Describe(again)));
    }
    Write(again, copyPath, "the copy");
    if (zelfuzz::ReadFile(copyPath) != written) {
        Fail("writing the copy again gives other bytes\n    first:  " + Escaped(written) +
             "\n    second: " + Escaped(zelfuzz::ReadFile(copyPath)));
    }

    // Written back over its own file, which is refused when its last line has no line feed
    // (that line is no entry and would be lost) and then left as it was.
    if (!input.toc.empty() && input.toc.back() != '\n') {
        if (inst.UpdatePresent(path.c_str(), message) != -1) {
            Fail("UpdatePresent replaces a file whose last line has no line feed:\n    " +
                 Escaped(input.toc));
        }
        if (zelfuzz::ReadFile(path) != input.toc || std::filesystem::exists(path + "-old")) {
            Fail("a refused UpdatePresent changes the file:\n    " + Escaped(input.toc));
        }
    } else {
        Write(inst, path, "the inventory over its own file");
        if (zelfuzz::ReadFile(path + "-old") != input.toc) {
            Fail("PRESENT-old is not the file that was replaced");
        }
        if (zelfuzz::ReadFile(path) != written) {
            Fail("the inventory written over its own file differs from its copy");
        }
    }

    // Less one entry: the others' lines, in their order.
    const int count = inst.GetNbToc();
    const int removed = static_cast<int>(size % static_cast<std::size_t>(count));
    const ZELINSUnitToc* gone = inst.GetEntry(removed);
    const std::string goneName = zel::NameOf(gone->GetName());
    const ZELINSType goneType = gone->GetType();
    std::string expected;
    for (int i = 0; i < count; ++i) {
        if (i != removed) {
            expected += Formatted(*inst.GetEntry(i));
        }
    }
    if (inst.Remove(goneName.c_str(), goneType, message) != 1) {
        Fail("Remove of entry " + std::to_string(removed) + " (" + Escaped(goneName) +
             ") finds nothing");
    }
    Write(inst, copyPath, "the inventory less an entry");
    if (zelfuzz::ReadFile(copyPath) != expected) {
        Fail("removing " + Escaped(goneName) + " writes\n    " +
             Escaped(zelfuzz::ReadFile(copyPath)) + "\n    for\n    " + Escaped(expected));
    }
    return 0;
}
