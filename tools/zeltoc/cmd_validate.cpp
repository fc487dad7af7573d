// zeltoc validate FILE [--media]: loads an inventory or a medium's TOC and reports the
// first error, or the number of entries and the header levels.
#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <string>

#include <CLI/CLI.hpp>

#include "cli.h"

namespace zeltoc_cli {

namespace {

struct ValidateOptions {
    std::string file;
    bool media = false;
};

// The line that a load message names ("... line number N ..."), when it names one.
Json LineOf(const std::string& message) {
    static const std::regex pattern("line number ([0-9]+)");
    std::smatch match;
    int line = 0;
    if (std::regex_search(message, match, pattern)) {
        const std::string digits = match[1].str();
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), line);
        if (error == std::errc() && end == digits.data() + digits.size()) {
            return line;
        }
    }
    return nullptr;
}

int RunValidate(const Context& ctx, const ValidateOptions& opts) {
    // A file that cannot be read is a failure of the command, not an invalid file.
    if (!std::ifstream(opts.file)) {
        return Fail(ctx, "validate",
                    Message("zeltoc.Error_CannotRead", "%s: cannot be read", {opts.file}),
                    kExitUsage);
    }
    std::string error;
    std::unique_ptr<ZELINSToc> toc;
    if (opts.media) {
        toc = LoadMedia(opts.file, error);
    } else {
        toc = LoadInventory(opts.file, error);
    }

    Json document = Document("validate");
    document["file"] = opts.file;
    document["media"] = opts.media;
    if (!toc) {
        PrintError(error);
        if (ctx.json) {
            document["valid"] = false;
            document["line"] = LineOf(error);
            document["error"] = error;
            EmitJson(document);
        }
        return kExitNegative;
    }

    const int entries = toc->GetNbToc();
    if (ctx.json) {
        document["valid"] = true;
        document["entries"] = entries;
        document["os"] = toc->GetOS();
        document["ga"] = toc->GetGALevel();
        document["spk"] = toc->GetSPKLevel(1);
        document["previousSpk"] = toc->GetSPKLevel(0);
        document["hfx"] = toc->GetHFXLevel();
        document["hfxName"] = toc->GetHFXName();
        EmitJson(document);
    } else {
        std::cout << Message(opts.media ? "zeltoc.Msg_ValidMedia" : "zeltoc.Msg_ValidInventory",
                             opts.media ? "%s: a valid medium TOC of %s entries"
                                        : "%s: a valid inventory of %s entries",
                             {opts.file, std::to_string(entries)})
                  << '\n'
                  << "Operating system:   " << toc->GetOS() << '\n'
                  << "GA level:           " << toc->GetGALevel() << '\n'
                  << "Service-pack level: " << toc->GetSPKLevel(1) << " (previous "
                  << toc->GetSPKLevel(0) << ")\n"
                  << "Hot-fix level:      " << toc->GetHFXLevel();
        if (*toc->GetHFXName()) {
            std::cout << " (" << toc->GetHFXName() << ")";
        }
        std::cout << '\n';
    }
    return kExitOk;
}

} // namespace

Command RegisterValidate(CLI::App& app) {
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
