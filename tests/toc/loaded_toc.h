// A TOC loaded the way the derived loaders do it, with the protected operations opened
// to the tests.
#pragma once

#include <string>

#include "toc/fields.h"
#include "zeltoc/platform/token.h"
#include "zeltoc/toc.h"

inline std::string ContainerFixture(const std::string& leaf) {
    return std::string(ZEL_FIXTURES_DIR) + "/toc/container/" + leaf;
}

class LoadedToc : public ZELINSToc {
  public:
    using ZELINSToc::GetIfrequing;
    using ZELINSToc::GetIndex;
    using ZELINSToc::GetOneSuperseding;
    using ZELINSToc::GetPrerequing;
    using ZELINSToc::GetSuperseding;
    using ZELINSToc::Init;
    using ZELINSToc::IsVisible;
    using ZELINSToc::SetGALevel;
    using ZELINSToc::SetHFXLevel;
    using ZELINSToc::SetHFXName;
    using ZELINSToc::SetOS;
    using ZELINSToc::SetSPKLevel;

    // Init, then every raw line parsed into its entry; with index false the loader
    // "forgets" RebuildIndex, so the lookups scan the entries. 1 when loaded.
    int Load(const std::string& path, ZELUnicodeString& message, bool index = true) {
        if (Init(path.c_str(), message) != 1) {
            return -1;
        }
        for (int i = 0; i < nbToc; ++i) {
            ZELToken token(zel::FillEmptyFields(lines[static_cast<std::size_t>(i)]));
            if (entries[static_cast<std::size_t>(i)].ParseLine(token, message) != 1) {
                return -1;
            }
        }
        if (index) {
            RebuildIndex();
        }
        return 1;
    }
    int Load(const std::string& path, bool index = true) {
        ZELUnicodeString message;
        return Load(path, message, index);
    }

    const std::string& Line(int i) const { return lines.at(static_cast<std::size_t>(i)).str(); }
    int NbLines() const { return static_cast<int>(lines.size()); }
    int MaxLineSize() const { return maxLineSize; }
    int AllVisible() const { return allVisible; }
    int NbVisible() const { return nbVisible; }
    std::string VisibleName(int i) const {
        return visibleNames.at(static_cast<std::size_t>(i)).data();
    }
    int TraceOn() const { return traceOn; }
    std::size_t NbEntrySlots() const { return entries.size(); }
};
