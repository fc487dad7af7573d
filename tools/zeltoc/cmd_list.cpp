// zeltoc list TOC [PATTERN...] --pkg KIND --type TYPE [--media] [--visible] [--names | -0]:
// the packages of a kind, with their labels (GetPackage), those the shell patterns match.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <fnmatch.h>

#include <CLI/CLI.hpp>

#include "cli.h"
#include "errors.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

// How the command takes its files, for the hints of a failed load.
InputForms Forms() {
    return {"list", "reads an inventory without --media", "reads a medium's TOC with --media", {}};
}

struct ListOptions {
    std::string toc;
    std::vector<std::string> patterns;
    std::string pkg;
    std::string type = "code";
    bool media = false;
    bool visible = false;
    ListForm form;
};

// No pattern keeps every package; else those whose name one of them matches.
bool Matches(const ListOptions& opts, const std::string& name) {
    // The empty test is needed because any_of over no patterns is false, which would drop every
    // package.
    return opts.patterns.empty() ||
           std::any_of(opts.patterns.begin(), opts.patterns.end(), [&name](const std::string& p) {
               // fnmatch returns 0 for a match and compares the whole name: a pattern "ab*" takes
               // "abc" but not "xabc". With no flags set, a star also runs over slashes and a
               // leading dot.
               return ::fnmatch(p.c_str(), name.c_str(), 0) == 0;
           });
}

// Owns copies of both texts, since the list they come from is freed when Query returns.
struct Package {
    std::string name;
    std::string label;
};

// A unit that --type unknownQ gathers but cannot label: it has no code or kex2 entry.
struct Unlabelled {
    std::string name;
    ZELINSType type;
};

// Carries what Gather found to the printers and to RunList. The printers show packages and
// messages alike, so a stopped query still shows what it had listed.
struct ListResult {
    std::vector<Package> packages;
    // The information message of the query; not empty when it stopped.
    std::string messages;
    std::optional<Unlabelled> unlabelled;
};

std::vector<Package> Query(const ZELINSToc& toc, ZELINSPkg pkg, ZELINSType type, bool visible) {
    // Large (4096 names and labels): on the heap, zero-filled.
    auto list = std::make_unique<ZELINSStockName>();
    toc.GetPackage(pkg, type, list.get(), visible ? 1 : 0);
    std::vector<Package> packages;
    for (uint64_t i = 0; i < list->GetNbName(); ++i) {
        // A null label becomes an empty string, because building a std::string from a null pointer
        // is undefined.
        const char* label = list->GetLabel(static_cast<int>(i));
        packages.push_back({list->GetName(static_cast<int>(i)), label ? label : ""});
    }
    return packages;
}

// The unit at which the labelling of every type stops, as the query takes them: in name
// order, the first one of another type that no code or kex2 entry of its name labels.
std::optional<Unlabelled> FindUnlabelled(const ZELINSToc& toc, ZELINSPkg pkg, bool visible) {
    // Holds names from the whole TOC, not only of the kind asked for, so a code or kex2 entry of
    // another package kind counts too.
    std::unordered_set<std::string> labelled;
    for (int i = 0; i < toc.GetNbToc(); ++i) {
        const ZELINSUnitToc* entry = toc.GetEntry(i);
        if (entry->GetType() == ZELINS_code || entry->GetType() == ZELINS_kex2) {
            labelled.insert(entry->GetName());
        }
    }
    std::optional<Unlabelled> first;
    // Code and kex2 units are in the set through their own entries, so only these two types need a
    // query.
    for (const ZELINSType type : {ZELINS_documentation, ZELINS_samples}) {
        for (const Package& package : Query(toc, pkg, type, visible)) {
            // Fixes run in descending name order and the other kinds ascending: of A1 and A2, a
            // fix query keeps A2, another kind A1. The comparison is strict, so on equal names the
            // documentation unit, met first, stays.
            const bool before = !first || (pkg == ZELINS_FIX ? package.name > first->name
                                                             : package.name < first->name);
            if (labelled.count(package.name) == 0 && before) {
                first = Unlabelled{package.name, type};
            }
        }
    }
    return first;
}

ListResult Gather(const ZELINSToc& toc, const ListOptions& opts) {
    // Both dereferences rely on the IsMember checks in RegisterList, which turn away an unknown
    // word before this runs.
    const ZELINSPkg pkg = *ParsePkg(opts.pkg);
    const ZELINSType type = *ParseType(opts.type);
    ListResult result;
    // The message is static state of ZELINSToc, so text from earlier calls is dropped here, before
    // the query whose outcome it is to tell.
    ZELINSToc::sResetInfoMsg();
    for (Package& package : Query(toc, pkg, type, opts.visible)) {
        // Patterns filter after the query, so a message can concern a package that no pattern
        // matches.
        if (Matches(opts, package.name)) {
            result.packages.push_back(std::move(package));
        }
    }
    // The text is copied out before FindUnlabelled runs queries of its own.
    result.messages = ZELINSToc::sGetInfoMsg().str();
    ZELINSToc::sClearInfoMsg();
    if (!result.messages.empty() && type == ZELINS_unknownQ) {
        result.unlabelled = FindUnlabelled(toc, pkg, opts.visible);
    }
    return result;
}

