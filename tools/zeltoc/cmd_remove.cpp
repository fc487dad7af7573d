// zeltoc remove --present FILE --type TYPE NAME...: removes units from an inventory and
// writes it back (Remove, UpdatePresent).
#include <iostream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"

namespace zeltoc_cli {

namespace {

struct RemoveOptions {
    std::string present;
    std::string type = "code";
    std::vector<std::string> names;
};

int RunRemove(const Context& ctx, const RemoveOptions& opts) {
    const ZELINSType type = *ParseType(opts.type);
    // No other writer comes in between the load and the write. A lock that cannot be
    // taken at all is told by the load or the write.
    const ZELPresentLock lock(opts.present.c_str());
    if (lock.Status() == 0) {
        return Fail(ctx, "remove",
                    Message("zeltoc.Error_Locked", "%s: being changed by process %s; not changed",
                            {opts.present, std::to_string(lock.HolderPid())}),
                    kExitUsage);
    }
    std::string error;
    std::unique_ptr<ZELINSInstToc> inventory = LoadInventory(opts.present, error);
    if (!inventory) {
        return Fail(ctx, "remove", error, kExitUsage);
    }

    // All or nothing: when one name is not in the inventory, nothing is written, so that
    // a mistyped name never leaves the removal half done.
    std::vector<std::string> removed;
    std::vector<std::string> notFound;
    std::unordered_set<std::string> seen;
    for (const std::string& name : opts.names) {
        if (!seen.insert(name).second) {
            continue;
        }
        ZELUnicodeString message;
        if (inventory->Remove(name.c_str(), type, message) == 1) {
            removed.push_back(name);
        } else {
            notFound.push_back(name);
            PrintError(message.str());
        }
    }

    Json document = Document("remove");
    document["present"] = opts.present;
    document["type"] = opts.type;
    if (!notFound.empty()) {
        PrintError(Message("zeltoc.Error_NothingRemoved", "%s: not changed", {opts.present}));
        if (ctx.json) {
            document["removed"] = Json::array();
            document["notFound"] = notFound;
            document["written"] = false;
            EmitJson(document);
        }
        return kExitNegative;
    }

    ZELUnicodeString message;
    if (inventory->UpdatePresent(opts.present.c_str(), message) != 1) {
        return Fail(ctx, "remove",
                    Text(message) + "\n" +
                        Message("zeltoc.Error_NotWritten", "%s: not written", {opts.present}),
                    kExitUsage);
    }
    if (ctx.json) {
        document["removed"] = removed;
        document["notFound"] = Json::array();
        document["written"] = true;
        document["entries"] = inventory->GetNbToc();
        EmitJson(document);
    } else {
        for (const std::string& name : removed) {
            std::cout << Message("zeltoc.Msg_Removed", "Removed %s %s", {name, opts.type}) << '\n';
        }
        std::cout << Message("zeltoc.Msg_Written", "%s: %s entries written",
                             {opts.present, std::to_string(inventory->GetNbToc())})
                  << '\n';
    }
    return kExitOk;
}

} // namespace

Command RegisterRemove(CLI::App& app) {
    auto opts = std::make_shared<RemoveOptions>();
    CLI::App* sub = app.add_subcommand(
        "remove", "Removes units from an inventory and writes it back (the previous version "
                  "is kept as PRESENT-old); nothing is written when a name is not found");
    sub->add_option("--present", opts->present, "The inventory (PRESENT) to change")
        ->required()
        ->type_name("FILE");
    sub->add_option("--type", opts->type, "Content type of the units")
        ->type_name("TYPE")
        ->check(CLI::IsMember(TypeNames()))
        ->capture_default_str();
    sub->add_option("NAME", opts->names, "Units to remove")->required();
    return {sub, [opts](const Context& ctx) { return RunRemove(ctx, *opts); }};
}

} // namespace zeltoc_cli
