// zeltoc remove --present FILE --type TYPE [--force] [--dry-run] NAME...: removes units from
// an inventory and writes it back (Remove, UpdatePresent), never leaving one that no
// longer loads.
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"
#include "errors.h"
#include "seal_verify.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

// How the command takes its files, for the hints of a failed load.
InputForms Forms() {
    return {"remove", "takes the inventory to change with --present FILE", "", {}};
}

// The callback in RegisterRemove turns install into present, so the code from RunRemove on reads
// only present.
struct RemoveOptions {
    std::string install;
    std::string present;
    std::string type = "code";
    std::vector<std::string> names;
    bool force = false;
    bool dryRun = false;
};

// What became of the request, in the order the decision is taken.
enum class Verdict {
    NotFound,    // a name is not in the inventory: nothing written
    Breaks,      // what stays would not load: nothing written, whatever --force says
    Needed,      // units that stay need a removed one, and no --force: nothing written
    WouldRemove, // --dry-run: nothing written
    Written,
    WriteFailed,
};

// verdict starts as a refusal until Apply sets it. entries is the count left after the removal; a
// refusal leaves it at 0.
struct RemoveResult {
    ZELINSRemovalCheck check;
    // The library's message for each name not found.
    std::vector<std::string> notFoundMessages;
    Verdict verdict = Verdict::NotFound;
    std::string writeError;
    int entries = 0;
};

// The library's verdict, then --dry-run.
Verdict Decide(const RemoveOptions& opts, const ZELINSRemovalCheck& check) {
    // Permission is asked first, since it takes --force into account; the switch then only names
    // the reason for a refusal, with Needed for what is neither NotFound nor Breaks. --dry-run
    // matters only for an allowed removal, so a refused dry run gets the same verdict as a refused
    // real run.
    if (check.Allows(opts.force)) {
        return opts.dryRun ? Verdict::WouldRemove : Verdict::Written;
    }
    switch (check.verdict) {
    case ZELINSRemovalVerdict::NotFound:
        return Verdict::NotFound;
    case ZELINSRemovalVerdict::Breaks:
        return Verdict::Breaks;
    default:
        return Verdict::Needed;
    }
}

// Removes what the check allows from the loaded inventory and writes it back.
void Apply(const RemoveOptions& opts, ZELINSType type, ZELINSInstToc& inventory,
           RemoveResult& result) {
    // These names are known to be missing, so Remove is called only for the message it gives; it
    // has no entry to take out. The user then reads the library's own words for each name.
    for (const std::string& name : result.check.notFound) {
        ZELUnicodeString message;
        inventory.Remove(name.c_str(), type, message);
        result.notFoundMessages.push_back(Text(message));
    }
    result.verdict = Decide(opts, result.check);
    if (result.verdict != Verdict::Written && result.verdict != Verdict::WouldRemove) {
        return;
    }
    // Done in memory for a dry run too, so that the count read afterwards is the real one: with 10
    // entries and 2 taken out, both runs tell 8.
    for (const std::string& name : result.check.removed) {
        ZELUnicodeString ignored;
        inventory.Remove(name.c_str(), type, ignored);
    }
    result.entries = inventory.GetNbToc();
    ZELUnicodeString message;
    // The verdict is tested first, so a dry run never reaches UpdatePresent. A result other than 1
    // is a failure, and the verdict then changes to WriteFailed, with the library's message kept
    // for RunRemove.
    if (result.verdict == Verdict::Written &&
        inventory.UpdatePresent(opts.present.c_str(), message) != 1) {
        result.verdict = Verdict::WriteFailed;
        result.writeError = Text(message);
    }
}

