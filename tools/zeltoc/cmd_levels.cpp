// zeltoc levels [DIR...], zeltoc installed NAME [DIR...] and zeltoc installed --all [DIR...]:
// the level queries, ZELIsInstalled and every installed unit, over a path list made of the
// directories, or "ZELInstallPath".
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

// The directories as one installation path list; none means "ZELInstallPath".
std::optional<std::string> PathList(const std::vector<std::string>& dirs) {
    if (dirs.empty()) {
        return std::nullopt;
    }
    std::string list;
    for (const std::string& dir : dirs) {
        if (!list.empty()) {
            list += ';';
        }
        list += dir;
    }
    return list;
}

// The directories searched, in their order: those given, else those of ZELInstallPath.
Json PathListJson(const std::optional<std::string>& list) {
    const char* environment = std::getenv("ZELInstallPath");
    const std::string text = list ? *list : (environment ? environment : "");
    Json dirs = Json::array();
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        if (end > start) {
            dirs.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return dirs;
}

struct LevelsResult {
    std::optional<std::string> pathList;
    std::string ga;
    int spk = 0;
    int hfx = 0;
};

// The three level queries over one read; nullopt when no level could be read.
std::optional<LevelsResult> GatherLevels(const std::vector<std::string>& dirs) {
    LevelsResult result;
    result.pathList = PathList(dirs);
    const char* ga = ZELGetGALevel(result.pathList ? result.pathList->c_str() : nullptr);
    if (!ga) {
        return std::nullopt;
    }
    result.ga = ga;
    // The first query read the inventory; the others answer from what it read.
    result.spk = ZELGetSPKLevel(nullptr);
    result.hfx = ZELGetHFXLevel(nullptr);
    return result;
}

void PrintLevels(const Context& ctx, const LevelsResult& result) {
    if (ctx.json) {
        Json document = Document("levels");
        document["installPath"] = PathListJson(result.pathList);
        document["ga"] = result.ga;
        document["spk"] = result.spk;
        document["hfx"] = result.hfx;
        EmitJson(document);
        return;
    }
    std::cout << "GA level:           " << EscapeControls(result.ga) << '\n'
              << "Service-pack level: " << result.spk << '\n'
              << "Hot-fix level:      " << result.hfx << '\n';
}

int RunLevels(const Context& ctx, const std::vector<std::string>& dirs) {
    const std::optional<LevelsResult> result = GatherLevels(dirs);
    if (!result) {
        return Fail(ctx, "levels",
                    Message("zeltoc.Error_NoLevels",
                            "zeltoc: no level could be read from the installation"),
                    kExitUsage);
    }
    PrintLevels(ctx, *result);
    return kExitOk;
}

struct InstalledResult {
    std::optional<std::string> pathList;
    std::string name;
    bool installed = false;
};

void PrintInstalled(const Context& ctx, const InstalledResult& result) {
    if (ctx.json) {
        Json document = Document("installed");
        document["installPath"] = PathListJson(result.pathList);
        document["name"] = result.name;
        document["installed"] = result.installed;
        EmitJson(document);
    } else if (result.installed) {
        std::cout << Message("zeltoc.Msg_Installed", "%s is installed",
                             {EscapeControls(result.name)})
                  << '\n';
    } else {
        std::cout << Message("zeltoc.Msg_NotInstalled", "%s is not installed",
                             {EscapeControls(result.name)})
                  << '\n';
    }
}

int RunInstalled(const Context& ctx, const std::string& name,
                 const std::vector<std::string>& dirs) {
    InstalledResult result{PathList(dirs), name, false};
    const int answer =
        ZELIsInstalled(name.c_str(), result.pathList ? result.pathList->c_str() : nullptr);
    if (answer < 0) {
        return Fail(ctx, "installed",
                    Message("zeltoc.Error_NoAnswer",
                            "zeltoc: the installation could not be read; no answer for %s", {name}),
                    kExitUsage);
    }
    result.installed = answer == 1;
    PrintInstalled(ctx, result);
    return result.installed ? kExitOk : kExitNegative;
}

struct InstalledOptions {
    std::string name;
    std::vector<std::string> dirs;
    bool all = false;
    std::string type;
    std::string pkg;
};

struct InstalledAllResult {
    std::optional<std::string> pathList;
    std::string present;
    std::vector<ZELINSUnitSummary> units;
};

bool Selected(const InstalledOptions& opts, const ZELINSUnitSummary& unit) {
    return (opts.type.empty() || TypeName(unit.type) == opts.type) &&
           (opts.pkg.empty() || PkgName(unit.pkg) == opts.pkg);
}

void PrintAllText(const InstalledAllResult& result) {
    std::size_t name = 4, type = 4, level = 5, size = 4;
    for (const ZELINSUnitSummary& unit : result.units) {
        name = std::max(name, DisplayWidth(EscapeControls(unit.name)));
        type = std::max(type, TypeName(unit.type).size());
        level = std::max(level, EscapeControls(LevelText(unit)).size());
        size = std::max(size, std::to_string(unit.size).size());
    }
    const auto row = [&](const std::string& n, const std::string& t, const std::string& p,
                         const std::string& l, const std::string& z, const std::string& label) {
        std::cout << PadRight(EscapeControls(n), name + 2) << PadRight(t, type + 2)
                  << PadRight(p, 5) << PadRight(EscapeControls(l), level + 2)
                  << std::string(size - z.size(), ' ') << z << "  " << EscapeControls(label)
                  << '\n';
    };
    row("NAME", "TYPE", "PKG", "LEVEL", "SIZE", "LABEL");
    for (const ZELINSUnitSummary& unit : result.units) {
        row(unit.name, TypeName(unit.type), PkgName(unit.pkg), LevelText(unit),
            std::to_string(unit.size), unit.label);
    }
}

void PrintAllJson(const InstalledOptions& opts, const InstalledAllResult& result) {
    Json document = Document("installed");
    document["installPath"] = PathListJson(result.pathList);
    document["present"] = result.present;
    document["type"] = opts.type.empty() ? Json(nullptr) : Json(opts.type);
    document["pkg"] = opts.pkg.empty() ? Json(nullptr) : Json(opts.pkg);
    Json units = Json::array();
    for (const ZELINSUnitSummary& unit : result.units) {
        units.push_back(UnitJson(unit));
    }
    document["units"] = std::move(units);
    EmitJson(document);
}

int RunInstalledAll(const Context& ctx, const InstalledOptions& opts) {
    InstalledAllResult result;
    result.pathList = PathList(opts.dirs);
    result.present = ZELLocatePresent(result.pathList ? result.pathList->c_str() : nullptr);
    if (result.present.empty()) {
        return Fail(
            ctx, "installed",
            Message("zeltoc.Error_NoInstallation", "zeltoc: the installation could not be read"),
            kExitUsage);
    }
    std::string error;
    const std::unique_ptr<ZELINSInstToc> inventory = LoadInventory(result.present, error);
    const auto units = inventory ? ZELListUnits(*inventory) : std::nullopt;
    if (!units) {
        return Fail(ctx, "installed", inventory ? "zeltoc: out of memory" : error, kExitUsage);
    }
    std::copy_if(units->begin(), units->end(), std::back_inserter(result.units),
                 [&opts](const ZELINSUnitSummary& unit) { return Selected(opts, unit); });
    if (ctx.json) {
        PrintAllJson(opts, result);
    } else if (!result.units.empty()) {
        PrintAllText(result);
    }
    if (result.units.empty()) {
        PrintError(Message("zeltoc.Msg_NoUnitMatches", "zeltoc: no installed unit matches"));
        return kExitNegative;
    }
    return kExitOk;
}

int RunInstalledCommand(const Context& ctx, InstalledOptions opts) {
    if (!opts.all) {
        if (opts.name.empty()) {
            return Fail(ctx, "installed",
                        Message("zeltoc.Error_InstalledUsage",
                                "zeltoc installed: NAME or --all is required\nRun with --help "
                                "for more information."),
                        kExitUsage);
        }
        return RunInstalled(ctx, opts.name, opts.dirs);
    }
    // With --all every word is a directory.
    if (!opts.name.empty()) {
        opts.dirs.insert(opts.dirs.begin(), opts.name);
    }
    return RunInstalledAll(ctx, opts);
}

} // namespace

