/*
 * Finds the installation a reading command works on, loads its inventory, and formats units and
 * names for output. LoadQueried ties the first part together: SwappedArguments checks the argument
 * order, ChooseInstallation settles on one name and falls back through ReadInstallation to the
 * environment, InventoryPathOf turns a directory into its inventory path, and the unit is then
 * looked up. Paths are probed through a copy with '\' turned into '/', while messages keep the
 * spelling given. The remaining functions stand apart from that path and write levels, edge
 * labels, JSON and name lists.
 */
#include "units.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include <CLI/CLI.hpp>

#include "errors.h"
#include "text_escape.h"

#include <sys/stat.h>

namespace zeltoc_cli {

std::vector<std::string> InventoryTypeNames() {
    return {ZELINSTypeName[ZELINS_code], ZELINSTypeName[ZELINS_kex2],
            ZELINSTypeName[ZELINS_documentation], ZELINSTypeName[ZELINS_samples]};
}

std::string InventoryPathOf(const std::string& arg) {
    // Looked at as the library opens paths: '\' is a separator as '/' is.
    std::string native = arg;
    std::replace(native.begin(), native.end(), '\\', '/');
    struct stat info {};
    // A path that stat cannot read is returned as a file name, which leaves a missing installation
    // to be reported by the load.
    if (::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return PresentOf(arg);
    }
    return arg;
}

std::optional<std::string> ReadInstallation(const std::string& named, std::string& error) {
    if (!named.empty()) {
        return named;
    }
    const char* list = std::getenv("ZELInstallPath");
    // An unset variable becomes an empty view, so the loop is skipped; list itself still chooses
    // between the two messages at the end.
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        // For "a;b" end is 1 and two characters are dropped, leaving "b". For the last entry find
        // gives npos, and the min calls stop at the end of the text, which ends the loop.
        const std::size_t end = std::min(rest.find(';'), rest.size());
        const std::string dir(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        std::string native = PresentOf(dir);
        std::replace(native.begin(), native.end(), '\\', '/');
        struct stat info {};
        // An empty entry, as in "a;;b", is skipped. A directory counts only if its inventory is a
        // regular file.
        if (!dir.empty() && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            PrintError(Message("zeltoc.Msg_InstallFromEnvironment",
                               "zeltoc: the installation %s, the first of ZELInstallPath that "
                               "holds control/PRESENT",
                               {dir}));
            return dir;
        }
    }
    error = Message(list ? "zeltoc.Error_NoInstallInEnvironment" : "zeltoc.Error_NoInstallNamed",
                    list ? "zeltoc: no directory of ZELInstallPath holds control/PRESENT; name "
                           "the installation with -i DIR"
                         : "zeltoc: no installation named: give -i DIR, or set ZELInstallPath");
    return std::nullopt;
}

std::optional<std::string> ChooseInstallation(const std::string& command,
                                              const std::string& install,
                                              const std::string& shortForm, std::string& error) {
    if (!install.empty() && !shortForm.empty()) {
        error = Message("zeltoc.Error_InstallTwice",
                        "zeltoc: %s: the installation is named twice (%s and -i %s)",
                        {command, shortForm, install});
        return std::nullopt;
    }
    return ReadInstallation(install.empty() ? shortForm : install, error);
}

// CLI11 keeps a reference to target and fills it during parsing, so target must outlive the parse.
void AddInstallOption(CLI::App& command, std::string& target) {
    command
        .add_option("-i,--install", target,
                    "Installation directory, or its inventory (PRESENT); default: the first "
                    "directory of ZELInstallPath that holds control/PRESENT")
        ->type_name("DIR");
}

namespace {

// stat follows links, so a dangling link counts as missing, as does a path that cannot be reached.
bool Exists(const std::string& path) {
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    struct stat info {};
    return ::stat(native.c_str(), &info) == 0;
}

} // namespace

std::optional<std::string> SwappedArguments(const std::string& command, const std::string& unit,
                                            const std::string& dir) {
    if (dir.empty() && Exists(unit)) {
        return Message("zeltoc.Error_UnitMissing",
                       "zeltoc: %s: %s is the installation, and the unit is missing: zeltoc %s "
                       "UNIT -i %s",
                       {command, unit, command, unit});
    }
    // Swapped means that unit exists as a path and dir does not; in the other cases the arguments
    // stand as given.
    if (dir.empty() || !Exists(unit) || Exists(dir)) {
        return std::nullopt;
    }
    return Message("zeltoc.Error_SwappedArguments",
                   "zeltoc: %s: %s is the installation and %s the unit: zeltoc %s %s -i %s",
                   {command, unit, dir, command, dir, unit});
}

std::optional<QueriedInventory> LoadQueried(const Context& ctx, const InputForms& forms,
                                            const std::string& name, const std::string& type,
                                            const std::string& install,
                                            const std::string& shortForm, int& status) {
    const std::string& command = forms.command;
    // Failures up to the load share this status; only a unit that is not found changes it. On
    // success it still holds the usage value, so it has a meaning only when nullopt is returned.
    status = kExitUsage;
    if (const auto swapped = SwappedArguments(command, name, shortForm)) {
        Fail(ctx, command, *swapped, status);
        return std::nullopt;
    }
    std::string error;
    const std::optional<std::string> dir = ChooseInstallation(command, install, shortForm, error);
    if (!dir) {
        Fail(ctx, command, error, status);
        return std::nullopt;
    }
    QueriedInventory queried{InventoryPathOf(*dir), nullptr};
    queried.inventory = LoadInventory(queried.present, forms, error);
    if (!queried.inventory) {
        Fail(ctx, command, error, status);
        return std::nullopt;
    }
    // IsInstalled gives 0 when the unit is found. type must be a name that ParseType accepts,
    // since its result is dereferenced here.
    if (queried.inventory->IsInstalled(name.c_str(), *ParseType(type)) != 0) {
        status = kExitNegative;
        Fail(ctx, command,
             Message("zeltoc.Error_NotInstalledAs", "zeltoc: %s is not installed as %s in %s",
                     {name, type, queried.present}),
             status);
        return std::nullopt;
    }
    return queried;
}

std::string NeedEdgeLabel(const ZELINSNeed& need) {
    switch (need.kind) {
    case ZELINSNeedKind::Prerequisite:
        return "prerequisite";
    case ZELINSNeedKind::IfRequisite:
        return "if " + need.condition;
    case ZELINSNeedKind::Framework:
        return "framework";
    case ZELINSNeedKind::ServicePack:
        break;
    }
    return "service pack, if " + need.condition;
}

void AddListFormOptions(CLI::App& command, ListForm& form) {
    command.add_flag("--names", form.names, "Names only, one a line, for scripts");
    command.add_flag("-0,--null", form.null,
                     "Names only, each ended by a NUL byte (for xargs -0), not a line feed");
}

std::string FormError(const Context& ctx, const std::string& command, const ListForm& form) {
    if (ctx.json && (form.names || form.null)) {
        return Message("zeltoc.Error_NamesJson",
                       "zeltoc: %s: --names and --null do not combine with --json", {command});
    }
    return {};
}

void PrintNames(const std::vector<std::string>& names, const ListForm& form) {
    // NUL-ended names go to a program exactly; a line a name may reach a terminal.
    for (const std::string& name : names) {
        // The null flag wins when both are set; form.names is not consulted, as one name a line is
        // what is written without it.
        if (form.null) {
            std::cout << name << '\0';
        } else {
            std::cout << EscapeControls(name) << '\n';
        }
    }
}

std::string LevelText(const ZELINSUnitSummary& unit) {
    std::string text = unit.gaLevel;
    if (unit.spkLevel != 0) {
        text += " SP" + std::to_string(unit.spkLevel);
    }
    // Service-pack level 0 means none, but the hot-fix level is optional and is written whenever
    // it is present: "GA5" with hot fix 0 reads "GA5 HF0".
    if (unit.hfxLevel) {
        text += " HF" + std::to_string(*unit.hfxLevel);
    }
    return text;
}

Json UnitJson(const ZELINSUnitSummary& unit) {
    // The hfx key is there even without a hot fix, as null; both branches are wrapped in Json
    // because the conditional needs one common type.
    return {
        {"name", unit.name},        {"type", TypeName(unit.type)},
        {"pkg", PkgName(unit.pkg)}, {"ga", unit.gaLevel},
        {"spk", unit.spkLevel},     {"hfx", unit.hfxLevel ? Json(*unit.hfxLevel) : Json(nullptr)},
        {"size", unit.size},        {"timestamp", unit.timestamp},
        {"label", unit.label}};
}

} // namespace zeltoc_cli
