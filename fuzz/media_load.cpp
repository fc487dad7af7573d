// The media TOC load: a medium's TOC (and a PCFG.list beside it) read by InitMedia. A load
// that succeeds finds every entry by name, with its prefix, and the prerequisites of its
// documentation units.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "toc/fields.h"
#include "zeltoc/media_toc.h"

// Clears the catalog and trace variables once, before any input is loaded.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelfuzz::QuietEnvironment();
    return 0;
}

// Writes the input as a medium's TOC, loads it, and puts each entry's own name back through the
// lookups by name. Inputs that do not load return early and count as handled.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zelfuzz::TocInput input =
        zelfuzz::SplitTocInput(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string path = zelfuzz::WriteTocInput(input, "medium", "TOC");

    ZELINSMediaToc media;
    ZELUnicodeString message;
    if (media.InitMedia(path.c_str(), message) != 1) {
        // After a failed load the object must report -1 entries, which tells it apart from a
        // loaded TOC with none.
        if (media.GetNbToc() != -1) {
            zelfuzz::Fail("a failed load leaves " + std::to_string(media.GetNbToc()) + " entries");
        }
        return 0;
    }
    const int count = media.GetNbToc();
    for (int i = 0; i < count; ++i) {
        const ZELINSUnitToc* entry = media.GetEntry(i);
        // Entry and prefix are fetched by the same index, so both must be there for every index
        // below the count.
        if (!entry || !media.GetPrefix(i)) {
            zelfuzz::Fail("entry or prefix " + std::to_string(i) + " of " + std::to_string(count) +
                          " is missing");
        }
        const std::string name = zel::NameOf(entry->GetName());
        ZELUnicodeString line;
        // Just the status is checked, 0 meaning found. The text put into the line is not compared
        // with the entry, so entries that share a name can each pass.
        if (media.GetUnitToc(line, name.c_str()) != 0) {
            zelfuzz::Fail("entry " + std::to_string(i) + " (" + zelfuzz::Escaped(name) +
                          ") is not found by name");
        }
        if (entry->GetType() == ZELINS_documentation) {
            const int prereqs = media.GetNbPrereqOf(name.c_str());
            // Zero prerequisites is a valid answer and skips the loop; a negative count means the
            // name was not found.
            if (prereqs < 0) {
                zelfuzz::Fail("documentation entry " + zelfuzz::Escaped(name) + " is not found");
            }
            for (int p = 0; p < prereqs; ++p) {
                // A fresh zeroed field for each call, so nothing of the previous prerequisite's
                // name remains in it.
                char prereq[zel::kNameField] = {};
                if (media.GetIiemePrereqOf(name.c_str(), p, prereq) != 0) {
                    zelfuzz::Fail("prerequisite " + std::to_string(p) + " of " +
                                  zelfuzz::Escaped(name) + " is not answered");
                }
            }
        }
    }
    // Entries and prefixes must end at the same index: with two entries, both answer null for
    // index 2.
    if (media.GetEntry(count) != nullptr || media.GetPrefix(count) != nullptr) {
        zelfuzz::Fail("an entry past the last one");
    }
    return 0;
}
