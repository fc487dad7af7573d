/*
 * Turns one finished plan report into text, a DOT graph or a JSON document, and derives the exit
 * status from the same report. The renderers only read the report and keep no state between calls,
 * so they can run in any order. Text and DOT share a pattern: the planner's messages go to err
 * first, then the body to out, then the free space if it was asked for. JSON instead gathers the
 * messages, the units and the space into the one document it returns. A refusal is tested before
 * an empty plan wherever both matter, and PlanMessages is the common source of the planner's words
 * for all three forms.
 */
#include "plan_render.h"

#include <algorithm>
#include <iterator>

#include "dot.h"

namespace zeltoc_cli {

namespace {

// As PrintError: the text without its closing line feeds, then one.
void WriteError(std::ostream& err, const std::string& text) {
    // Messages arrive with or without closing line feeds, so they are trimmed on a copy and
    // exactly one is written back. A text of line feeds alone still gives one empty line.
    std::string line = text;
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    err << EscapeControls(line, true) << '\n';
}

// A unit without a mark carries a NUL character. It becomes an empty string here, because a
// one-character string would put a NUL byte into the table and the JSON.
std::string MarkText(char mark) {
    return mark == '\0' ? std::string() : std::string(1, mark);
}

// True only for a plan that succeeded with nothing to do; a refusal has another status, which
// Refused tells.
bool Nothing(const PlanReport& report) {
    return report.plan.status == ZELINS_PLAN_NOTHING;
}

// Pads by bytes, while the widths come from DisplayWidth. The two agree for the columns it serves,
// which hold plain ASCII numbers, sizes and headings. The early return also keeps the unsigned
// subtraction from wrapping when the text is wider than the column.
std::string PadLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A size in bytes as the text shows it.
std::string SizeText(const PlanReport& report, uint64_t bytes) {
    // For byte counts only. The plan's total can be in kilobytes, so WritePlanned formats it
    // itself and passes that on to HumanSize.
    return report.human ? HumanSize(bytes) : std::to_string(bytes);
}

// Row 0 is the heading and row r belongs to units[r - 1]; WriteRows relies on this to find the
// reason for a row. It also addresses the six columns by index, so their order here is fixed.
std::vector<std::vector<std::string>> Cells(const PlanReport& report) {
    std::vector<std::vector<std::string>> cells;
    cells.push_back({"SEQ", "MARK", "SIZE", "MEDIA", "NAME", "LABEL"});
    for (const ZELINSPlanUnit& unit : report.plan.units) {
        // Names and labels are escaped before the widths are measured, so that the padding is
        // computed from the text that is really printed.
        cells.push_back({std::to_string(unit.seq), MarkText(unit.mark), SizeText(report, unit.size),
                         SizeText(report, unit.mediaSize), EscapeControls(unit.name),
                         EscapeControls(unit.label)});
    }
    return cells;
}

// The unit table: numbers align right, texts left; the last column is not padded.
void WriteRows(const PlanReport& report, std::ostream& out) {
    const std::vector<std::vector<std::string>> cells = Cells(report);
    // One width for each of the six columns of Cells. A further column there needs a larger count
    // here, or the loop below would write past the end.
    std::vector<std::size_t> width(6, 0);
    for (const auto& line : cells) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            width[c] = std::max(width[c], DisplayWidth(line[c]));
        }
    }
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const auto& line = cells[r];
        std::string text = "  " + PadLeft(line[0], width[0]) + "  " + PadRight(line[1], width[1]) +
                           "  " + PadLeft(line[2], width[2]) + "  " + PadLeft(line[3], width[3]) +
                           "  " + PadRight(line[4], width[4]) + "  " + line[5];
        // A unit with an empty label would otherwise end in the padding of its name and the column
        // gap.
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        out << text << '\n';
        // The heading row has no unit, hence r > 0. The blanks cover the left margin, the SEQ
        // column and the gap after it, so the reason starts under MARK.
        if (r > 0 && report.why) {
            out << "  " << std::string(width[0], ' ') << "  "
                << Message("zeltoc.Msg_Why", "why: %s",
                           {EscapeControls(ReasonText(report.plan.units[r - 1]))})
                << '\n';
        }
    }
}

