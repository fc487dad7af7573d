// zeltoc plan: the plan of GetSize (or of the GA, service-pack and hot-fix planners) for
// a request from a medium, onto an installation when one is given: the units in
// installation order with their medium mark, sequence number and sizes, the total, the
// on-media list, the planner's messages, why each unit is planned (--why), and whether
// the plan fits on the file system of the installation (--install), with sizes for a reader
// (--human) or as the graph of why each unit is planned (--dot). The planner runs once;
// plan_render.cpp shows its value.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <CLI/CLI.hpp>

#include "cli.h"
#include "errors.h"
#include "plan_render.h"

namespace zeltoc_cli {

namespace {

// How the command takes its files, for the hints of a failed load.
InputForms Forms() {
    return {"plan",
            "takes the installation with --install DIR or --present FILE",
            "reads a medium's TOC with --media TOC",
            {}};
}

struct PlanOptions {
    std::string media;
    std::string install;
    std::string present;
    std::string type = "code";
    bool mediaSize = false;
    bool ga = false;
    bool spk = false;
    bool hfx = false;
    bool why = false;
    bool human = false;
    bool dot = false;
    std::vector<std::string> names;

    ZELINSPlanner planner() const {
        return ga    ? ZELINS_PLANNER_GA
               : spk ? ZELINS_PLANNER_SPK
               : hfx ? ZELINS_PLANNER_HFX
                     : ZELINS_PLANNER_SIZE;
    }
};

// A usage error of the options, or empty.
std::string UsageError(const Context& ctx, const PlanOptions& opts) {
    // --json is an option of the tool, so CLI11 cannot exclude it from --dot.
    if (ctx.json && opts.dot) {
        return DotWithJsonError("plan");
    }
    const ZELINSPlanner planner = opts.planner();
    const bool oneName = planner == ZELINS_PLANNER_SPK || planner == ZELINS_PLANNER_HFX;
    if (oneName && opts.names.size() != 1) {
        return Message("zeltoc.Error_OneName", "zeltoc: plan: %s: give exactly one unit name",
                       {planner == ZELINS_PLANNER_SPK ? "--spk" : "--hfx"});
    }
    if (planner == ZELINS_PLANNER_SPK && opts.install.empty() && opts.present.empty()) {
        return Message("zeltoc.Error_SpkNeedsInstallation",
                       "zeltoc: plan: --spk: the service-pack planner needs the installation "
                       "(--install DIR or --present FILE)");
    }
    std::string error;
    return MakeNames(opts.names, error) ? std::string() : error;
}

// Free space on the file system that holds a directory, for an unprivileged user, against
// what the plan needs there.
PlanSpace SpaceFor(const std::string& dir, const ZELINSPlan& plan) {
    PlanSpace space;
    space.asked = true;
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0) {
        space.error = std::strerror(errno);
        space.fits = false;
        return space;
    }
    space.known = true;
    space.free = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
    // Kilobytes on the medium; a count too large for bytes needs more than any disk holds.
    if (!plan.kilobytes) {
        space.needed = plan.total;
    } else if (__builtin_mul_overflow(plan.total, uint64_t{1024}, &space.needed)) {
        space.needed = UINT64_MAX;
    }
    space.fits = space.needed <= space.free;
    return space;
}

// A directory that holds no control/PRESENT at all: nothing is installed there yet. A
// PRESENT that exists but cannot be read is not that.
bool NoInventoryYet(const std::string& installDir) {
    std::string dir = installDir;
    std::replace(dir.begin(), dir.end(), '\\', '/');
    std::string present = PresentOf(installDir);
    std::replace(present.begin(), present.end(), '\\', '/');
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::lstat(present.c_str(), &info) != 0 && errno == ENOENT;
}

ZELResult<ZELINSPlan> RunPlanner(const ZELINSMediaToc& media, const PlanOptions& opts,
                                 const ZELINSInstToc* inventory) {
    ZELINSPlanRequest request;
    request.planner = opts.planner();
    request.names = opts.names;
    request.type = *ParseType(opts.type);
    request.mediaSizeFlag = opts.mediaSize ? 1 : 0;
    request.onMedia = true;
    request.inst = inventory;
    return media.GetPlan(request);
}

int RunPlan(const Context& ctx, const PlanOptions& opts) {
    const std::string usage = UsageError(ctx, opts);
    if (!usage.empty()) {
        return Fail(ctx, "plan", usage, kExitUsage);
    }
    std::string error;
    const std::unique_ptr<ZELINSMediaToc> media = LoadMedia(opts.media, Forms(), error);
    if (!media) {
        return Fail(ctx, "plan", error, kExitUsage);
    }
    PlanReport report;
    report.present = !opts.install.empty() ? PresentOf(opts.install) : opts.present;
    report.firstInstallation = !opts.install.empty() && NoInventoryYet(opts.install);
    if (report.firstInstallation) {
        if (opts.planner() == ZELINS_PLANNER_SPK) {
            return Fail(ctx, "plan",
                        Message("zeltoc.Error_SpkFirstInstallation",
                                "zeltoc: plan: --spk: nothing is installed in %s yet; a service "
                                "pack is planned onto an installation",
                                {opts.install}),
                        kExitUsage);
        }
        report.present.clear();
    }
    std::unique_ptr<ZELINSInstToc> inventory;
    if (!report.present.empty()) {
        inventory = LoadInventory(report.present, Forms(), error);
        if (!inventory) {
            return Fail(ctx, "plan", error, kExitUsage);
        }
    }
    report.media = opts.media;
    report.installDir = opts.install;
    report.type = opts.type;
    report.request = opts.names;
    report.why = opts.why;
    report.human = opts.human;
    ZELResult<ZELINSPlan> plan = RunPlanner(*media, opts, inventory.get());
    if (!plan) {
        return Fail(ctx, "plan", "zeltoc: out of memory", kExitUsage);
    }
    report.plan = std::move(*plan);
    if (!opts.install.empty() && !Refused(report)) {
        report.space = SpaceFor(opts.install, report.plan);
    }
    if (ctx.json) {
        EmitJson(RenderPlanJson(report));
    } else if (opts.dot) {
        RenderPlanDot(report, std::cout, std::cerr);
    } else {
        RenderPlanText(report, std::cout, std::cerr);
    }
    return PlanExitStatus(report);
}

} // namespace