Command RegisterLevels(CLI::App& app) {
    auto dirs = std::make_shared<std::vector<std::string>>();
    CLI::App* sub = app.add_subcommand(
        "levels", "The GA, service-pack and hot-fix levels of an installation (the first "
                  "DIR that holds control/PRESENT; without DIR, the list in ZELInstallPath)");
    sub->add_option("DIR", *dirs, "Installation directories, searched in order");
    return {sub, [dirs](const Context& ctx) { return RunLevels(ctx, *dirs); }};
}

Command RegisterInstalled(CLI::App& app) {
    auto opts = std::make_shared<InstalledOptions>();
    CLI::App* sub = app.add_subcommand(
        "installed", "Whether NAME is installed as code (exit status 0 yes, 1 no); with --all, "
                     "every installed unit with its type, package kind, levels, size and label");
    CLI::Option* all =
        sub->add_flag("--all", opts->all,
                      "List every installed unit of the first DIR that holds control/PRESENT "
                      "(exit status 1 when none matches --type and --pkg)");
    sub->add_option("--type", opts->type, "With --all, only the units of this content type")
        ->type_name("TYPE")
        ->check(CLI::IsMember(InventoryTypeNames()))
        ->needs(all);
    sub->add_option("--pkg", opts->pkg, "With --all, only the units of this package kind")
        ->type_name("KIND")
        ->check(CLI::IsMember(PkgNames()))
        ->needs(all);
    sub->add_option("NAME", opts->name, "Unit name (not with --all)");
    sub->add_option("DIR", opts->dirs, "Installation directories (default: ZELInstallPath)");
    return {sub, [opts](const Context& ctx) { return RunInstalledCommand(ctx, *opts); }};
}

} // namespace zeltoc_cli
