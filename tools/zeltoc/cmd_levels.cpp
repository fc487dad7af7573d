// zeltoc levels [DIR...] and zeltoc installed NAME [DIR...]: the level queries and
// ZELIsInstalled, over a path list made of the directories, or "ZELInstallPath".
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"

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

Json PathListJson(const std::optional<std::string>& list) {
    return list ? Json(*list) : Json(nullptr);
}

int RunLevels(const Context& ctx, const std::vector<std::string>& dirs) {
    const std::optional<std::string> list = PathList(dirs);
    const char* ga = ZELGetGALevel(list ? list->c_str() : nullptr);
    if (!ga) {
        return Fail(ctx, "levels",
                    Message("zeltoc.Error_NoLevels",
                            "zeltoc: no level could be read from the installation"),
                    kExitUsage);
    }
    const std::string gaLevel = ga;
    // The first query read the inventory; the others answer from what it read.
    const int spk = ZELGetSPKLevel(nullptr);
    const int hfx = ZELGetHFXLevel(nullptr);
    if (ctx.json) {
        Json document = Document("levels");
        document["installPath"] = PathListJson(list);
        document["ga"] = gaLevel;
        document["spk"] = spk;
        document["hfx"] = hfx;
        EmitJson(document);
    } else {
        std::cout << "GA level:           " << gaLevel << '\n'
                  << "Service-pack level: " << spk << '\n'
                  << "Hot-fix level:      " << hfx << '\n';
    }
    return kExitOk;
}

int RunInstalled(const Context& ctx, const std::string& name,
                 const std::vector<std::string>& dirs) {
    const std::optional<std::string> list = PathList(dirs);
    const int answer = ZELIsInstalled(name.c_str(), list ? list->c_str() : nullptr);
    if (answer < 0) {
        return Fail(ctx, "installed",
                    Message("zeltoc.Error_NoAnswer",
                            "zeltoc: the installation could not be read; no answer for %s", {name}),
                    kExitUsage);
    }
    const bool installed = answer == 1;
    if (ctx.json) {
        Json document = Document("installed");
        document["installPath"] = PathListJson(list);
        document["name"] = name;
        document["installed"] = installed;
        EmitJson(document);
    } else if (installed) {
        std::cout << Message("zeltoc.Msg_Installed", "%s is installed", {name}) << '\n';
    } else {
        std::cout << Message("zeltoc.Msg_NotInstalled", "%s is not installed", {name}) << '\n';
    }
    return installed ? kExitOk : kExitNegative;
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
    auto name = std::make_shared<std::string>();
    auto dirs = std::make_shared<std::vector<std::string>>();
    CLI::App* sub = app.add_subcommand(
        "installed", "Whether NAME is installed as code (exit status 0 yes, 1 no)");
    sub->add_option("NAME", *name, "Unit name")->required();
    sub->add_option("DIR", *dirs, "Installation directories (default: ZELInstallPath)");
    return {sub, [name, dirs](const Context& ctx) { return RunInstalled(ctx, *name, *dirs); }};
}

} // namespace zeltoc_cli
