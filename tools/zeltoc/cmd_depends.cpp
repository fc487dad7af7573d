// zeltoc depends UNIT [-i DIR] [--recursive] [--type TYPE] [--dot]: what an installed unit
// needs (ZELGetNeeds), the missing units marked, as sentences, as JSON or as a graph; the
// mirror of rdepends.
#include <iostream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"
#include "dot.h"
#include "errors.h"
#include "text_escape.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

// How the command takes its files, for the hints of a failed load.
InputForms Forms() {
    return {"depends",
            "takes the installation with -i DIR: an installation directory or its control/PRESENT",
            "",
            {}};
}

// One instance is shared by the parser, which fills the fields, and the command that runs
// afterwards, so the initialisers here are the values of options left out.
struct DependsOptions {
    std::string name;
    std::string install;
    std::string shortDir;
    std::string type = "code";
    bool recursive = false;
    bool dot = false;
};

// needs and installed run in parallel: RunDepends pushes one flag for each need, in the same
// order, and the printers index both with one i. Whoever drops or reorders a need must do the same
// to its flag.
struct DependsResult {
    std::string present;
    std::vector<ZELINSNeed> needs;
    // needed[i] is installed.
    std::vector<bool> installed;
};

void PrintText(const DependsOptions& opts, const DependsResult& result) {
    if (result.needs.empty()) {
        std::cout << Message("zeltoc.Msg_NeedsNothing", "%s needs no other unit",
                             {EscapeControls(opts.name)})
                  << '\n';
        return;
    }
    for (std::size_t i = 0; i < result.needs.size(); ++i) {
        const ZELINSNeed& need = result.needs[i];
        // Depth counts from 1, so a direct need is not indented and one at depth 3 gets 2 * (3 -
        // 1) = 4 spaces. A depth of 0 would wrap to a huge length in the unsigned cast.
        std::cout << std::string(2 * static_cast<std::size_t>(need.depth - 1), ' ')
                  << EscapeControls(NeedText(need));
        if (!result.installed[i]) {
            std::cout << Message("zeltoc.Msg_NeededMissing", " (%s is not installed)",
                                 {EscapeControls(need.needed)});
        }
        std::cout << '\n';
    }
}

void PrintJson(const DependsOptions& opts, const DependsResult& result) {
    Json document = Document("depends");
    document["present"] = result.present;
    // The name goes in as given, whereas PrintText passes it through EscapeControls for the
    // terminal.
    document["name"] = opts.name;
    document["type"] = opts.type;
    document["recursive"] = opts.recursive;
    Json needs = Json::array();
    for (std::size_t i = 0; i < result.needs.size(); ++i) {
        Json need = NeedJson(result.needs[i]);
        // A missing unit stays in the array with installed false; it is not left out.
        need["installed"] = static_cast<bool>(result.installed[i]);
        needs.push_back(std::move(need));
    }
    document["needs"] = std::move(needs);
    EmitJson(document);
}

// An edge goes from a unit to what it needs; a missing unit is drawn as such.
DotGraph Graph(const DependsOptions& opts, const ZELINSInstToc& inventory,
               const DependsResult& result, ZELINSType type) {
    DotGraph graph{"depends " + opts.name, {}, {}};
    std::unordered_set<std::string> drawn;
    const auto node = [&](const std::string& name) {
        // A unit needed by several others, or one that leads back to the start, gets a single
        // node, while each need still adds its own edge.
        if (!drawn.insert(name).second) {
            return;
        }
        std::string label = name + "\n";
        for (int i = 0; i < inventory.GetNbToc(); ++i) {
            const ZELINSUnitToc* entry = inventory.GetEntry(i);
            // The type must match as well as the name, since an entry of another type may bear the
            // same name. The first match supplies the package for the label's second line.
            if (entry->GetType() == type && entry->GetName() == name) {
                label += PkgName(entry->GetPkg());
                graph.nodes.push_back({name, label, name == opts.name});
                return;
            }
        }
        // Reached only when no inventory entry matched.
        graph.nodes.push_back({name, label + "not installed", false});
    };
    // Drawn before the needs, so that a unit that needs nothing still gives a graph of one node.
    node(opts.name);
    for (const ZELINSNeed& need : result.needs) {
        node(need.needed);
        graph.edges.push_back(
            {need.unit, need.needed, NeedEdgeLabel(need),
             need.kind == ZELINSNeedKind::IfRequisite || need.kind == ZELINSNeedKind::ServicePack});
    }
    return graph;
}

