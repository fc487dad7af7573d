// zeltoc owner PATH... --install DIR [--listed]: which units' control files list each path.
// The library's owner index reads each control file once, whatever the number of paths.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "check_dir.h"
#include "cli.h"
#include "errors.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

// install keeps the option as typed; dir is filled later by RunOwner with the installation it
// settles on, and the index and the output use dir.
struct OwnerOptions {
    std::string install;
    std::vector<std::string> paths;
    std::string dir;
    bool listed = false;
};

// The units whose control files list one of the paths asked about.
struct PathOwners {
    std::string path;
    std::vector<ZELFileOwner> owners;
};

ZELResult<std::vector<PathOwners>> GatherOwners(const ZELOwnerIndex& index,
                                                const OwnerOptions& opts) {
    std::vector<PathOwners> answers;
    answers.reserve(opts.paths.size());
    // One answer a path, in the order given and with repeated paths kept. The first failed lookup
    // drops the answers gathered so far, so the caller never sees a partial result.
    for (const std::string& path : opts.paths) {
        ZELResult<std::vector<ZELFileOwner>> owners =
            opts.listed ? index.OwnersOfListed(path.c_str()) : index.OwnersOfPath(path.c_str());
        if (!owners) {
            return owners.error();
        }
        answers.push_back({path, std::move(*owners)});
    }
    return answers;
}

void RenderOwnerJson(const OwnerOptions& opts, const ZELOwnerIndex& index,
                     const std::vector<PathOwners>& answers) {
    Json paths = Json::array();
    for (const PathOwners& answer : answers) {
        Json list = Json::array();
        for (const ZELFileOwner& owner : answer.owners) {
            // owner.type is cast because TypeName takes the enumeration. An empty owner.path
            // becomes null, so a reader can tell it from a real path.
            list.push_back({{"unit", owner.unit},
                            {"type", TypeName(static_cast<ZELINSType>(owner.type))},
                            {"listed", owner.listed},
                            {"path", owner.path.empty() ? Json(nullptr) : Json(owner.path)}});
        }
        // A path without owners still gets its object, with an empty owners array, so the outer
        // array has one element for each PATH.
        paths.push_back({{"path", answer.path}, {"owners", std::move(list)}});
    }
    Json document = Document("owner");
    document["installDir"] = opts.dir;
    document["listed"] = opts.listed;
    document["controlFilesRead"] = index.controlFilesRead();
    document["paths"] = std::move(paths);
    EmitJson(document);
}

// One line a path, "UNIT, UNIT: PATH"; a path that no unit lists is told on stderr.
void RenderOwnerText(const std::vector<PathOwners>& answers) {
    for (const PathOwners& answer : answers) {
        // Text output leaves this path out of standard output, so that stream holds only owned
        // paths.
        if (answer.owners.empty()) {
            PrintError(
                Message("zeltoc.Owner_None", "zeltoc: owner: no unit lists %s", {answer.path}));
            continue;
        }
        std::string units;
        for (const ZELFileOwner& owner : answer.owners) {
            // The separator goes before each unit but the first: units A and B build "A", then "A,
            // B".
            units += (units.empty() ? "" : ", ") + EscapeControls(owner.unit);
        }
        std::cout << units << ": " << EscapeControls(answer.path) << '\n';
    }
}

int RunOwner(const Context& ctx, OwnerOptions opts) {
    {
        // opts is taken by value because dir is written here. The choice must come first: the
        // checks and the loading below all work from dir.
        std::string chosenError;
        const std::optional<std::string> chosen =
            ChooseInstallation("owner", opts.install, opts.dir, chosenError);
        if (!chosen) {
            return Fail(ctx, "owner", chosenError, kExitUsage);
        }
        opts.dir = *chosen;
    }

    // The last member turns a directory into a command line to suggest, with PATH... left for the
    // user to fill in.
    const InputForms forms{
        "owner",
        "takes the installation with --install DIR: the directory that holds control/PRESENT", "",
        [](const std::string& dir) { return "zeltoc owner --install " + dir + " PATH..."; }};
    // A value here is the error text, so a filled optional means failure. This comes before
    // LoadInventory so that a wrong directory is told as such, rather than as a failed load.
    if (const std::optional<std::string> wrong = NotAnInstallation(opts.dir, forms)) {
        return Fail(ctx, "owner", *wrong, kExitUsage);
    }
    std::string error;
    const std::unique_ptr<ZELINSInstToc> inventory =
        LoadInventory(PresentOf(opts.dir), forms, error);
    if (!inventory) {
        return Fail(ctx, "owner", error, kExitUsage);
    }
    const ZELResult<ZELOwnerIndex> made = ZELOwnerIndex::Make(*inventory, opts.dir.c_str());
    if (!made) {
        return Fail(ctx, "owner",
                    Message("zeltoc.Error_OwnerIndex",
                            "zeltoc: owner: the control files of %s could not be indexed",
                            {opts.dir}),
                    kExitUsage);
    }
    // Borrows the index held in made, which lives until the function returns, as do the inventory
    // and the directory it was built from.
    const ZELOwnerIndex& index = *made;
    // What the index could not read may hold the answer: the user hears of it.
    for (const ZELCheckFindingValue& finding : index.findings()) {
        // A finding is only a notice: the lookup goes on and the exit status does not change.
        PrintError(Message("zeltoc.Notice_OwnerUnread", "zeltoc: notice: %s",
                           {Text(ZELUnicodeString(finding.message))}));
    }
    const ZELResult<std::vector<PathOwners>> gathered = GatherOwners(index, opts);
    if (!gathered) {
        return Fail(ctx, "owner", "zeltoc: out of memory", kExitUsage);
    }
    const std::vector<PathOwners>& answers = *gathered;
    if (ctx.json) {
        RenderOwnerJson(opts, index, answers);
    } else {
        RenderOwnerText(answers);
    }
    std::cout.flush();
    // One unowned path is enough for kExitNegative: with three paths of which two have owners,
    // both are printed and the status is still negative.
    const bool allOwned = std::all_of(answers.begin(), answers.end(),
                                      [](const PathOwners& a) { return !a.owners.empty(); });
    return allOwned ? kExitOk : kExitNegative;
}

} // namespace

Command RegisterOwner(CLI::App& app) {
    auto opts = std::make_shared<OwnerOptions>();
    CLI::App* sub =
        app.add_subcommand("owner", "Which installed units' control files list each path");
    sub->add_option("PATH", opts->paths, "Files to look up")->required();
    AddInstallOption(*sub, opts->install);
    sub->add_flag("--listed", opts->listed,
                  "PATH is written as control files write it (.\\linux64\\code\\bin\\libGEOM.so, "
                  "either separator) rather than a file-system path");
    sub->footer("A file-system PATH is absolute or relative to the current directory; its "
                "directory is resolved through its links, as the check resolves the listed "
                "paths beneath each unit's base directory. Each line: the owners, a colon and "
                "the PATH as given. A service pack and its base unit both own the files the "
                "service pack changed.\n"
                "Exit status: 0 every path has an owner; 1 some path belongs to no unit; 2 bad "
                "usage, or DIR is no installation directory.");
    // RunOwner gets its own copy of the options, so filling in dir leaves the shared ones as
    // parsed.
    return {sub, [opts](const Context& ctx) { return RunOwner(ctx, *opts); }};
}

} // namespace zeltoc_cli