std::string BreakText(const ZELINSLoadBreak& problem) {
    switch (problem.kind) {
    case ZELINSLoadBreakKind::Empty:
        return Message("zeltoc.Msg_BreakEmpty",
                       "no entry would be left, and an empty inventory does not load");
    case ZELINSLoadBreakKind::NoFramework:
        return Message("zeltoc.Msg_BreakNoFramework",
                       "%s would be left without its framework %s, and the inventory would "
                       "not load",
                       {problem.unit, problem.needed});
    case ZELINSLoadBreakKind::HeaderMismatch:
        // A header mismatch leaves the switch for the library's own message at the end.
        break;
    }
    return Text(ZELUnicodeString(problem.message));
}

// Both output forms use this: PrintText calls it after a refusal, and RunRemove calls it under
// --json without testing the verdict, where the default case makes it do nothing for a removal
// that goes ahead.
void PrintRefusal(const RemoveOptions& opts, const RemoveResult& result) {
    switch (result.verdict) {
    case Verdict::NotFound:
        for (const std::string& message : result.notFoundMessages) {
            PrintError(message);
        }
        PrintError(ErrorText(
            "remove", Message("zeltoc.Error_NothingRemoved", "%s not changed", {opts.present})));
        return;
    case Verdict::Breaks:
        // Breaks come first, as they are what refuses the removal; the needs after them add the
        // other effects.
        for (const ZELINSLoadBreak& problem : result.check.breaks) {
            PrintError(BreakText(problem));
        }
        // A framework service pack's need of its framework is told as a break already.
        for (const ZELINSNeed& need : result.check.needs) {
            if (need.kind != ZELINSNeedKind::Framework) {
                PrintError(NeedText(need));
            }
        }
        PrintError(Message("zeltoc.Error_RemovalBreaks",
                           "%s: not changed: what would remain would no longer load",
                           {opts.present}));
        return;
    case Verdict::Needed:
        for (const ZELINSNeed& need : result.check.needs) {
            PrintError(NeedText(need));
        }
        PrintError(Message("zeltoc.Error_RemovalNeeded",
                           "%s: not changed: installed units need what would be removed "
                           "(--force removes it all the same)",
                           {opts.present}));
        return;
    default:
        return;
    }
}

// What a removal that goes ahead leaves broken, on standard error.
void PrintWarnings(const RemoveResult& result) {
    // A forced removal comes here with needs still unmet; with no needs the loop prints nothing.
    // It serves a dry run as well, so that run shows the same warnings.
    for (const ZELINSNeed& need : result.check.needs) {
        PrintError(Message("zeltoc.Msg_RemovalWarning", "warning: %s", {NeedText(need)}));
    }
}

void PrintText(const RemoveOptions& opts, const RemoveResult& result) {
    const bool done = result.verdict == Verdict::Written || result.verdict == Verdict::WouldRemove;
    if (opts.dryRun) {
        // Printed before the refusal test, so a dry run that is refused still lists the units the
        // check holds as removed.
        for (const std::string& name : result.check.removed) {
            std::cout << Message("zeltoc.Msg_WouldRemove", "Would remove %s %s",
                                 {EscapeControls(name), opts.type})
                      << '\n';
        }
    }
    if (!done) {
        PrintRefusal(opts, result);
        return;
    }
    PrintWarnings(result);
    const std::string entries = std::to_string(result.entries);
    // One entry is told in the singular, under a key of its own.
    const bool one = result.entries == 1;
    if (opts.dryRun) {
        // Key and text are chosen by the same test, so that they stay in step: 1 entry takes the
        // singular pair, 0 or 2 the plural.
        std::cout << Message(one ? "zeltoc.Msg_WouldWriteOne" : "zeltoc.Msg_WouldWrite",
                             one ? "%s: %s entry would be written"
                                 : "%s: %s entries would be written",
                             {EscapeControls(opts.present), entries})
                  << '\n';
        return;
    }
    for (const std::string& name : result.check.removed) {
        std::cout << Message("zeltoc.Msg_Removed", "Removed %s %s",
                             {EscapeControls(name), opts.type})
                  << '\n';
    }
    std::cout << Message(one ? "zeltoc.Msg_WrittenOne" : "zeltoc.Msg_Written",
                         one ? "%s: %s entry written" : "%s: %s entries written",
                         {EscapeControls(opts.present), entries})
              << '\n';
}

