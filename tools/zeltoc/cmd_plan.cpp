// zeltoc plan: the plan of GetSize (or of the GA, service-pack and hot-fix planners) for
// a request from a medium, onto an installation when one is given: the units in
// installation order with their medium mark, sequence number and sizes, the total, the
// on-media list, the planner's messages, why each unit is planned (--why), and whether
// the plan fits on the file system of the installation (--install).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/statvfs.h>

#include <CLI/CLI.hpp>

#include "cli.h"

namespace zeltoc_cli {

namespace {

constexpr uint64_t kFailed = UINT64_MAX;

enum class Planner { Size, GA, SPK, HFX };

const char* PlannerName(Planner planner) {
    switch (planner) {
    case Planner::GA:
        return "ga";
    case Planner::SPK:
        return "spk";
    case Planner::HFX:
        return "hfx";
    case Planner::Size:
        break;
    }
    return "size";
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
    std::vector<std::string> names;

    Planner planner() const {
        return ga ? Planner::GA : spk ? Planner::SPK : hfx ? Planner::HFX : Planner::Size;
    }
};

// What the planners hand back, released as the library says: names and marks with
// delete[], the on-media names and their array with free.
struct PlanOutputs {
    uint64_t nbToInstall = 0;
    _TabcharNameLength* tabName = nullptr;
    char* tabMedia = nullptr;
    uint64_t nbOnMedia = 0;
    char** tabOnMedia = nullptr;

    PlanOutputs() = default;
    PlanOutputs(const PlanOutputs&) = delete;
    PlanOutputs& operator=(const PlanOutputs&) = delete;
    ~PlanOutputs() {
        delete[] tabName;
        delete[] tabMedia;
        if (tabOnMedia) {
            for (uint64_t i = 0; i < nbOnMedia; ++i) {
                std::free(tabOnMedia[i]);
            }
            std::free(tabOnMedia);
        }
    }
};

struct Reasons {
    uint64_t count = 0;
    ZELINSPlanReason* records = nullptr;

    Reasons() = default;
    Reasons(const Reasons&) = delete;
    Reasons& operator=(const Reasons&) = delete;
    ~Reasons() { delete[] records; }
};

// One planned unit as shown.
struct Row {
    std::string name;
    std::string label;
    std::string mark;
    int seq = 0;
    uint64_t size = 0;
    uint64_t mediaSize = 0;
    const ZELINSPlanReason* reason = nullptr;
};

// The first entry of each name among the medium's entries of a type, as the planners
// look units up.
std::unordered_map<std::string, int> IndexByName(const ZELINSMediaToc& media, ZELINSType type) {
    std::unordered_map<std::string, int> index;
    for (int i = 0; i < media.GetNbToc(); ++i) {
        const ZELINSUnitToc* entry = media.GetEntry(i);
        if (entry && entry->GetType() == type) {
            index.emplace(entry->GetName(), i);
        }
    }
    return index;
}

std::string ReasonText(const ZELINSPlanReason& reason) {
    const std::string from = reason.from;
    const std::string pair = std::string(reason.condition) + "/" + reason.name;
    switch (reason.kind) {
    case ZELINS_REASON_REQUESTED:
        return Message("zeltoc.Why_Requested", "requested");
    case ZELINS_REASON_PREREQUISITE:
        return Message("zeltoc.Why_Prerequisite", "prerequisite of %s", {from});
    case ZELINS_REASON_IFREQ_INSTALLED:
        return Message("zeltoc.Why_IfreqInstalled",
                       "required by the if-requisite pair %s of %s because %s is installed",
                       {pair, from, reason.condition});
    case ZELINS_REASON_IFREQ_PLANNED:
        return Message("zeltoc.Why_IfreqPlanned",
                       "required by the if-requisite pair %s of %s because %s is planned",
                       {pair, from, reason.condition});
    case ZELINS_REASON_IFREQ_MEDIASIZE:
        return Message("zeltoc.Why_IfreqMediaSize",
                       "required by the if-requisite pair %s of %s (media-size mode examines "
                       "every pair)",
                       {pair, from});
    default:
        return Message("zeltoc.Why_Unknown", "reason %s", {std::to_string(reason.kind)});
    }
}

Json ReasonJson(const ZELINSPlanReason& reason) {
    Json json;
    switch (reason.kind) {
    case ZELINS_REASON_REQUESTED:
        json["kind"] = "requested";
        break;
    case ZELINS_REASON_PREREQUISITE:
        json["kind"] = "prerequisite";
        json["of"] = reason.from;
        break;
    case ZELINS_REASON_IFREQ_INSTALLED:
    case ZELINS_REASON_IFREQ_PLANNED:
    case ZELINS_REASON_IFREQ_MEDIASIZE:
        json["kind"] = "if-requisite";
        json["of"] = reason.from;
        json["condition"] = reason.condition;
        json["because"] = reason.kind == ZELINS_REASON_IFREQ_INSTALLED ? "installed"
                          : reason.kind == ZELINS_REASON_IFREQ_PLANNED ? "planned"
                                                                       : "media-size";
        break;
    default:
        json["kind"] = "unknown";
        json["code"] = reason.kind;
        break;
    }
    return json;
}

// Free space on the file system that holds a directory, for an unprivileged user.
struct Space {
    bool known = false;
    uint64_t free = 0;
    std::string error;
};

Space FreeSpace(const std::string& dir) {
    Space space;
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0) {
        space.error = std::strerror(errno);
        return space;
    }
    space.known = true;
    space.free = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
    return space;
}

std::string PadLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

void PrintRows(const std::vector<Row>& rows) {
    std::vector<std::vector<std::string>> cells;
    cells.push_back({"SEQ", "MARK", "SIZE", "MEDIA", "NAME", "LABEL"});
    for (const Row& row : rows) {
        cells.push_back({std::to_string(row.seq), row.mark, std::to_string(row.size),
                         std::to_string(row.mediaSize), row.name, row.label});
    }
    std::vector<std::size_t> width(6, 0);
    for (const auto& line : cells) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            width[c] = std::max(width[c], DisplayWidth(line[c]));
        }
    }
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const auto& line = cells[r];
        // Numbers align right, texts left; the last column is not padded.
        std::string text = "  " + PadLeft(line[0], width[0]) + "  " + PadRight(line[1], width[1]) +
                           "  " + PadLeft(line[2], width[2]) + "  " + PadLeft(line[3], width[3]) +
                           "  " + PadRight(line[4], width[4]) + "  " + line[5];
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        std::cout << text << '\n';
        if (r > 0 && rows[r - 1].reason) {
            std::cout << "  " << std::string(width[0], ' ') << "  "
                      << Message("zeltoc.Msg_Why", "why: %s", {ReasonText(*rows[r - 1].reason)})
                      << '\n';
        }
    }
}