void WritePlanned(const PlanReport& report, std::ostream& out) {
    const ZELINSPlan& plan = report.plan;
    const std::size_t n = plan.units.size();
    out << (n == 1 ? Message("zeltoc.Msg_PlanHeadOne", "Plan of 1 unit of type %s:", {report.type})
                   : Message("zeltoc.Msg_PlanHead",
                             "Plan of %s units of type %s:", {std::to_string(n), report.type}))
        << '\n';
    WriteRows(report, out);
    // --human gives the unit with the number; kilobytes on the medium read as KiB and up.
    const std::string total =
        report.human ? HumanSize(plan.total, plan.kilobytes) : std::to_string(plan.total);
    if (report.human) {
        out << (plan.kilobytes
                    ? Message("zeltoc.Msg_TotalHumanKB", "Total: %s on the medium", {total})
                    : Message("zeltoc.Msg_TotalHuman", "Total: %s", {total}));
    } else {
        out << (plan.kilobytes
                    ? Message("zeltoc.Msg_TotalKB", "Total: %s kilobytes on the medium", {total})
                    : Message("zeltoc.Msg_Total", "Total: %s bytes", {total}));
    }
    out << '\n';
    // The list of units on the medium is shown for the size planner alone, as in the JSON, where
    // the other planners give null.
    if (plan.planner == ZELINS_PLANNER_SIZE) {
        std::string names;
        for (const std::string& name : plan.onMedia) {
            names += (names.empty() ? "" : " ") + EscapeControls(name);
        }
        out << Message("zeltoc.Msg_OnMedia", "On the medium: %s", {names}) << '\n';
    }
}

// The line of the free space against what the plan needs, once it is known.
std::string SpaceLine(const PlanReport& report) {
    // Call it only when space.known is set, as WriteSpace does, since it prints the free space as
    // a fact.
    const PlanSpace& space = report.space;
    // The named list keeps its strings alive until the function returns, so each of the four
    // messages can use them. Their order, free space, directory, needed space, must match the
    // placeholders in every one of those texts.
    const std::initializer_list<std::string> params = {SizeText(report, space.free),
                                                       EscapeControls(report.installDir),
                                                       SizeText(report, space.needed)};
    if (report.human) {
        return space.fits ? Message("zeltoc.Msg_FitsHuman",
                                    "Free space: %s on the file system of %s; %s needed: the "
                                    "plan fits",
                                    params)
                          : Message("zeltoc.Msg_DoesNotFitHuman",
                                    "Free space: %s on the file system of %s; %s needed: the "
                                    "plan does not fit",
                                    params);
    }
    return space.fits ? Message("zeltoc.Msg_Fits",
                                "Free space: %s bytes on the file system of %s; %s bytes "
                                "needed: the plan fits",
                                params)
                      : Message("zeltoc.Msg_DoesNotFit",
                                "Free space: %s bytes on the file system of %s; %s bytes "
                                "needed: the plan does not fit",
                                params);
}

// The free space when --install asks for it: on out, or with onlyProblems only a plan that
// does not fit, on err. Free space that cannot be read is always told on err.
void WriteSpace(const PlanReport& report, std::ostream& out, std::ostream& err,
                bool onlyProblems = false) {
    const PlanSpace& space = report.space;
    if (!space.asked) {
        return;
    }
    // Tested before fits, because without a known figure there is no comparison to report.
    if (!space.known) {
        WriteError(err, Message("zeltoc.Error_FreeSpace", "%s: the free space cannot be read: %s",
                                {report.installDir, space.error}));
    } else if (!onlyProblems) {
        // In this mode a plan that does not fit is told on out as well; the line itself says so,
        // and PlanExitStatus turns it into a negative status.
        out << SpaceLine(report) << '\n';
    } else if (!space.fits) {
        WriteError(err, SpaceLine(report));
    }
}

