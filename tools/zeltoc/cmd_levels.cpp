// zeltoc levels [DIR...], zeltoc installed NAME|PATTERN [DIR...] and zeltoc installed --all
// [DIR...]: the level queries, whether a unit is installed and as what, and the installed
// units, over a path list made of the directories, or "ZELInstallPath".
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fnmatch.h>

#include <CLI/CLI.hpp>

#include "cli.h"
#include "errors.h"
#include "text_escape.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

// The directories as one installation path list; none means "ZELInstallPath".
std::optional<std::string> PathList(const std::vector<std::string>& dirs) {
    // nullopt and an empty string are different answers: nullopt becomes the null pointer that
    // makes the library calls turn to ZELInstallPath.
    if (dirs.empty()) {
        return std::nullopt;
    }
    std::string list;
    for (const std::string& dir : dirs) {
        // The separator goes in only once the list has text, so "/a" and "/b" become "/a;/b" with
        // none at either end.
        if (!list.empty()) {
            list += ';';
        }
        list += dir;
    }
    return list;
}

// The directories searched, in their order: those given, else those of ZELInstallPath.
Json PathListJson(const std::optional<std::string>& list) {
    const char* environment = std::getenv("ZELInstallPath");
    // An unset variable counts as an empty text, since a string must not be built from a null
    // pointer. The result is then an empty array.
    const std::string text = list ? *list : (environment ? environment : "");
    Json dirs = Json::array();
    std::size_t start = 0;
    while (start <= text.size()) {
        // find gives npos after the last separator, and min turns that into the end of the text.
        // For "/a;;/b" the ends are 2, 3 and 6: the first and last pieces are added, the empty one
        // between them is skipped, and start = 7 then ends the loop.
        const std::size_t end = std::min(text.find(';', start), text.size());
        if (end > start) {
            dirs.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return dirs;
}

// How levels and installed take their installations, for the hints of their errors.
InputForms LevelsForms() {
    return {"levels", "takes the installations as DIR...: directories that hold control/PRESENT",
            "", [](const std::string& dir) { return "zeltoc levels " + dir; }};
}
InputForms InstalledForms(const std::string& name) {
    // name is captured by value because the returned forms outlive the reference passed in:
    // GatherInstalled may pass a temporary string here.
    return {"installed", "takes the installations as DIR...: directories that hold control/PRESENT",
            "", [name](const std::string& dir) { return "zeltoc installed " + name + " " + dir; }};
}

// Why no installation was found along the directories (or ZELInstallPath), in the tool's
// words: what is wrong with the one directory given, else which list held none. Empty when
// one was found, with its PRESENT in present.
std::string NoInstallation(const std::vector<std::string>& dirs, const InputForms& forms,
                           std::string& present) {
    const std::optional<std::string> list = PathList(dirs);
    // list has to stay alive through this call, which reads its characters through the pointer.
    const std::optional<ZELINSPresentSearch> search =
        ZELSearchPresent(list ? list->c_str() : nullptr);
    if (!search) {
        return "zeltoc: out of memory";
    }
    present = search->present;
    // An empty return means success, so the callers test for a message that is not empty. The
    // tests below run from the most exact reason to the most general one.
    if (!present.empty()) {
        return {};
    }
    // Neither directories nor a list in the environment: this is told apart from a list that was
    // searched without success, because the user has to name something first.
    if (!search->listGiven) {
        return Message("zeltoc.Error_NoInstallNamedDirs",
                       "zeltoc: %s: no installation named: give DIR, or set ZELInstallPath",
                       {forms.command});
    }
    // With a single directory the message can say what is wrong with that one. With several, or
    // when NotAnInstallation finds nothing to say, the general message below is used.
    if (dirs.size() == 1) {
        if (const std::optional<std::string> wrong = NotAnInstallation(dirs.front(), forms)) {
            return *wrong;
        }
    }
    return dirs.empty()
               ? Message("zeltoc.Error_NoInstallInPath",
                         "zeltoc: %s: no directory of ZELInstallPath holds "
                         "control/PRESENT",
                         {forms.command})
               : Message("zeltoc.Error_NoInstallInDirs",
                         "zeltoc: %s: no directory given holds control/PRESENT", {forms.command});
}

// The path list is kept next to the levels because the JSON output reports which directories were
// searched.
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
    // This query has to come first, as it is the one that gets the path list. The two below pass
    // null and rely on it, so moving them ahead of it would lose the directories the user gave.
    const char* ga = ZELGetGALevel(result.pathList ? result.pathList->c_str() : nullptr);
    if (!ga) {
        return std::nullopt;
    }
    // Copied into a string at once, so that the result does not depend on the library's buffer
    // during the later queries.
    result.ga = ga;
    // The first query read the inventory; the others answer from what it read.
    result.spk = ZELGetSPKLevel(nullptr);
    result.hfx = ZELGetHFXLevel(nullptr);
    return result;
}

void PrintLevels(const Context& ctx, const LevelsResult& result) {
    if (ctx.json) {
        Json document = Document("levels");
        // Shows the list that was searched, not the one directory in which the installation was
        // found.
        document["installPath"] = PathListJson(result.pathList);
        document["ga"] = result.ga;
        document["spk"] = result.spk;
        document["hfx"] = result.hfx;
        EmitJson(document);
        return;
    }
    std::cout << "GA level:           " << EscapeControls(result.ga) << '\n'
              << "Service-pack level: " << result.spk << '\n'
              << "Hot-fix level:      " << result.hfx << '\n';
}

// Without a directory named, the installation comes from the environment: say which.
void TellDefault(const std::vector<std::string>& dirs) {
    // Does nothing when directories were given. Otherwise ReadInstallation is called for what it
    // tells the user; its result is not used, and the search itself is made later by the caller.
    if (dirs.empty()) {
        std::string unused;
        ReadInstallation("", unused);
    }
}

int RunLevels(const Context& ctx, const std::vector<std::string>& dirs) {
    TellDefault(dirs);
    // Looked for first, so that a missing installation is told once, in the tool's words.
    std::string present;
    // Only the message matters here. present is filled as a by-product, while GatherLevels gives
    // the path list itself to the level queries.
    if (const std::string none = NoInstallation(dirs, LevelsForms(), present); !none.empty()) {
        return Fail(ctx, "levels", none, kExitUsage);
    }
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

// name has two uses: an exact unit name for RunInstalled, or a pattern for RunInstalledAll. It is
// empty when --all lists the units. RunInstalledCommand sorts this out on its own copy before
// either of them runs.
struct InstalledOptions {
    std::string name;
    std::vector<std::string> dirs;
    // Given with -i, searched before the short form's.
    std::vector<std::string> installs;
    bool all = false;
    std::string type;
    std::string pkg;
    ListForm form;
};

// A name with a wildcard of the shell (*, ? or [) lists the units it matches.
bool IsPattern(const std::string& name) {
    // One such character is enough: "Part*" is a pattern and "Part" is a plain name. The choice
    // decides between RunInstalledAll and RunInstalled, and so the form of the output too.
    return name.find_first_of("*?[") != std::string::npos;
}

// Holds the whole inventory when GatherInstalled returns it. RunInstalledAll then cuts units down
// to the selected ones, while RunInstalled searches it as it is.
struct InstalledAllResult {
    std::optional<std::string> pathList;
    std::string present;
    std::vector<ZELINSUnitSummary> units;
};

// An empty option sets no condition, so with none given each unit passes, and those given must all
// hold. fnmatch returns 0 for a match; with flags 0 a * also matches a slash, so "a*" takes in
// "a/b".
bool Selected(const InstalledOptions& opts, const ZELINSUnitSummary& unit) {
    return (opts.type.empty() || TypeName(unit.type) == opts.type) &&
           (opts.pkg.empty() || PkgName(unit.pkg) == opts.pkg) &&
           (opts.name.empty() || ::fnmatch(opts.name.c_str(), unit.name.c_str(), 0) == 0);
}

void PrintAllText(const InstalledAllResult& result) {
    // The starting widths are the lengths of the headings NAME, TYPE, LEVEL and SIZE, so a column
    // is never narrower than its heading.
    std::size_t name = 4, type = 4, level = 5, size = 4;
    for (const ZELINSUnitSummary& unit : result.units) {
        // Measured on the escaped text, because that is what row prints. The raw name can be
        // shorter than its escaped form, and the columns would then shift.
        name = std::max(name, DisplayWidth(EscapeControls(unit.name)));
        type = std::max(type, TypeName(unit.type).size());
        level = std::max(level, EscapeControls(LevelText(unit)).size());
        size = std::max(size, std::to_string(unit.size).size());
    }
    const auto row = [&](const std::string& n, const std::string& t, const std::string& p,
                         const std::string& l, const std::string& z, const std::string& label) {
        std::cout << PadRight(EscapeControls(n), name + 2) << PadRight(t, type + 2)
                  << PadRight(p, 5) << PadRight(EscapeControls(l), level + 2)
                  << std::string(size - z.size(), ' ') << z << "  " << EscapeControls(label)
                  << '\n';
    };
    row("NAME", "TYPE", "PKG", "LEVEL", "SIZE", "LABEL");
    for (const ZELINSUnitSummary& unit : result.units) {
        row(unit.name, TypeName(unit.type), PkgName(unit.pkg), LevelText(unit),
            std::to_string(unit.size), unit.label);
    }
}

void PrintAllJson(const InstalledOptions& opts, const InstalledAllResult& result) {
    Json document = Document("installed");
    document["installPath"] = PathListJson(result.pathList);
    document["present"] = result.present;
    // An option that was not given is written as null and its key stays, so the document has the
    // same keys for each call.
    document["type"] = opts.type.empty() ? Json(nullptr) : Json(opts.type);
    document["pkg"] = opts.pkg.empty() ? Json(nullptr) : Json(opts.pkg);
    document["pattern"] = opts.name.empty() ? Json(nullptr) : Json(opts.name);
    Json units = Json::array();
    for (const ZELINSUnitSummary& unit : result.units) {
        units.push_back(UnitJson(unit));
    }
    document["units"] = std::move(units);
    EmitJson(document);
}

// The installed units as InstalledAllResult holds them, every one of the inventory found
// along the directories; nullopt after the failure was told.
std::optional<InstalledAllResult> GatherInstalled(const Context& ctx, const InstalledOptions& opts,
                                                  int& status) {
    // Both forms of the command start here. The failures are told here too, so a caller that gets
    // nullopt only has to return status.
    InstalledAllResult result;
    TellDefault(opts.dirs);
    result.pathList = PathList(opts.dirs);
    // Set ahead of the steps that can fail, and not reset on success. status therefore has a
    // meaning only when nullopt is returned.
    status = kExitUsage;
    // Makes the hints repeat the command as the user gave it, with --all or with the name,
    // followed by a directory.
    const InputForms forms = InstalledForms(opts.all ? "--all" : opts.name);
    if (const std::string none = NoInstallation(opts.dirs, forms, result.present); !none.empty()) {
        Fail(ctx, "installed", none, kExitUsage);
        return std::nullopt;
    }
    std::string error;
    // Reads the very PRESENT that the search found, so the path shown in the JSON output and the
    // units listed belong together.
    const std::unique_ptr<ZELINSInstToc> inventory = LoadInventory(result.present, forms, error);
    if (!inventory) {
        Fail(ctx, "installed", error, kExitUsage);
        return std::nullopt;
    }
    const auto units = ZELListUnits(*inventory);
    if (!units) {
        Fail(ctx, "installed", "zeltoc: out of memory", kExitUsage);
        return std::nullopt;
    }
    result.units = *units;
    return result;
}

int RunInstalledAll(const Context& ctx, const InstalledOptions& opts) {
    int status = kExitOk;
    std::optional<InstalledAllResult> result = GatherInstalled(ctx, opts, status);
    if (!result) {
        return status;
    }
    std::vector<ZELINSUnitSummary> all = std::move(result->units);
    // After the move the vector is valid, but the language does not promise that it is empty.
    // Clearing it makes sure that copy_if appends to an empty one.
    result->units.clear();
    std::copy_if(all.begin(), all.end(), std::back_inserter(result->units),
                 [&opts](const ZELINSUnitSummary& unit) { return Selected(opts, unit); });
    if (ctx.json) {
        PrintAllJson(opts, *result);
    } else if (opts.form.names || opts.form.null) {
        std::vector<std::string> names;
        for (const ZELINSUnitSummary& unit : result->units) {
            names.push_back(unit.name);
        }
        PrintNames(names, opts.form);
    } else if (!result->units.empty()) {
        PrintAllText(*result);
    }
    // Comes after the output, so that each form of it ends with kExitNegative when nothing
    // matched.
    if (result->units.empty()) {
        PrintError(opts.name.empty()
                       ? Message("zeltoc.Msg_NoUnitMatches", "zeltoc: no installed unit matches")
                       : Message("zeltoc.Msg_NoUnitMatchesPattern",
                                 "zeltoc: no installed unit matches %s", {opts.name}));
        return kExitNegative;
    }
    return kExitOk;
}

// One name: whether the inventory holds it, whatever its type, and as what.
int RunInstalled(const Context& ctx, const InstalledOptions& opts) {
    int status = kExitOk;
    const std::optional<InstalledAllResult> result = GatherInstalled(ctx, opts, status);
    if (!result) {
        return status;
    }
    // Points into result->units, so result must stay alive and unchanged until the output below is
    // done.
    const ZELINSUnitSummary* found = nullptr;
    for (const ZELINSUnitSummary& unit : result->units) {
        // The comparison is exact, with no wildcards. If one name is installed under two types,
        // the first in the inventory's order is reported, unless --type picks the other.
        if (unit.name == opts.name && (opts.type.empty() || TypeName(unit.type) == opts.type)) {
            found = &unit;
            break;
        }
    }
    if (ctx.json) {
        Json document = Document("installed");
        document["installPath"] = PathListJson(result->pathList);
        document["present"] = result->present;
        document["name"] = opts.name;
        document["installed"] = found != nullptr;
        // The type of the unit found, not the one asked for with --type. It is null when nothing
        // was found.
        document["type"] = found ? Json(TypeName(found->type)) : Json(nullptr);
        document["pkg"] = found ? Json(PkgName(found->pkg)) : Json(nullptr);
        EmitJson(document);
    } else if (found) {
        std::cout << Message(
                         "zeltoc.Msg_InstalledAs", "%s is installed as %s (%s)",
                         {EscapeControls(opts.name), TypeName(found->type), PkgName(found->pkg)})
                  << '\n';
    } else if (!opts.type.empty()) {
        std::cout << Message("zeltoc.Msg_NotInstalledAs", "%s is not installed as %s",
                             {EscapeControls(opts.name), opts.type})
                  << '\n';
    } else {
        std::cout << Message("zeltoc.Msg_NotInstalled", "%s is not installed",
                             {EscapeControls(opts.name)})
                  << '\n';
    }
    // A unit that is not installed is an answer and not a failure: it is printed as normal output,
    // and the status alone sets it apart from a yes.
    return found ? kExitOk : kExitNegative;
}

// Takes the options by value because it rearranges them, which leaves the parser's own copy as it
// was filled.
int RunInstalledCommand(const Context& ctx, InstalledOptions opts) {
    // Both ways of naming directories end up in dirs, the only list that GatherInstalled reads.
    opts.dirs.insert(opts.dirs.begin(), opts.installs.begin(), opts.installs.end());
    if (const std::string error = FormError(ctx, "installed", opts.form); !error.empty()) {
        return Fail(ctx, "installed", error, kExitUsage);
    }
    if (!opts.all) {
        if (opts.name.empty()) {
            return Fail(ctx, "installed",
                        Message("zeltoc.Error_InstalledUsage",
                                "zeltoc: installed: NAME, a PATTERN or --all is required\nRun "
                                "with --help for more information."),
                        kExitUsage);
        }
        // Tested before the check of the list options, since a pattern lists units and may be
        // combined with --pkg, --names and --null. For a plain name they are refused below and not
        // silently ignored.
        if (IsPattern(opts.name)) {
            return RunInstalledAll(ctx, opts);
        }
        if (opts.form.names || opts.form.null || !opts.pkg.empty()) {
            return Fail(ctx, "installed",
                        Message("zeltoc.Error_InstalledListOptions",
                                "zeltoc: installed: --pkg, --names and --null list units: give "
                                "--all or a PATTERN"),
                        kExitUsage);
        }
        return RunInstalled(ctx, opts);
    }
    // With --all every word is a directory.
    if (!opts.name.empty()) {
        opts.dirs.insert(opts.dirs.begin(), opts.name);
        // Emptied so that Selected does not take the directory for a pattern, which would filter
        // out the units that --all is to list, and so that the JSON "pattern" is null.
        opts.name.clear();
    }
    return RunInstalledAll(ctx, opts);
}

} // namespace

Command RegisterLevels(CLI::App& app) {
    auto dirs = std::make_shared<std::vector<std::string>>();
    CLI::App* sub = app.add_subcommand(
        "levels", "The GA, service-pack and hot-fix levels of an installation (the first "
                  "DIR that holds control/PRESENT; without DIR, the list in ZELInstallPath)");
    auto installs = std::make_shared<std::vector<std::string>>();
    sub->add_option("DIR", *dirs, "Short form of -i DIR...");
    sub->add_option("-i,--install", *installs,
                    "Installation directories, searched in order (repeatable; default: "
                    "ZELInstallPath)")
        ->type_name("DIR");
    return {sub, [dirs, installs](const Context& ctx) {
                // Works on a copy, with the -i directories first and the positional ones after
                // them. The order counts, because the first directory that holds an installation
                // is the one used.
                std::vector<std::string> all = *installs;
                all.insert(all.end(), dirs->begin(), dirs->end());
                return RunLevels(ctx, all);
            }};
}

Command RegisterInstalled(CLI::App& app) {
    auto opts = std::make_shared<InstalledOptions>();
    CLI::App* sub = app.add_subcommand(
        "installed", "Whether NAME is installed, whatever its type, and as what (exit status 0 "
                     "yes, 1 no); a PATTERN ('Part*') or --all lists the installed units it "
                     "matches with their type, package kind, levels, size and label");
    sub->add_flag("--all", opts->all,
                  "List every installed unit of the first DIR that holds control/PRESENT "
                  "(exit status 1 when none matches --type and --pkg)");
    sub->add_option("--type", opts->type, "Only the units of this content type")
        ->type_name("TYPE")
        ->check(CLI::IsMember(InventoryTypeNames()));
    sub->add_option("--pkg", opts->pkg,
                    "With --all or a PATTERN, only the units of this package kind")
        ->type_name("KIND")
        ->check(CLI::IsMember(PkgNames()));
    AddListFormOptions(*sub, opts->form);
    // Declared before DIR, so the first positional word lands in name even with --all, where it is
    // a directory. RunInstalledCommand then moves it to dirs. NAME is not marked as required,
    // because --all works without it.
    sub->add_option("NAME", opts->name,
                    "Unit name, or a shell PATTERN of names (quote it); not with --all");
    sub->add_option("DIR", opts->dirs, "Short form of -i DIR...");
    sub->add_option("-i,--install", opts->installs,
                    "Installation directories, searched in order (repeatable; default: "
                    "ZELInstallPath)")
        ->type_name("DIR");
    return {sub, [opts](const Context& ctx) { return RunInstalledCommand(ctx, *opts); }};
}

} // namespace zeltoc_cli
