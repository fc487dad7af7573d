// zeltoc validate FILE [--media]: loads an inventory or a medium's TOC and reports the
// first error, or the number of entries, the header levels and what the load told about
// (numbers that do not convert, repeated sequence numbers).
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"
#include "errors.h"

namespace zeltoc_cli {

namespace {

// How the command takes its files, for the hints of a failed load.
InputForms Forms() {
    // The last member is an empty retry function, and calling it would throw
    // std::bad_function_call. NotAnInstallation is what calls retry, and RunValidate does not go
    // through it.
    return {
        "validate", "reads an inventory without --media", "reads a medium's TOC with --media", {}};
}

struct ValidateOptions {
    std::string file;
    bool media = false;
};

// A load that could not read the file at all is a failure of the command, not an invalid
// file.
bool Unreadable(ZELINSLoadError error) {
    // A kind that is not listed here, such as ZELINS_LoadEmpty, makes RunValidate answer
    // kExitNegative instead of kExitUsage.
    return error == ZELINS_LoadNotFound || error == ZELINS_LoadDirectory ||
           error == ZELINS_LoadNotRegular || error == ZELINS_LoadUnreadable;
}

// The vector borrows the pointers that GetLoadWarning hands out and frees none of them.
// RenderValid uses them while toc is still alive.
std::vector<const ZELINSLoadWarning*> Warnings(const ZELINSToc& toc) {
    std::vector<const ZELINSLoadWarning*> warnings;
    // A negative count cast to std::size_t would become huge and make reserve throw, so it is
    // raised to 0 first. The loop below then does not run.
    warnings.reserve(static_cast<std::size_t>(std::max(toc.GetNbLoadWarnings(), 0)));
    for (int i = 0; i < toc.GetNbLoadWarnings(); ++i) {
        warnings.push_back(toc.GetLoadWarning(i));
    }
    return warnings;
}

// Two kinds are tested by name and every other one gets the text of a bad number. The result may
// still hold raw characters of the file or its name; RenderValid escapes the finished line.
std::string WarningText(const std::string& file, const ZELINSLoadWarning& warning) {
    const std::string line = std::to_string(warning.line);
    if (warning.kind == ZELINS_UnterminatedLine) {
        return Message("zeltoc.Warn_UnterminatedLine",
                       "%s:%s: warning: the last line has no line feed, so it is not an entry; "
                       "end it with a line feed or remove it",
                       {file, line});
    }
    if (warning.kind == ZELINS_DuplicateSeq) {
        return Message("zeltoc.Warn_DuplicateSeq",
                       "%s:%s: warning: sequence number %s is also on line %s",
                       {file, line, warning.text, std::to_string(warning.firstLine)});
    }
    return Message("zeltoc.Warn_BadNumber",
                   "%s:%s: warning: %s field \"%s\" is not a number; it reads as 0",
                   {file, line, warning.field, warning.text});
}

// The kinds are told apart as in WarningText, so a new kind needs a branch in both. The key
// firstLine exists for duplicateSeq alone, and a reader of the JSON must not expect it elsewhere.
Json WarningJson(const ZELINSLoadWarning& warning) {
    Json item;
    item["line"] = warning.line;
    item["kind"] = warning.kind == ZELINS_UnterminatedLine ? "unterminatedLine"
                   : warning.kind == ZELINS_DuplicateSeq   ? "duplicateSeq"
                                                           : "badNumber";
    item["field"] = warning.field;
    item["text"] = warning.text;
    if (warning.kind == ZELINS_DuplicateSeq) {
        item["firstLine"] = warning.firstLine;
    }
    return item;
}

// The document arrives with file and media already set by RunValidate. The JSON form is written
// and returned from first, so nothing of the text form mixes into it.
void RenderValid(const Context& ctx, const ValidateOptions& opts, const ZELINSToc& toc,
                 Json& document) {
    const int entries = toc.GetNbToc();
    const std::vector<const ZELINSLoadWarning*> warnings = Warnings(toc);
    if (ctx.json) {
        document["valid"] = true;
        document["entries"] = entries;
        document["os"] = toc.GetOS();
        document["ga"] = toc.GetGALevel();
        // Index 1 is reported as the level and index 0 as the previous one; the text form below
        // keeps the same order.
        document["spk"] = toc.GetSPKLevel(1);
        document["previousSpk"] = toc.GetSPKLevel(0);
        document["hfx"] = toc.GetHFXLevel();
        document["hfxName"] = toc.GetHFXName();
        // Set before the loop, so that a load without warnings still gives an empty array under
        // the key.
        document["warnings"] = Json::array();
        for (const ZELINSLoadWarning* warning : warnings) {
            document["warnings"].push_back(WarningJson(*warning));
        }
        EmitJson(document);
        return;
    }
    // One entry is told in the singular, under a key of its own.
    const bool one = entries == 1;
    // The key and the text below are chosen by the same two conditions and must stay paired. No
    // entries takes the plural: "a valid inventory of 0 entries".
    const char* const key =
        opts.media ? (one ? "zeltoc.Msg_ValidMediaOne" : "zeltoc.Msg_ValidMedia")
                   : (one ? "zeltoc.Msg_ValidInventoryOne" : "zeltoc.Msg_ValidInventory");
    const char* const text =
        opts.media
            ? (one ? "%s: a valid medium TOC of %s entry" : "%s: a valid medium TOC of %s entries")
            : (one ? "%s: a valid inventory of %s entry" : "%s: a valid inventory of %s entries");
    std::cout << Message(key, text, {EscapeControls(opts.file), std::to_string(entries)}) << '\n'
              << "Operating system:   " << EscapeControls(toc.GetOS()) << '\n'
              << "GA level:           " << EscapeControls(toc.GetGALevel()) << '\n'
              << "Service-pack level: " << toc.GetSPKLevel(1) << " (previous " << toc.GetSPKLevel(0)
              << ")\n"
              << "Hot-fix level:      " << toc.GetHFXLevel();
    // An empty name leaves out the parentheses.
    if (*toc.GetHFXName()) {
        std::cout << " (" << EscapeControls(toc.GetHFXName()) << ")";
    }
    std::cout << '\n';
    for (const ZELINSLoadWarning* warning : warnings) {
        // The line feed is added after the escaping, so that it stays a real line break.
        std::cout << EscapeControls(WarningText(opts.file, *warning)) << '\n';
    }
}

// A load gives a null toc on failure, with the text in error and the kind and line in failure.
// Three ways lead out: a file that could not be read, an invalid file and a valid one.
int RunValidate(const Context& ctx, const ValidateOptions& opts) {
    std::string error;
    LoadFailure failure;
    std::unique_ptr<ZELINSToc> toc;
    if (opts.media) {
        toc = LoadMedia(opts.file, Forms(), error, &failure);
    } else {
        toc = LoadInventory(opts.file, Forms(), error, &failure);
    }
    // This comes before the document is made: an unreadable file gets no "valid": false, since
    // nothing is known about its content.
    if (!toc && Unreadable(failure.error)) {
        return Fail(ctx, "validate", error, kExitUsage);
    }

    Json document = Document("validate");
    document["file"] = opts.file;
    document["media"] = opts.media;
    if (!toc) {
        // The error is printed in both forms; --json adds the document to it.
        PrintError(error);
        if (ctx.json) {
            document["valid"] = false;
            document["line"] = failure.line > 0 ? Json(failure.line) : Json(nullptr);
            document["error"] = error;
            EmitJson(document);
        }
        return kExitNegative;
    }
    RenderValid(ctx, opts, *toc, document);
    // Warnings do not change the status: a file that loads with some is still valid.
    return kExitOk;
}

} // namespace

Command RegisterValidate(CLI::App& app) {
    // CLI11 keeps references to the members of opts and fills them during the parse, after this
    // function has returned. The lambda's copy of the shared pointer keeps them alive, so the
    // returned Command must be kept until the parse and the run are over.
    auto opts = std::make_shared<ValidateOptions>();
    CLI::App* sub = app.add_subcommand(
        "validate", "Loads an inventory or a medium's TOC: the first error with its line, or "
                    "the number of entries and the header levels (exit status 1 when invalid)");
    sub->add_option("FILE", opts->file, "An inventory (PRESENT) or, with --media, a medium's TOC")
        ->required();
    sub->add_flag("--media", opts->media, "FILE is a medium's TOC (lines with a medium prefix)");
    return {sub, [opts](const Context& ctx) { return RunValidate(ctx, *opts); }};
}

} // namespace zeltoc_cli