// The label of an if-requisite edge: the pair's condition and why it was examined.
std::string ConditionLabel(const ZELINSPlanUnit& unit) {
    // Called for the three if-requisite reasons only, so the default stands for the media-size
    // one. A new reason that gets a labelled edge needs its own case here.
    switch (unit.reason) {
    case ZELINS_REASON_IFREQ_INSTALLED:
        return Message("zeltoc.Dot_IfInstalled", "if %s is installed", {unit.condition});
    case ZELINS_REASON_IFREQ_PLANNED:
        return Message("zeltoc.Dot_IfPlanned", "if %s is planned", {unit.condition});
    default:
        return Message("zeltoc.Dot_IfMediaSize", "if %s (media-size mode: every pair)",
                       {unit.condition});
    }
}

// These words are values in the JSON document and therefore do not pass through Message, unlike
// the texts of ConditionLabel. ReasonJson calls it for if-requisite reasons only, which leaves
// media size for the default.
const char* BecauseName(ZELINSPlanReasonKind kind) {
    switch (kind) {
    case ZELINS_REASON_IFREQ_INSTALLED:
        return "installed";
    case ZELINS_REASON_IFREQ_PLANNED:
        return "planned";
    default:
        return "media-size";
    }
}

// The keys depend on the kind: "of" is there for prerequisites and if-requisites, "condition" and
// "because" for if-requisites alone. A reason not listed keeps its number in "code", so it can
// still be told apart.
Json ReasonJson(const ZELINSPlanUnit& unit) {
    Json json;
    switch (unit.reason) {
    case ZELINS_REASON_REQUESTED:
        json["kind"] = "requested";
        break;
    case ZELINS_REASON_PREREQUISITE:
        json["kind"] = "prerequisite";
        json["of"] = unit.from;
        break;
    case ZELINS_REASON_IFREQ_INSTALLED:
    case ZELINS_REASON_IFREQ_PLANNED:
    case ZELINS_REASON_IFREQ_MEDIASIZE:
        json["kind"] = "if-requisite";
        json["of"] = unit.from;
        json["condition"] = unit.condition;
        json["because"] = BecauseName(unit.reason);
        break;
    default:
        json["kind"] = "unknown";
        json["code"] = static_cast<int>(unit.reason);
        break;
    }
    return json;
}

Json UnitsJson(const PlanReport& report) {
    Json units = Json::array();
    for (const ZELINSPlanUnit& unit : report.plan.units) {
        // Names and labels go in as they are, without the escaping done for the table, and the
        // sizes stay plain numbers even when report.human is set.
        Json json = {{"name", unit.name}, {"label", unit.label}, {"mark", MarkText(unit.mark)},
                     {"seq", unit.seq},   {"size", unit.size},   {"mediaSize", unit.mediaSize}};
        // Without the request for reasons the key is absent, not null.
        if (report.why) {
            json["reason"] = ReasonJson(unit);
        }
        units.push_back(std::move(json));
    }
    return units;
}

// Three shapes: null when the space was not asked for, the figures with a true or false "fits"
// when it is known, and the error with a null "fits" when it could not be read. A reader must
// therefore not take a null "fits" for false.
Json SpaceJson(const PlanReport& report) {
    const PlanSpace& space = report.space;
    if (!space.asked) {
        return nullptr;
    }
    Json json = {{"path", report.installDir}};
    if (space.known) {
        json["free"] = space.free;
        json["needed"] = space.needed;
        json["fits"] = space.fits;
    } else {
        json["error"] = space.error;
        json["fits"] = nullptr;
    }
    return json;
}

Json OrNull(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

} // namespace