Json NeedsJson(const std::vector<ZELINSNeed>& needs) {
    Json list = Json::array();
    for (const ZELINSNeed& need : needs) {
        list.push_back(NeedJson(need));
    }
    return list;
}

Json BreaksJson(const std::vector<ZELINSLoadBreak>& breaks) {
    // Indexed by the numeric value of the kind, so the words must stay in the order of
    // ZELINSLoadBreakKind; a new kind needs a word here, or the index runs past the end.
    static const char* const kKinds[] = {"empty", "no-framework", "header-mismatch"};
    Json list = Json::array();
    for (const ZELINSLoadBreak& problem : breaks) {
        list.push_back({{"kind", kKinds[static_cast<int>(problem.kind)]},
                        {"unit", problem.unit.empty() ? Json(nullptr) : Json(problem.unit)},
                        {"needed", problem.needed.empty() ? Json(nullptr) : Json(problem.needed)},
                        {"message", BreakText(problem)}});
    }
    return list;
}

void PrintJson(const RemoveOptions& opts, const RemoveResult& result) {
    const bool written = result.verdict == Verdict::Written;
    Json document = Document("remove");
    document["present"] = opts.present;
    document["type"] = opts.type;
    document["dryRun"] = opts.dryRun;
    document["force"] = opts.force;
    // toRemove is what the check holds as removed and is given whatever the verdict; removed
    // repeats it only after a real write and is otherwise an empty array. A dry run of two units
    // thus shows both in toRemove and none in removed.
    document["toRemove"] = result.check.removed;
    document["removed"] = written ? Json(result.check.removed) : Json::array();
    document["notFound"] = result.check.notFound;
    document["needs"] = NeedsJson(result.check.needs);
    document["breaks"] = BreaksJson(result.check.breaks);
    document["written"] = written;
    // Left out on a refusal, where entries is still 0 and would read as an empty inventory.
    if (written || result.verdict == Verdict::WouldRemove) {
        document["entries"] = result.entries;
    }
    EmitJson(document);
}

int RunRemove(const Context& ctx, const RemoveOptions& opts) {
    const ZELINSType type = *ParseType(opts.type);
    // No other writer comes in between the load and the write. A lock that cannot be
    // taken at all is told by the load or the write.
    const ZELPresentLock lock(opts.present.c_str());
    // The lock is a local object, made before the load and kept until the function returns, so the
    // check and the write work on the state that was loaded. Only status 0 stops here, with the
    // holder's process number; other values go on.
    if (lock.Status() == 0) {
        return Fail(ctx, "remove",
                    ErrorText("remove",
                              Message("zeltoc.Error_Locked", "%s not changed", {opts.present}),
                              Message("zeltoc.Error_LockedBy", "being changed by process %s",
                                      {std::to_string(lock.HolderPid())})),
                    kExitUsage);
    }
    std::string error;
    std::unique_ptr<ZELINSInstToc> inventory = LoadInventory(opts.present, Forms(), error);
    if (!inventory) {
        return Fail(ctx, "remove", error, kExitUsage);
    }
    // That line is no entry: a rewrite would lose it, whatever --force says. A dry run
    // tells so too, with the status of the real run.
    if (const int line = UnterminatedLastLine(*inventory); line > 0) {
        return Fail(ctx, "remove",
                    Message("zeltoc.Error_Unterminated",
                            "%s:%s: the last line has no line feed, so it is no entry and a "
                            "rewrite would lose it; end it with a line feed or remove it; not "
                            "changed",
                            {opts.present, std::to_string(line)}),
                    kExitUsage);
    }
    // All the names are checked as one request, so the verdict covers them together: one name that
    // is not found leaves the others in place as well.
    RemoveResult result;
    // Checked in memory first: nothing is written unless what stays loads.
    ZELResult<ZELINSRemovalCheck> check = ZELCheckRemoval(*inventory, opts.names, type);
    if (!check) {
        return Fail(ctx, "remove",
                    Message("zeltoc.Error_RemovalUnchecked",
                            "%s: not changed: the removal could not be checked", {opts.present}),
                    kExitUsage);
    }
    result.check = std::move(*check);
    Apply(opts, type, *inventory, result);

    // Handled before any printing, so a failed write never lists units as removed nor emits the
    // document of PrintJson.
    if (result.verdict == Verdict::WriteFailed) {
        return Fail(ctx, "remove",
                    result.writeError + "\n" +
                        ErrorText("remove", Message("zeltoc.Error_NotWritten", "%s not written",
                                                    {opts.present})),
                    kExitUsage);
    }
    if (ctx.json) {
        // Under --json the refusal is still told as errors beside the document, which carries the
        // same facts as data.
        PrintRefusal(opts, result);
        PrintJson(opts, result);
    } else {
        PrintText(opts, result);
    }
    // Only a real write can make a seal stale, so a dry run or a refusal asks nothing. The notice
    // does not change the exit status.
    if (result.verdict == Verdict::Written) {
        if (const std::optional<std::string> stale = StaleSealNotice(opts.present)) {
            PrintError(*stale);
        }
    }
    // An allowed dry run returns kExitOk and a refused one kExitNegative, so a script can try a
    // removal first.
    const bool done = result.verdict == Verdict::Written || result.verdict == Verdict::WouldRemove;
    return done ? kExitOk : kExitNegative;
}

} // namespace