int RunPlan(const Context& ctx, const PlanOptions& opts) {
    const ZELINSType type = *ParseType(opts.type);
    const Planner planner = opts.planner();
    auto usage = [&](const std::string& message) { return Fail(ctx, "plan", message, kExitUsage); };
    if ((planner == Planner::SPK || planner == Planner::HFX) && opts.names.size() != 1) {
        return usage(Message("zeltoc.Error_OneName", "zeltoc plan %s: give exactly one unit name",
                             {planner == Planner::SPK ? "--spk" : "--hfx"}));
    }
    if (planner == Planner::SPK && opts.install.empty() && opts.present.empty()) {
        return usage(Message("zeltoc.Error_SpkNeedsInstallation",
                             "zeltoc plan --spk: the service-pack planner needs the installation "
                             "(--install DIR or --present FILE)"));
    }
    std::string error;
    std::optional<NameArray> request = MakeNames(opts.names, error);
    if (!request) {
        return usage(error);
    }

    std::unique_ptr<ZELINSMediaToc> media = LoadMedia(opts.media, error);
    if (!media) {
        return Fail(ctx, "plan", error, kExitUsage);
    }
    std::string presentPath;
    if (!opts.install.empty()) {
        presentPath = PresentOf(opts.install);
    } else if (!opts.present.empty()) {
        presentPath = opts.present;
    }
    std::unique_ptr<ZELINSInstToc> inventory;
    if (!presentPath.empty()) {
        inventory = LoadInventory(presentPath, error);
        if (!inventory) {
            return Fail(ctx, "plan", error, kExitUsage);
        }
    }
    const std::unordered_map<std::string, int> index = IndexByName(*media, type);

    PlanOutputs out;
    uint64_t total = kFailed;
    std::string messages;
    ZELUnicodeString message;
    switch (planner) {
    case Planner::Size:
        ZELINSToc::sResetInfoMsg();
        total = media->GetSize(request->names.get(), request->count, type, opts.mediaSize ? 1 : 0,
                               &out.nbToInstall, out.tabName, inventory.get(), &out.tabMedia,
                               &out.nbOnMedia, &out.tabOnMedia);
        messages = ZELINSToc::sGetInfoMsg().str();
        ZELINSToc::sClearInfoMsg();
        break;
    case Planner::GA:
        total = media->GetSizeGA(request->names.get(), request->count, type, &out.nbToInstall,
                                 out.tabName, message, inventory.get(), &out.tabMedia);
        messages = message.str();
        break;
    case Planner::SPK:
        total = media->GetSizeSPK(opts.names[0].c_str(), type, &out.nbToInstall, out.tabName,
                                  message, inventory.get(), &out.tabMedia);
        messages = message.str();
        break;
    case Planner::HFX:
        // The hot-fix planner expects its unit on the medium; say so when it is not there.
        if (index.count(opts.names[0]) == 0) {
            messages = Message("zeltoc.Msg_NotOnMedia", "%s %s is not found on the media\n",
                               {opts.names[0], opts.type});
            break;
        }
        total = media->GetSizeHFX(opts.names[0].c_str(), type, message);
        messages = message.str();
        break;
    }

    const bool refused = total == kFailed;
    if (refused && messages.empty()) {
        messages = Message("zeltoc.Msg_Refused", "The planner refused the request.\n");
    }

    std::vector<std::string> planned;
    if (!refused) {
        if (planner == Planner::HFX) {
            planned.push_back(opts.names[0]);
        } else if (out.tabName) {
            for (uint64_t i = 0; i < out.nbToInstall; ++i) {
                planned.emplace_back(out.tabName[i]);
            }
        }
    }

    Reasons reasons;
    if (opts.why && !refused && !planned.empty()) {
        const ZELINSPlanner which = planner == Planner::GA    ? ZELINS_PLANNER_GA
                                    : planner == Planner::SPK ? ZELINS_PLANNER_SPK
                                                              : ZELINS_PLANNER_SIZE;
        ZELExplainPlan(media.get(), which, request->names.get(), request->count, type,
                       opts.mediaSize ? 1 : 0, 1, inventory.get(), &reasons.count, &reasons.records,
                       nullptr);
    }
    std::unordered_map<std::string, const ZELINSPlanReason*> reasonOf;
    for (uint64_t i = 0; i < reasons.count; ++i) {
        reasonOf.emplace(reasons.records[i].name, &reasons.records[i]);
    }

    std::vector<Row> rows;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        Row row;
        row.name = planned[i];
        if (out.tabMedia && out.tabMedia[i] != '\0') {
            row.mark = std::string(1, out.tabMedia[i]);
        }
        const auto found = index.find(row.name);
        if (found != index.end()) {
            const ZELINSUnitToc* entry = media->GetEntry(found->second);
            const ZELINSMediaPrefix* prefix = media->GetPrefix(found->second);
            row.label = entry->GetLabel() ? entry->GetLabel() : "";
            row.size = entry->GetSize();
            row.seq = prefix->seq;
            row.mediaSize = prefix->mediaSize;
            if (planner == Planner::HFX && prefix->mark != '\0') {
                row.mark = std::string(1, prefix->mark);
            }
        }
        if (opts.why) {
            const auto reason = reasonOf.find(row.name);
            row.reason = reason != reasonOf.end() ? reason->second : nullptr;
        }
        rows.push_back(std::move(row));
    }

    const bool kilobytes = planner == Planner::Size && opts.mediaSize;
    const bool nothing = !refused && planned.empty();
    Space space;
    uint64_t needed = 0;
    bool fits = true;
    const bool spaceAsked = !opts.install.empty() && !refused;
    if (spaceAsked) {
        space = FreeSpace(opts.install);
        needed = kilobytes ? total * 1024 : total;
        fits = space.known && needed <= space.free;
    }

    if (ctx.json) {
        Json document = Document("plan");
        document["planner"] = PlannerName(planner);
        document["media"] = opts.media;
        document["present"] = presentPath.empty() ? Json(nullptr) : Json(presentPath);
        document["installDir"] = opts.install.empty() ? Json(nullptr) : Json(opts.install);
        document["type"] = opts.type;
        document["mediaSizeMode"] = kilobytes;
        document["request"] = opts.names;
        document["status"] = refused ? "refused" : nothing ? "nothing-to-install" : "planned";
        Json units = Json::array();
        for (const Row& row : rows) {
            Json unit = {{"name", row.name}, {"label", row.label}, {"mark", row.mark},
                         {"seq", row.seq},   {"size", row.size},   {"mediaSize", row.mediaSize}};
            if (opts.why) {
                unit["reason"] = row.reason ? ReasonJson(*row.reason) : Json(nullptr);
            }
            units.push_back(std::move(unit));
        }
        document["units"] = std::move(units);
        document["total"] = refused ? Json(nullptr) : Json(total);
        document["totalUnit"] = kilobytes ? "kilobytes" : "bytes";
        if (planner == Planner::Size) {
            Json onMedia = Json::array();
            if (!refused && !nothing && out.tabOnMedia) {
                for (uint64_t i = 0; i < out.nbOnMedia; ++i) {
                    onMedia.push_back(out.tabOnMedia[i]);
                }
            }
            document["onMedia"] = std::move(onMedia);
        } else {
            document["onMedia"] = nullptr;
        }
        document["messages"] = Lines(messages);
        if (spaceAsked) {
            Json json = {{"path", opts.install}};
            if (space.known) {
                json["free"] = space.free;
                json["needed"] = needed;
                json["fits"] = fits;
            } else {
                json["error"] = space.error;
                json["fits"] = nullptr;
            }
            document["space"] = std::move(json);
        } else {
            document["space"] = nullptr;
        }
        EmitJson(document);
    } else {
        if (!messages.empty()) {
            PrintError(messages);
        }
        if (refused) {
            std::cout << Message("zeltoc.Msg_PlanRefused", "Plan refused.") << '\n';
        } else if (nothing) {
            std::cout << Message("zeltoc.Msg_NothingToInstall", "Nothing to install.") << '\n';
        } else {
            std::cout << (rows.size() == 1
                              ? Message("zeltoc.Msg_PlanHeadOne",
                                        "Plan of 1 unit of type %s:", {opts.type})
                              : Message("zeltoc.Msg_PlanHead", "Plan of %s units of type %s:",
                                        {std::to_string(rows.size()), opts.type}))
                      << '\n';
            PrintRows(rows);
            std::cout << (kilobytes
                              ? Message("zeltoc.Msg_TotalKB", "Total: %s kilobytes on the medium",
                                        {std::to_string(total)})
                              : Message("zeltoc.Msg_Total", "Total: %s bytes",
                                        {std::to_string(total)}))
                      << '\n';
            if (planner == Planner::Size) {
                std::string names;
                for (uint64_t i = 0; out.tabOnMedia && i < out.nbOnMedia; ++i) {
                    names += std::string(names.empty() ? "" : " ") + out.tabOnMedia[i];
                }
                std::cout << Message("zeltoc.Msg_OnMedia", "On the medium: %s", {names}) << '\n';
            }
        }
        if (spaceAsked) {
            if (space.known) {
                std::cout << Message(
                                 fits ? "zeltoc.Msg_Fits" : "zeltoc.Msg_DoesNotFit",
                                 fits ? "Free space: %s bytes on the file system of %s; "
                                        "%s bytes needed: the plan fits"
                                      : "Free space: %s bytes on the file system of %s; "
                                        "%s bytes needed: the plan does not fit",
                                 {std::to_string(space.free), opts.install, std::to_string(needed)})
                          << '\n';
            } else {
                PrintError(Message("zeltoc.Error_FreeSpace",
                                   "%s: the free space cannot be read: %s",
                                   {opts.install, space.error}));
            }
        }
    }
    if (refused || !fits) {
        return kExitNegative;
    }
    return kExitOk;
}

} // namespace

Command RegisterPlan(CLI::App& app) {
    auto opts = std::make_shared<PlanOptions>();
    CLI::App* sub = app.add_subcommand(
        "plan", "The plan of installing units from a medium: units in installation order, "
                "sizes, total, on-media list and the planner's messages");
    sub->add_option("--media", opts->media, "The medium's TOC")->required()->type_name("TOC");
    CLI::Option* install =
        sub->add_option("--install", opts->install,
                        "Target installation directory (its inventory is DIR/control/PRESENT); "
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
    ga->excludes(spk)->excludes(hfx)->excludes(mediaSize);
    spk->excludes(ga)->excludes(hfx)->excludes(mediaSize);
    hfx->excludes(ga)->excludes(spk)->excludes(mediaSize)->excludes(why);
    mediaSize->excludes(ga)->excludes(spk)->excludes(hfx);
    why->excludes(hfx);
    sub->add_option("NAME", opts->names, "Units requested")->required();
    return {sub, [opts](const Context& ctx) { return RunPlan(ctx, *opts); }};
}

} // namespace zeltoc_cli