// Computes in whole tenths with integers, rounding half up. For 1536 bytes the KiB step gives
// (15360 + 512) / 1024 = 15, which prints as 1.5 KiB.
std::string HumanSize(uint64_t count, bool kibibytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB"};
    // Wide enough for every count of kibibytes, times ten.
    using Wide = unsigned __int128;
    // Widened before the shift, since a large count of kibibytes times 1024 would overflow 64
    // bits.
    const Wide bytes = Wide{count} << (kibibytes ? 10 : 0);
    if (bytes < 1024) {
        // Printing count is right for kibibytes too: only a count of zero stays below 1024 after
        // the shift.
        return std::to_string(count) + " B";
    }
    // Rounded before the unit is chosen, so that 1048575 bytes read 1.0 MiB, not 1024.0 KiB.
    std::size_t unit = 1;
    Wide tenths = 0;
    // 10240 tenths are 1024.0, so a value that rounds up to that moves on to the next unit. For
    // 1048575 bytes the KiB step gives 10240 and the MiB step 10. The second condition stops at
    // the last name in kUnits; the largest possible input, just under 2^64 KiB, reads 16.0 ZiB
    // there.
    for (;; ++unit) {
        const Wide divisor = Wide{1} << (10 * unit);
        tenths = (bytes * 10 + divisor / 2) / divisor;
        if (tenths < 10240 || unit + 1 == std::size(kUnits)) {
            break;
        }
    }
    const auto value = static_cast<uint64_t>(tenths);
    return std::to_string(value / 10) + "." + std::to_string(value % 10) + " " + kUnits[unit];
}

// There is no default label, so a compiler that checks switches can point out a planner added
// later. Until it has a case, such a value reads "size".
const char* PlannerName(ZELINSPlanner planner) {
    switch (planner) {
    case ZELINS_PLANNER_GA:
        return "ga";
    case ZELINS_PLANNER_SPK:
        return "spk";
    case ZELINS_PLANNER_HFX:
        return "hfx";
    case ZELINS_PLANNER_SIZE:
        break;
    }
    return "size";
}

bool Refused(const PlanReport& report) {
    return report.plan.Refused();
}

namespace {

// The planner's messages in the tool's words, from their keys and parameters: the units
// already installed on one line (the planner writes each twice, once with a bare "NAME TYPE"
// before it), and its raw "nothing to install", which the plan's status already tells, left
// out. Any other message keeps its text.
std::string RenderedMessages(const ZELINSPlan& plan) {
    // Sorts the messages by key and number of parameters, not by their wording. The
    // already-installed line is put in front of the kept messages wherever its parts arrived;
    // those keep their order.
    std::string text;
    std::vector<std::string> installed;
    std::string installedType;
    for (const ZELINSPlanMessage& message : plan.messages) {
        if (message.key == "GetSize.Msg_AlreadyInstalled" && message.params.size() == 2) {
            // Each unit is named once, in the order of first appearance. With "A" reported twice
            // and "B" once for type "I", the line ends "Already installed as I, not planned: A,
            // B".
            if (std::find(installed.begin(), installed.end(), message.params[0]) ==
                installed.end()) {
                installed.push_back(message.params[0]);
            }
            installedType = message.params[1];
        } else if (message.key.empty() && (message.params.size() == 2 || message.params.empty())) {
            // The bare "NAME TYPE" before an already-installed message, or "nothing to
            // install".
            continue;
        } else {
            text += message.text;
            // Each kept message is closed with a line feed so that the next one does not run on in
            // the same line.
            if (!text.empty() && text.back() != '\n') {
                text += '\n';
            }
        }
    }
    if (!installed.empty()) {
        std::string names;
        for (const std::string& name : installed) {
            names += (names.empty() ? "" : ", ") + name;
        }
        text = Message("zeltoc.Msg_AlreadyInstalled", "Already installed as %s, not planned: %s",
                       {installedType, names}) +
               "\n" + text;
    }
    return text;
}

} // namespace