int RunDepends(const Context& ctx, const DependsOptions& opts) {
    // Checked before the load, so that contradictory options fail without the inventory being
    // read.
    if (ctx.json && opts.dot) {
        return Fail(ctx, "depends", DotWithJsonError("depends"), kExitUsage);
    }
    // LoadQueried sets this when it fails; it is read only if queried comes back empty.
    int status = kExitOk;
    const std::optional<QueriedInventory> queried =
        LoadQueried(ctx, Forms(), opts.name, opts.type, opts.install, opts.shortDir, status);
    if (!queried) {
        return status;
    }
    // Dereferenced unchecked: the IsMember check on --type lets through only names from
    // InventoryTypeNames, so each name listed there must be one that ParseType knows.
    const ZELINSType type = *ParseType(opts.type);
    // Borrowed from queried, which has to outlive every use of this pointer.
    const ZELINSInstToc* inventory = queried->inventory.get();
    DependsResult result;
    result.present = queried->present;
    const auto needs = ZELGetNeeds(*inventory, opts.name.c_str(), type, opts.recursive);
    // No result at all is a failure; an empty list is a valid answer and goes on to be printed.
    if (!needs) {
        return Fail(ctx, "depends", "zeltoc: out of memory", kExitUsage);
    }
    result.needs = *needs;
    for (const ZELINSNeed& need : result.needs) {
        // IsInstalled returns 0 for an installed unit, hence the comparison; used as a bool it
        // would turn every flag round.
        result.installed.push_back(inventory->IsInstalled(need.needed.c_str(), type) == 0);
    }
    if (ctx.json) {
        PrintJson(opts, result);
    } else if (opts.dot) {
        WriteDot(std::cout, Graph(opts, *inventory, result, type));
    } else {
        PrintText(opts, result);
    }
    // A unit that needs what is not installed is a negative answer, as check counts it.
    for (const bool installed : result.installed) {
        // The output is already written in full, so the status only sums it up: flags true, false,
        // true give kExitNegative, and a unit without needs gives kExitOk.
        if (!installed) {
            return kExitNegative;
        }
    }
    return kExitOk;
}

} // namespace

Command RegisterDepends(CLI::App& app) {
    // Shared because the options bound below are filled at parsing, after this function has
    // returned; the returned callback keeps them alive.
    auto opts = std::make_shared<DependsOptions>();
    CLI::App* sub = app.add_subcommand(
        "depends", "What UNIT needs: its prerequisites, the units of its if-requisite pairs "
                   "whose condition is installed, its framework, the framework service packs "
                   "its service pack lists; the missing ones marked (exit status 1 when one is "
                   "missing or UNIT is not installed)");
    sub->add_option("UNIT", opts->name, "Unit name")->required();
    // Positionals fill in the order they are added, so DIR must stay after UNIT.
    sub->add_option("DIR", opts->shortDir, "Short form of -i DIR");
    AddInstallOption(*sub, opts->install);
    sub->add_option("--type", opts->type, "Content type of the units")
        ->type_name("TYPE")
        ->check(CLI::IsMember(InventoryTypeNames()))
        ->capture_default_str();
    sub->add_flag("--recursive", opts->recursive,
                  "Also what those need, and so on, each unit's needs once at its smallest "
                  "depth");
    sub->add_flag("--dot", opts->dot,
                  "Write the graph in Graphviz DOT: an edge from each unit to what it needs");
    return {sub, [opts](const Context& ctx) { return RunDepends(ctx, *opts); }};
}

} // namespace zeltoc_cli
