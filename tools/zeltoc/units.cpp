/*
 * Helpers for inventory arguments and installed units: they resolve a path argument to an
 * inventory file and show one unit as text or JSON.
 */
#include "units.h"

#include <algorithm>

#include <sys/stat.h>

namespace zeltoc_cli {

std::vector<std::string> InventoryTypeNames() {
    return {ZELINSTypeName[ZELINS_code], ZELINSTypeName[ZELINS_kex2],
            ZELINSTypeName[ZELINS_documentation], ZELINSTypeName[ZELINS_samples]};
}

std::string InventoryPathOf(const std::string& arg) {
    // Looked at as the library opens paths: '\' is a separator as '/' is.
    std::string native = arg;
    // Only the copy for stat is changed; the result is built from arg as given. A path that stat
    // cannot find counts as a file.
    std::replace(native.begin(), native.end(), '\\', '/');
    struct stat info {};
    if (::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return PresentOf(arg);
    }
    return arg;
}

std::string LevelText(const ZELINSUnitSummary& unit) {
    std::string text = unit.gaLevel;
    if (unit.spkLevel != 0) {
        text += " SP" + std::to_string(unit.spkLevel);
    }
    // Tests for presence, not for zero, so a stored 0 still shows as " HF0".
    if (unit.hfxLevel) {
        text += " HF" + std::to_string(*unit.hfxLevel);
    }
    return text;
}

// A zero service-pack level stays in as a number, though LevelText drops it.
Json UnitJson(const ZELINSUnitSummary& unit) {
    return {
        {"name", unit.name},        {"type", TypeName(unit.type)},
        {"pkg", PkgName(unit.pkg)}, {"ga", unit.gaLevel},
        {"spk", unit.spkLevel},     {"hfx", unit.hfxLevel ? Json(*unit.hfxLevel) : Json(nullptr)},
        {"size", unit.size},        {"timestamp", unit.timestamp},
        {"label", unit.label}};
}

} // namespace zeltoc_cli