// Returns unescaped text that may hold several lines; WriteError escapes it, and the JSON splits
// it with Lines. When a unit is not on the media, the first requested name is given, and the test
// for an empty request guards that access.
std::string PlanMessages(const PlanReport& report) {
    // The planner names the hot fix a missing prerequisite; the tool says where it looked.
    std::string text = report.plan.status == ZELINS_PLAN_NOT_ON_MEDIA && !report.request.empty()
                           ? Message("zeltoc.Msg_NotOnMedia", "%s %s is not found on the media\n",
                                     {report.request[0], report.type})
                           : RenderedMessages(report.plan);
    // RenderedMessages can leave everything out, and a refusal must not pass without a word.
    if (text.empty() && Refused(report)) {
        text = Message("zeltoc.Msg_Refused", "The planner refused the request.\n");
    }
    return text;
}

// The pair reads condition/name: a unit B needed by C because A is installed gives "A/B of C". The
// result is not escaped, so the caller does that before printing. A reason outside the cases ends
// at the last return, which shows its number.
std::string ReasonText(const ZELINSPlanUnit& unit) {
    const std::string pair = unit.condition + "/" + unit.name;
    switch (unit.reason) {
    case ZELINS_REASON_REQUESTED:
        return Message("zeltoc.Why_Requested", "requested");
    case ZELINS_REASON_PREREQUISITE:
        return Message("zeltoc.Why_Prerequisite", "prerequisite of %s", {unit.from});
    case ZELINS_REASON_IFREQ_INSTALLED:
        return Message("zeltoc.Why_IfreqInstalled",
                       "required by the if-requisite pair %s of %s because %s is installed",
                       {pair, unit.from, unit.condition});
    case ZELINS_REASON_IFREQ_PLANNED:
        return Message("zeltoc.Why_IfreqPlanned",
                       "required by the if-requisite pair %s of %s because %s is planned",
                       {pair, unit.from, unit.condition});
    case ZELINS_REASON_IFREQ_MEDIASIZE:
        return Message("zeltoc.Why_IfreqMediaSize",
                       "required by the if-requisite pair %s of %s (media-size mode examines "
                       "every pair)",
                       {pair, unit.from});
    }
    return Message("zeltoc.Why_Unknown", "reason %s",
                   {std::to_string(static_cast<int>(unit.reason))});
}

void RenderPlanText(const PlanReport& report, std::ostream& out, std::ostream& err) {
    if (report.firstInstallation) {
        out << Message("zeltoc.Msg_FirstInstallation",
                       "Nothing is installed in %s yet (it holds no control/PRESENT): the plan "
                       "of a first installation.",
                       {report.installDir})
            << '\n';
    }
    const std::string messages = PlanMessages(report);
    if (!messages.empty()) {
        WriteError(err, messages);
    }
    // Exactly one of the three bodies is written. For a refusal that is one line on out, while its
    // cause has gone to err above.
    if (Refused(report)) {
        out << Message("zeltoc.Msg_PlanRefused", "Plan refused.") << '\n';
    } else if (Nothing(report)) {
        out << Message("zeltoc.Msg_NothingToInstall", "Nothing to install.") << '\n';
    } else {
        WritePlanned(report, out);
    }
    // Written after a refusal and an empty plan too, whenever the space was asked for.
    WriteSpace(report, out, err);
}

