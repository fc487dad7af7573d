// zeltoc show UNIT... [-i DIR] [--type TYPE]: every field of installed units, their control
// files and the number of files they list, and the installed units that need them, as
// dpkg -s and rpm -qi show a package.
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"
#include "errors.h"
#include "text_escape.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

// How the command takes its files, for the hints of a failed load.
InputForms Forms() {
    return {"show",
            "takes the installation with -i DIR: an installation directory or its control/PRESENT",
            "",
            {}};
}

// Filled by the parser. An empty type means no filter, which RunShow tells apart from a named
// type.
struct ShowOptions {
    std::vector<std::string> names;
    std::string install;
    std::string type;
};

// Gathers all that the two printers need, so neither goes back to the inventory. Gather fills it
// with a positional brace list: a field added or moved here must be added or moved there too.
struct ShownUnit {
    ZELINSUnitSummary summary;
    std::string os;
    std::vector<std::string> extras;
    std::vector<std::string> prereqs;
    std::vector<ZELINSIfreq> ifreqs;
    // Only a status of 1 counts as read; with any other value both printers show the number of
    // files as unknown.
    ZELUnitFiles files;
    std::vector<std::string> neededBy;
    // Its own control file, named when none could be read.
    std::string ownControl;
};

// The installation directory of an inventory file DIR/control/PRESENT.
std::string InstallDirOf(const std::string& present) {
    // Two components are taken off, the file and then control: "/opt/app/control/PRESENT" becomes
    // "/opt/app/control" and then "/opt/app".
    std::string dir = present;
    for (int up = 0; up < 2; ++up) {
        const std::size_t slash = dir.find_last_of("/\\");
        // Relative and top-level paths need their own cases: "control/PRESENT" goes to "control"
        // and then ".", while "/control/PRESENT" goes to "/control" and then "/", where a plain
        // substr would leave an empty string.
        dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    }
    return dir;
}

// The separator goes before each word but the first, so there is no trailing blank. No words give
// an empty string, which PrintText shows as a bare field name.
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// index must be the position of summary in the list from ZELListUnits, since the same number picks
// the entry in the inventory. The entry adds what the summary lacks: the OS, the extras and the
// requisites.
ShownUnit Gather(const ZELINSInstToc& inventory, const std::string& installDir, int index,
                 const ZELINSUnitSummary& summary) {
    const ZELINSUnitToc& entry = *inventory.GetEntry(index);
    // The values follow the field order of ShownUnit. The five empty ones are filled below, and
    // the last is the path of the unit's own control file, prepared in case no control file can be
    // listed.
    ShownUnit unit{
        summary, entry.GetOS(), {}, {}, {}, {}, {}, installDir + "/control/" + summary.name};
    for (int i = 0; i < entry.GetNbExtra(); ++i) {
        unit.extras.emplace_back(entry.GetExtra(i));
    }
    for (int i = 0; i < entry.GetNbPrereq(); ++i) {
        unit.prereqs.emplace_back(entry.GetPrereq(i));
    }
    for (int i = 0; i < entry.GetNbIfreq(); ++i) {
        unit.ifreqs.push_back(*entry.GetIfreq(i));
    }
    // Unlisted, the unit is shown without a count of files, as one whose control text is
    // unread.
    if (ZELResult<ZELUnitFiles> files =
            ZELListUnitFiles(inventory, installDir.c_str(), summary.name.c_str())) {
        unit.files = std::move(*files);
    }
    if (const auto needs = ZELGetNeededBy(inventory, summary.name.c_str(), summary.type, false)) {
        for (const ZELINSNeed& need : *needs) {
            // A unit can need this one for more than one reason. Only neighbours are compared, so
            // A, A, B becomes A, B, while A, B, A would stay as it is: the needs of one unit have
            // to come one after the other.
            if (unit.neededBy.empty() || unit.neededBy.back() != need.unit) {
                unit.neededBy.push_back(need.unit);
            }
        }
    }
    return unit;
}

// Each unit is turned into a fixed list of rows before anything of it is printed, with a blank
// line between units but none before the first or after the last.
void PrintText(const std::vector<ShownUnit>& units) {
    bool first = true;
    for (const ShownUnit& unit : units) {
        if (!first) {
            std::cout << '\n';
        }
        first = false;
        const ZELINSUnitSummary& s = unit.summary;
        std::vector<std::string> pairs;
        for (const ZELINSIfreq& pair : unit.ifreqs) {
            // A pair is written as condition/required, and several pairs are then joined by blanks
            // into one row.
            pairs.push_back(std::string(pair.condition) + "/" + pair.required);
        }
        std::string control;
        for (const std::string& file : unit.files.controlFiles) {
            control += (control.empty() ? "" : ", ") + file;
        }
        if (control.empty()) {
            control = unit.ownControl;
        }
        // The count is given only when the list was really read, so "(0 files listed)" means an
        // empty list and not a failure. One file gives "(1 file listed)".
        if (unit.files.status == 1) {
            control += " (" + std::to_string(unit.files.files.size()) +
                       (unit.files.files.size() == 1 ? " file listed)" : " files listed)");
        } else {
            control +=
                Message("zeltoc.Msg_ShowControlUnread", " (cannot be read: see zeltoc check)");
        }
        // The order here is the order on screen. The values are owned strings because many are
        // temporaries that would be gone before the loop runs. The longest labels take 14
        // characters with their colon, so the width of 15 used below leaves one blank; a longer
        // label needs a larger width.
        const std::pair<const char*, std::string> rows[] = {
            {"Name", s.name},
            {"Type", TypeName(s.type)},
            {"Kind", PkgName(s.pkg)},
            {"Label", s.label},
            {"Level", LevelText(s)},
            {"Size", std::to_string(s.size)},
            {"Timestamp", s.timestamp},
            {"OS", unit.os},
            {"Extras", Joined(unit.extras)},
            {"Prerequisites", Joined(unit.prereqs)},
            {"If-requisites", Joined(pairs)},
            {"Control file", control},
            {"Needed by", Joined(unit.neededBy)},
        };
        for (const auto& [field, value] : rows) {
            // An empty field ends at its colon, with no trailing blanks.
            std::cout << (value.empty()
                              ? std::string(field) + ":"
                              : PadRight(std::string(field) + ":", 15) + EscapeControls(value))
                      << '\n';
        }
    }
}