Command RegisterRemove(CLI::App& app) {
    // Shared with the callback, because CLI11 writes into these members after this function has
    // returned.
    auto opts = std::make_shared<RemoveOptions>();
    CLI::App* sub = app.add_subcommand(
        "remove", "Removes units from an inventory and writes it back (the previous version "
                  "is kept as PRESENT-old). Nothing is written when a name is not found, when "
                  "what remains would not load, or when installed units need a removed one");
    CLI::Option* install =
        sub->add_option("-i,--install", opts->install,
                        "The installation directory whose inventory is changed, or the "
                        "inventory itself (a writer takes no default: name it)")
            ->type_name("DIR");
    CLI::Option* present =
        sub->add_option("--present", opts->present, "The inventory (PRESENT) to change")
            ->type_name("FILE");
    // Naming both is refused by CLI11; naming neither is caught in the callback below, since
    // neither option is required on its own.
    install->excludes(present);
    present->excludes(install);
    sub->add_option("--type", opts->type, "Content type of the units")
        ->type_name("TYPE")
        ->check(CLI::IsMember(TypeNames()))
        ->capture_default_str();
    sub->add_flag("--force", opts->force,
                  "Remove units that other installed units need (as a prerequisite, or as a "
                  "framework service pack their service pack lists); never one without which "
                  "the inventory would not load");
    sub->add_flag("--dry-run", opts->dryRun,
                  "Tell what would be removed and what it would break; write nothing");
    sub->add_option("NAME", opts->names, "Units to remove")->required();
    return {sub, [opts](const Context& ctx) {
                // A writer never takes an installation from the environment.
                RemoveOptions named = *opts;
                // named is a copy, so the parsed options stay as they were. --install is resolved
                // into present here, and RunRemove can then lock, load and write one path.
                if (!named.install.empty()) {
                    named.present = InventoryPathOf(named.install);
                }
                if (named.present.empty()) {
                    return Fail(ctx, "remove",
                                Message("zeltoc.Error_RemoveWhich",
                                        "zeltoc: remove: name the inventory to change: -i DIR "
                                        "or --present FILE"),
                                kExitUsage);
                }
                return RunRemove(ctx, named);
            }};
}

} // namespace zeltoc_cli