// Only the graph may reach out, because another line there would break the DOT syntax; messages,
// an empty plan and space problems all go to err. Even a plan without units gives a complete,
// empty digraph.
void RenderPlanDot(const PlanReport& report, std::ostream& out, std::ostream& err) {
    const std::string messages = PlanMessages(report);
    if (!messages.empty()) {
        WriteError(err, messages);
    }
    const std::vector<ZELINSPlanUnit>& units = report.plan.units;
    const auto requested = [](const ZELINSPlanUnit& unit) {
        return unit.reason == ZELINS_REASON_REQUESTED;
    };
    out << "digraph plan {\n";
    if (!units.empty()) {
        out << "  node [shape=box];\n";
    }
    // A cluster's name is not a node's, so no unit name can collide with the box.
    if (std::any_of(units.begin(), units.end(), requested)) {
        out << "  subgraph cluster_requested {\n"
            << "    label=" << DotQuoted(Message("zeltoc.Dot_Requested", "requested")) << ";\n";
        for (const ZELINSPlanUnit& unit : units) {
            if (requested(unit)) {
                out << "    " << DotQuoted(unit.name) << ";\n";
            }
        }
        out << "  }\n";
    }
    // Together with the box above this declares every unit, so one without an edge still appears
    // in the graph.
    for (const ZELINSPlanUnit& unit : units) {
        if (!requested(unit)) {
            out << "  " << DotQuoted(unit.name) << ";\n";
        }
    }
    for (const ZELINSPlanUnit& unit : units) {
        // Edges run from the unit that requires to the one it pulls in. A requested unit gets no
        // incoming edge, and one with no recorded origin stands alone.
        if (requested(unit) || unit.from.empty()) {
            continue;
        }
        out << "  " << DotQuoted(unit.from) << " -> " << DotQuoted(unit.name);
        // A prerequisite is a plain solid line, an if-requisite dashed with its condition, and any
        // other reason dotted.
        switch (unit.reason) {
        case ZELINS_REASON_PREREQUISITE:
            break;
        case ZELINS_REASON_IFREQ_INSTALLED:
        case ZELINS_REASON_IFREQ_PLANNED:
        case ZELINS_REASON_IFREQ_MEDIASIZE:
            out << " [style=dashed, label=" << DotQuoted(ConditionLabel(unit)) << "]";
            break;
        default:
            out << " [style=dotted]";
            break;
        }
        out << ";\n";
    }
    out << "}\n";
    // RenderedMessages drops the planner's own words for this, so they have to be given here.
    if (Nothing(report)) {
        WriteError(err, Message("zeltoc.Msg_NothingToInstall", "Nothing to install."));
    }
    WriteSpace(report, out, err, true);
}

// The top-level keys are the same for every outcome; what does not apply is null. A reader can
// thus test the values without first asking for the status.
Json RenderPlanJson(const PlanReport& report) {
    const ZELINSPlan& plan = report.plan;
    const bool refused = Refused(report);
    Json document = Document("plan");
    document["planner"] = PlannerName(plan.planner);
    document["mediaToc"] = report.media;
    document["present"] = OrNull(report.present);
    document["installDir"] = OrNull(report.installDir);
    document["firstInstallation"] = report.firstInstallation;
    document["type"] = report.type;
    document["mediaSizeMode"] = plan.kilobytes;
    document["request"] = report.request;
    document["status"] = refused ? "refused" : Nothing(report) ? "nothing-to-install" : "planned";
    document["units"] = UnitsJson(report);
    // All bits set is no total: a refusal, or GetSizeGA's empty plan.
    document["total"] =
        refused || plan.total == ZELINS_PLAN_FAILED ? Json(nullptr) : Json(plan.total);
    document["totalUnit"] = plan.kilobytes ? "kilobytes" : "bytes";
    // Null says that this planner gives no such list, which differs from an empty array, a size
    // plan that found nothing on the medium.
    document["onMedia"] = plan.planner == ZELINS_PLANNER_SIZE ? Json(plan.onMedia) : Json(nullptr);
    document["messages"] = Lines(PlanMessages(report));
    document["space"] = SpaceJson(report);
    return document;
}

// An empty plan counts as success. For the space only fits is looked at, not known, so whoever
// fills in PlanSpace decides through fits how unreadable free space counts.
int PlanExitStatus(const PlanReport& report) {
    return Refused(report) || (report.space.asked && !report.space.fits) ? kExitNegative : kExitOk;
}

} // namespace zeltoc_cli
