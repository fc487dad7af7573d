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
        // Kept apart from an empty string: the callers turn nullopt into a null pointer for the
        // library, and PathListJson turns it into a JSON null.
        return std::nullopt;
    }
    std::string list;
    for (const std::string& dir : dirs) {
        // The separator goes in front of a directory once the list holds text, so "/a" and "/b"
        // give "/a;/b" with no semicolon at either end.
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

// Carries the answers from GatherLevels to PrintLevels, along with the path list they were asked
// for, so that the JSON form can name it.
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
    // The pointer refers to the string held in result, which outlives the call. This query has to
    // come first, since it alone is given the path list.
    const char* ga = ZELGetGALevel(result.pathList ? result.pathList->c_str() : nullptr);
    if (!ga) {
        return std::nullopt;
    }
    // Copied into a string of its own, so the result does not depend on the pointer that the
    // library returned.
    result.ga = ga;
    // The first query read the inventory; the others answer from what it read.
    result.spk = ZELGetSPKLevel(nullptr);
    // Null is passed here even when directories were given. Moving this call or the service-pack
    // query ahead of the GA query would take away the read they rely on.
    result.hfx = ZELGetHFXLevel(nullptr);
    return result;
}

// The text form leaves out the path list; just the JSON form shows it, as null when no DIR was
// given.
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
    std::cout << "GA level:           " << result.ga << '\n'
              << "Service-pack level: " << result.spk << '\n'
              << "Hot-fix level:      " << result.hfx << '\n';
}

// Nothing is printed until the levels have been gathered, so a failure leaves no partial output
// from this command.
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

// RunInstalled fills this by position, so the order of the fields matters: path list, name,
// answer.
struct InstalledResult {
    std::optional<std::string> pathList;
    std::string name;
    bool installed = false;
};

// Both answers, yes and no, are printed as ordinary results; the case of no answer is handled in
// RunInstalled and does not get here.
void PrintInstalled(const Context& ctx, const InstalledResult& result) {
    if (ctx.json) {
        Json document = Document("installed");
        document["installPath"] = PathListJson(result.pathList);
        document["name"] = result.name;
        document["installed"] = result.installed;
        EmitJson(document);
    } else if (result.installed) {
        std::cout << Message("zeltoc.Msg_Installed", "%s is installed", {result.name}) << '\n';
    } else {
        std::cout << Message("zeltoc.Msg_NotInstalled", "%s is not installed", {result.name})
                  << '\n';
    }
}

// The library's answer has three outcomes: negative means that the installation could not be read,
// 1 means installed, and any other value is taken as not installed. They map to kExitUsage,
// kExitOk and kExitNegative, so a script can tell "no" from "unknown".
int RunInstalled(const Context& ctx, const std::string& name,
                 const std::vector<std::string>& dirs) {
    InstalledResult result{PathList(dirs), name, false};
    const int answer =
        ZELIsInstalled(name.c_str(), result.pathList ? result.pathList->c_str() : nullptr);
    // Tested before the comparison with 1; otherwise a failed read of -1 would be reported as a
    // unit that is not installed.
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

} // namespace

Command RegisterLevels(CLI::App& app) {
    // Shared with the lambda because parsing fills the vector after this function has returned.
    auto dirs = std::make_shared<std::vector<std::string>>();
    CLI::App* sub = app.add_subcommand(
        "levels", "The GA, service-pack and hot-fix levels of an installation (the first "
                  "DIR that holds control/PRESENT; without DIR, the list in ZELInstallPath)");
    // Not marked as required: an empty vector is a valid request and leads PathList to return
    // nullopt.
    sub->add_option("DIR", *dirs, "Installation directories, searched in order");
    return {sub, [dirs](const Context& ctx) { return RunLevels(ctx, *dirs); }};
}

Command RegisterInstalled(CLI::App& app) {
    auto name = std::make_shared<std::string>();
    auto dirs = std::make_shared<std::vector<std::string>>();
    CLI::App* sub = app.add_subcommand(
        "installed", "Whether NAME is installed as code (exit status 0 yes, 1 no)");
    // NAME is registered before DIR, so the first positional argument is the name and the ones
    // after it go to the directory list.
    sub->add_option("NAME", *name, "Unit name")->required();
    sub->add_option("DIR", *dirs, "Installation directories (default: ZELInstallPath)");
    // The lambda holds both shared pointers by value, which keeps the parsed name and directories
    // alive until the command runs.
    return {sub, [name, dirs](const Context& ctx) { return RunInstalled(ctx, *name, *dirs); }};
}

} // namespace zeltoc_cli
