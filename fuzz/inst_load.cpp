// The inventory load: a PRESENT file (and a PCFG.list beside it) read by InitInst. A load
// that succeeds answers every entry it holds, each installed under its own type.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "toc/fields.h"
#include "zeltoc/inst_toc.h"

// Runs once, before the first input, so that message catalog and trace settings of the caller's
// environment do not carry into the runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelfuzz::QuietEnvironment();
    return 0;
}

// Loads one input from disk, queries each entry, then compares a copy table by table. A broken
// property ends the process in Fail, which does not return, so the lines after a check may rely on
// it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zelfuzz::TocInput input =
        zelfuzz::SplitTocInput(std::string_view(reinterpret_cast<const char*>(data), size));
    // An input without the marker line removes the PCFG.list of an earlier input, so no run
    // depends on the one before it.
    const std::string path = zelfuzz::WriteTocInput(input, "control", "PRESENT");

    ZELINSInstToc inst;
    ZELUnicodeString message;
    // A refused load is an ordinary outcome for made-up bytes; what is checked then is that the
    // count reads -1, not 0 or a partial number.
    if (inst.InitInst(path.c_str(), message) != 1) {
        if (inst.GetNbToc() != -1) {
            zelfuzz::Fail("a failed load leaves " + std::to_string(inst.GetNbToc()) + " entries");
        }
        return 0;
    }
    const int count = inst.GetNbToc();
    for (int i = 0; i < count; ++i) {
        const ZELINSUnitToc* entry = inst.GetEntry(i);
        if (!entry) {
            zelfuzz::Fail("entry " + std::to_string(i) + " of " + std::to_string(count) +
                          " is missing");
        }
        if (inst.IsInstalled(entry->GetName(), entry->GetType()) != 0) {
            zelfuzz::Fail("entry " + std::to_string(i) + " (" +
                          zelfuzz::Escaped(zel::NameOf(entry->GetName())) +
                          ") is not installed under its own type");
        }
        // The answer is dropped: no property is stated for it, and the call just exercises the
        // lookup with a name and type known to be loaded.
        inst.GetMaxSPKLevel(entry->GetName(), entry->GetType());
    }
    // With three entries the valid indexes are 0 to 2, and index 3 must answer null; an empty load
    // must answer null for index 0.
    if (inst.GetEntry(count) != nullptr) {
        zelfuzz::Fail("an entry past the last one");
    }
    // A copy answers as the original does.
    const ZELINSInstToc copy(inst);
    for (int table = 0; table < zel::kTypeCount; ++table) {
        const uint64_t names = inst.GetNbInstNames(table);
        // The counts are compared first, so that each index below is in range for both objects.
        if (copy.GetNbInstNames(table) != names) {
            zelfuzz::Fail("a copy holds another number of names in table " + std::to_string(table));
        }
        for (uint64_t n = 0; n < names; ++n) {
            const char* name = inst.GetInstName(table, static_cast<int>(n));
            if (!name ||
                zel::NameOf(name) != zel::NameOf(copy.GetInstName(table, static_cast<int>(n)))) {
                zelfuzz::Fail("a copy holds another name in table " + std::to_string(table));
            }
        }
    }
    return 0;
}
