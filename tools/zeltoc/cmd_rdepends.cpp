// zeltoc rdepends NAME DIR [--recursive] [--type TYPE] [--dot]: the installed units that need
// NAME (ZELGetNeededBy), as sentences, as JSON or as a Graphviz graph.
#include <iostream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"
#include "dot.h"
#include "errors.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

// How the command takes its files, for the hints of a failed load.
InputForms Forms() {
    return {"rdepends",
            "takes the installation as DIR: an installation directory or its control/PRESENT",
            "",
            {}};
}

// install and dir are two ways to name the installation; both are passed to LoadQueried, which
// returns the inventory to use.
struct RdependsOptions {
    std::string install;
    std::string name;
    std::string dir;
    std::string type = "code";
    bool recursive = false;
    bool dot = false;
};

struct RdependsResult {
    std::string present;
    std::vector<ZELINSNeed> needs;
};

void PrintText(const RdependsOptions& opts, const RdependsResult& result) {
    // Having no needs is an ordinary answer: it goes to standard output, and RunRdepends returns
    // kExitOk.
    if (result.needs.empty()) {
        std::cout << Message("zeltoc.Msg_NothingNeeds", "No installed unit needs %s",
                             {EscapeControls(opts.name)})
                  << '\n';
        return;
    }
    // Depth is expected to start at 1, which gives no indent; depth 3 gives 2 * (3 - 1) = 4
    // spaces. A depth of 0 would wrap to a huge count in the cast to size_t, so it must not occur.
    for (const ZELINSNeed& need : result.needs) {
        // Deeper needs stand under the units they lead to.
        std::cout << std::string(2 * static_cast<std::size_t>(need.depth - 1), ' ')
                  << EscapeControls(NeedText(need)) << '\n';
    }
}

void PrintJson(const RdependsOptions& opts, const RdependsResult& result) {
    Json document = Document("rdepends");
    document["present"] = result.present;
    document["name"] = opts.name;
    document["type"] = opts.type;
    document["recursive"] = opts.recursive;
    Json needs = Json::array();
    for (const ZELINSNeed& need : result.needs) {
        needs.push_back(NeedJson(need));
    }
    document["needs"] = std::move(needs);
    EmitJson(document);
}

// Each unit is a node labelled with its name and package kind; an edge goes from a unit to
// what it needs.
DotGraph Graph(const RdependsOptions& opts, const ZELINSInstToc& inventory,
               const RdependsResult& result) {
    DotGraph graph{"rdepends " + opts.name, {}, {}};
    std::unordered_set<std::string> drawn;
    const auto node = [&](const std::string& name, ZELINSPkg pkg) {
        // insert reports whether the name is new, so a unit with several needs gets one node but
        // an edge for each need. The last member marks the unit asked about.
        if (drawn.insert(name).second) {
            graph.nodes.push_back({name, name + "\n" + PkgName(pkg), name == opts.name});
        }
    };
    // NAME itself is drawn first, from the inventory, because its label needs its package kind,
    // and need.pkg is the kind of the needing unit. Without this scan, a NAME that nothing needs
    // would give an empty graph.
    for (int i = 0; i < inventory.GetNbToc(); ++i) {
        const ZELINSUnitToc* entry = inventory.GetEntry(i);
        if (entry->GetName() == opts.name && TypeName(entry->GetType()) == opts.type) {
            node(opts.name, entry->GetPkg());
        }
    }
    for (const ZELINSNeed& need : result.needs) {
        node(need.unit, need.pkg);
        // The final flag sets if-requisite and service-pack needs apart from the other kinds.
        graph.edges.push_back(
            {need.unit, need.needed, NeedEdgeLabel(need),
             need.kind == ZELINSNeedKind::IfRequisite || need.kind == ZELINSNeedKind::ServicePack});
    }
    return graph;
}

int RunRdepends(const Context& ctx, const RdependsOptions& opts) {
    // --json is an option of the tool, not of this subcommand, so the clash with --dot is caught
    // here, before anything is loaded.
    if (ctx.json && opts.dot) {
        return Fail(ctx, "rdepends", DotWithJsonError("rdepends"), kExitUsage);
    }
    int status = kExitOk;
    // On failure LoadQueried leaves the exit status in status, which is returned as it stands.
    const std::optional<QueriedInventory> queried =
        LoadQueried(ctx, Forms(), opts.name, opts.type, opts.install, opts.dir, status);
    if (!queried) {
        return status;
    }
    // The dereference relies on the IsMember check in RegisterRdepends.
    const ZELINSType type = *ParseType(opts.type);
    // Borrowed from queried, which owns the inventory and lives to the end of the function.
    const ZELINSInstToc* inventory = queried->inventory.get();
    RdependsResult result;
    result.present = queried->present;
    const auto needs = ZELGetNeededBy(*inventory, opts.name.c_str(), type, opts.recursive);
    if (!needs) {
        return Fail(ctx, "rdepends", "zeltoc: out of memory", kExitUsage);
    }
    result.needs = *needs;
    if (ctx.json) {
        PrintJson(opts, result);
    } else if (opts.dot) {
        WriteDot(std::cout, Graph(opts, *inventory, result));
    } else {
        PrintText(opts, result);
    }
    return kExitOk;
}

} // namespace

Command RegisterRdepends(CLI::App& app) {
    auto opts = std::make_shared<RdependsOptions>();
    CLI::App* sub = app.add_subcommand(
        "rdepends", "The installed units that need NAME: as a prerequisite, through an "
                    "if-requisite pair whose condition is installed, as their framework, or as "
                    "a framework service pack their service pack lists (exit status 1 when NAME "
                    "is not installed)");
    sub->add_option("NAME", opts->name, "Unit name")->required();
    // DIR is positional and optional, after the required NAME, so a single argument is read as the
    // unit's name.
    sub->add_option("DIR", opts->dir, "Short form of -i DIR");
    AddInstallOption(*sub, opts->install);
    sub->add_option("--type", opts->type, "Content type of the units")
        ->type_name("TYPE")
        ->check(CLI::IsMember(InventoryTypeNames()))
        ->capture_default_str();
    sub->add_flag("--recursive", opts->recursive,
                  "Also the units that need those, and so on, each at its smallest depth");
    sub->add_flag("--dot", opts->dot,
                  "Write the graph in Graphviz DOT: an edge from each unit to what it needs");
    // The lambda shares ownership of the options, so the members bound above outlive this
    // function.
    return {sub, [opts](const Context& ctx) { return RunRdepends(ctx, *opts); }};
}

} // namespace zeltoc_cli