std::string UnlabelledText(const Unlabelled& unit) {
    const std::string type = TypeName(unit.type);
    return Message("zeltoc.Error_UnknownQLabel",
                   "zeltoc: %s is a unit of type %s: --type unknownQ labels every unit from its "
                   "code entry, else its kex2 entry, and %s has neither; list it with --type %s",
                   {unit.name, type, unit.name, type});
}

void PrintText(const ListOptions& opts, const ListResult& result) {
    if (opts.form.names || opts.form.null) {
        std::vector<std::string> names;
        for (const Package& package : result.packages) {
            names.push_back(package.name);
        }
        PrintNames(names, opts.form);
    }
    std::size_t width = 0;
    for (const Package& package : result.packages) {
        // Width is measured on the escaped name, the text really printed, in display columns. With
        // names of 8 and 12 columns, both are padded to 14 and the labels line up.
        width = std::max(width, DisplayWidth(EscapeControls(package.name)));
    }
    for (std::size_t i = 0; i < result.packages.size() && !opts.form.names && !opts.form.null;
         ++i) {
        std::cout << PadRight(EscapeControls(result.packages[i].name), width + 2)
                  << EscapeControls(result.packages[i].label) << '\n';
    }
    if (!result.messages.empty()) {
        PrintError(result.messages);
    }
    if (result.unlabelled) {
        PrintError(UnlabelledText(*result.unlabelled));
    }
}

void PrintJson(const ListOptions& opts, const ListResult& result) {
    Json document = Document("list");
    document["toc"] = opts.toc;
    document["media"] = opts.media;
    document["pkg"] = opts.pkg;
    document["type"] = opts.type;
    document["visibleOnly"] = opts.visible;
    document["patterns"] = opts.patterns;
    Json packages = Json::array();
    for (const Package& package : result.packages) {
        packages.push_back({{"name", package.name}, {"label", package.label}});
    }
    document["packages"] = std::move(packages);
    document["messages"] = Lines(result.messages);
    // The status written here agrees with the exit status of RunList: unlabelled is set only when
    // messages is not empty, and that returns kExitNegative.
    if (result.unlabelled) {
        document["error"] = UnlabelledText(*result.unlabelled);
        document["exitStatus"] = kExitNegative;
    }
    EmitJson(document);
}

int RunList(const Context& ctx, const ListOptions& opts) {
    // Checked before loading, so a bad option mix ends the run without reading the TOC.
    if (const std::string error = FormError(ctx, "list", opts.form); !error.empty()) {
        return Fail(ctx, "list", error, kExitUsage);
    }
    std::string error;
    std::unique_ptr<ZELINSToc> toc;
    if (opts.media) {
        toc = LoadMedia(opts.toc, Forms(), error);
    } else {
        toc = LoadInventory(opts.toc, Forms(), error);
    }
    if (!toc) {
        return Fail(ctx, "list", error, kExitUsage);
    }
    const ListResult result = Gather(*toc, opts);
    if (ctx.json) {
        PrintJson(opts, result);
    } else {
        PrintText(opts, result);
    }
    // The query stops with a message when a listed name has no entry to label it.
    if (!result.messages.empty()) {
        // Decided before the pattern test: a stopped query already explains an empty list, so no
        // second message about patterns follows.
        return kExitNegative;
    }
    // An empty list is a failure only when patterns were given; a kind with no packages returns
    // kExitOk.
    if (!opts.patterns.empty() && result.packages.empty()) {
        PrintError(
            Message("zeltoc.Msg_NoPackageMatches", "zeltoc: no package of %s matches", {opts.toc}));
        return kExitNegative;
    }
    return kExitOk;
}

} // namespace

Command RegisterList(CLI::App& app) {
    // CLI11 keeps references to these members; the callback's shared copy of the pointer keeps
    // them alive after this function returns.
    auto opts = std::make_shared<ListOptions>();
    CLI::App* sub = app.add_subcommand("list", "The packages of a kind in a TOC, with labels");
    sub->add_option("TOC", opts->toc, "An inventory (PRESENT) or, with --media, a medium's TOC")
        ->required();
    sub->add_option("PATTERN", opts->patterns,
                    "Only the names that one of these shell patterns matches (quote them); "
                    "exit status 1 when none does");
    sub->add_option("--pkg", opts->pkg, "Package kind")
        ->required()
        ->type_name("KIND")
        ->check(CLI::IsMember(PkgNames()));
    sub->add_option("--type", opts->type,
                    "Content type. unknownQ accepts every type and labels each unit from its "
                    "code entry, else its kex2 entry; the list fails (exit 1) when a unit has "
                    "neither (a documentation unit with no code or kex2 unit of its name)")
        ->type_name("TYPE")
        ->check(CLI::IsMember(TypeNames()))
        ->capture_default_str();
    sub->add_flag("--media", opts->media, "TOC is a medium's TOC (lines with a medium prefix)");
    sub->add_flag("--visible", opts->visible,
                  "Only the names that the PCFG.list beside the TOC lists");
    AddListFormOptions(*sub, opts->form);
    return {sub, [opts](const Context& ctx) { return RunList(ctx, *opts); }};
}

} // namespace zeltoc_cli