// Lists stay arrays and the names not found are part of the document, so a reader of the JSON need
// not parse the error messages.
void PrintJson(const std::string& present, const std::vector<ShownUnit>& units,
               const std::vector<std::string>& notFound) {
    Json document = Document("show");
    document["present"] = present;
    Json list = Json::array();
    for (const ShownUnit& unit : units) {
        Json item = UnitJson(unit.summary);
        item["os"] = unit.os;
        item["extras"] = unit.extras;
        item["prereqs"] = unit.prereqs;
        Json pairs = Json::array();
        for (const ZELINSIfreq& pair : unit.ifreqs) {
            pairs.push_back({{"condition", pair.condition}, {"required", pair.required}});
        }
        item["ifreqs"] = std::move(pairs);
        item["controlFiles"] = unit.files.controlFiles;
        // null stands for a list that could not be read, which keeps it apart from 0, a list that
        // was read and is empty.
        item["filesListed"] =
            unit.files.status == 1 ? Json(unit.files.files.size()) : Json(nullptr);
        item["neededBy"] = unit.neededBy;
        list.push_back(std::move(item));
    }
    document["units"] = std::move(list);
    document["notFound"] = notFound;
    EmitJson(document);
}

// A name that is not installed does not stop the others: all found units are printed, the missing
// names are told after them, and the status is then kExitNegative. Failures to load the inventory
// end the command before any unit is printed.
int RunShow(const Context& ctx, const ShowOptions& opts) {
    std::string error;
    const std::optional<std::string> dir = ReadInstallation(opts.install, error);
    if (!dir) {
        return Fail(ctx, "show", error, kExitUsage);
    }
    const std::string present = InventoryPathOf(*dir);
    const std::unique_ptr<ZELINSInstToc> inventory = LoadInventory(present, Forms(), error);
    if (!inventory) {
        return Fail(ctx, "show", error, kExitUsage);
    }
    const auto summaries = ZELListUnits(*inventory);
    if (!summaries) {
        return Fail(ctx, "show", "zeltoc: out of memory", kExitUsage);
    }
    // The parsed type is used without a test because RegisterShow lets only the names from
    // InventoryTypeNames through; a name added there must be known to ParseType as well.
    const std::optional<ZELINSType> type =
        opts.type.empty() ? std::nullopt : std::optional<ZELINSType>(*ParseType(opts.type));
    std::vector<ShownUnit> units;
    std::vector<std::string> notFound;
    // The names lead the search, so units come out in the order they were asked for and not in
    // that of the inventory. A name given twice is shown twice.
    for (const std::string& name : opts.names) {
        bool found = false;
        // Stops at the first match. A name installed under two types therefore shows only its
        // earlier entry unless --type picks the other.
        for (std::size_t i = 0; i < summaries->size() && !found; ++i) {
            const ZELINSUnitSummary& summary = (*summaries)[i];
            if (summary.name == name && (!type || summary.type == *type)) {
                units.push_back(
                    Gather(*inventory, InstallDirOf(present), static_cast<int>(i), summary));
                found = true;
            }
        }
        if (!found) {
            notFound.push_back(name);
        }
    }
    if (ctx.json) {
        PrintJson(present, units, notFound);
    } else {
        PrintText(units);
    }
    for (const std::string& name : notFound) {
        // With a type given, the message names it, since the unit may well be installed under
        // another type.
        PrintError(type ? Message("zeltoc.Error_NotInstalledAs",
                                  "zeltoc: %s is not installed as %s in %s",
                                  {name, opts.type, present})
                        : Message("zeltoc.Error_ShowNotInstalled",
                                  "zeltoc: show: %s is not installed in %s", {name, present}));
    }
    return notFound.empty() ? kExitOk : kExitNegative;
}

} // namespace

// The options live in a shared pointer because parsing fills them after this function returns; the
// callback's copy keeps them alive until RunShow reads them.
Command RegisterShow(CLI::App& app) {
    auto opts = std::make_shared<ShowOptions>();
    CLI::App* sub = app.add_subcommand(
        "show", "Every field of installed units, their control files and the number of files "
                "they list, and the installed units that need them (exit status 1 when one is "
                "not installed)");
    // Bound to a vector, so several names can be given; at least one is required, which means
    // RunShow always has a name to look for.
    sub->add_option("UNIT", opts->names, "Unit names")->required();
    AddInstallOption(*sub, opts->install);
    sub->add_option("--type", opts->type,
                    "Only the units of this content type (default: the first entry of the "
                    "name, whatever its type)")
        ->type_name("TYPE")
        ->check(CLI::IsMember(InventoryTypeNames()));
    return {sub, [opts](const Context& ctx) { return RunShow(ctx, *opts); }};
}

} // namespace zeltoc_cli