Command RegisterPlan(CLI::App& app) {
    auto opts = std::make_shared<PlanOptions>();
    CLI::App* sub = app.add_subcommand(
        "plan", "The plan of installing units from a medium: units in installation order, "
                "sizes, total, on-media list and the planner's messages");
    sub->add_option("--media", opts->media, "The medium's TOC")->required()->type_name("TOC");
    CLI::Option* install =
        sub->add_option("-i,--install", opts->install,
                        "Target installation directory (its inventory is DIR/control/PRESENT; none "
                        "yet: a first installation); "
                        "the plan also tells whether it fits in the free space there")
            ->type_name("DIR");
    CLI::Option* present =
        sub->add_option("--present", opts->present, "Target inventory (a PRESENT file)")
            ->type_name("FILE");
    install->excludes(present);
    present->excludes(install);
    sub->add_option("--type", opts->type, "Content type of the units")
        ->type_name("TYPE")
        ->check(CLI::IsMember(TypeNames()))
        ->capture_default_str();
    CLI::Option* mediaSize =
        sub->add_flag("--media-size", opts->mediaSize,
                      "Sizes on the medium, in kilobytes; missing prerequisites tolerated");
    CLI::Option* ga = sub->add_flag("--ga", opts->ga,
                                    "GA planner: nothing requested may be installed; "
                                    "prerequisites only");
    CLI::Option* spk = sub->add_flag("--spk", opts->spk,
                                     "Service-pack planner: one service pack and what its "
                                     "if-requisite pairs call for");
    CLI::Option* hfx =
        sub->add_flag("--hfx", opts->hfx, "Hot-fix planner: the size of one hot fix");
    CLI::Option* why = sub->add_flag("--why", opts->why, "Tell why each unit is in the plan");
    CLI::Option* human =
        sub->add_flag("--human", opts->human,
                      "Sizes in the text as KiB, MiB, GiB... (IEC, one decimal); JSON keeps "
                      "bytes");
    CLI::Option* dot = sub->add_flag("--dot", opts->dot,
                                     "Write why each unit is in the plan as a Graphviz DOT "
                                     "graph (render it with dot -Tsvg); not with --json");
    human->excludes(dot);
    dot->excludes(human);
    ga->excludes(spk)->excludes(hfx)->excludes(mediaSize);
    spk->excludes(ga)->excludes(hfx)->excludes(mediaSize);
    hfx->excludes(ga)->excludes(spk)->excludes(mediaSize)->excludes(why);
    mediaSize->excludes(ga)->excludes(spk)->excludes(hfx);
    why->excludes(hfx);
    sub->add_option("NAME", opts->names, "Units requested")->required();
    return {sub, [opts](const Context& ctx) { return RunPlan(ctx, *opts); }};
}

} // namespace zeltoc_cli
