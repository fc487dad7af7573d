// zeltoc checksum FILE... and zeltoc add-checksums OLD [NEW]: ZELCalcCheckSum and
// ZELAddCheckSum. A rewritten control file replaces the old one atomically.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"

namespace zeltoc_cli {

namespace {

int RunChecksum(const Context& ctx, const std::vector<std::string>& files) {
    Json entries = Json::array();
    bool failed = false;
    for (const std::string& file : files) {
        const uint32_t sum = ZELCalcCheckSum(file.c_str());
        // 1 is the library's failure answer; a file whose bytes sum to 1 cannot be told apart.
        if (sum == 1) {
            failed = true;
            const std::string error =
                Message("zeltoc.Error_NoChecksum", "%s: cannot be read whole; no checksum", {file});
            PrintError(error);
            entries.push_back({{"path", file}, {"checksum", nullptr}, {"error", error}});
            continue;
        }
        entries.push_back({{"path", file}, {"checksum", sum}});
        if (!ctx.json) {
            std::cout << sum << "  " << file << '\n';
        }
    }
    if (ctx.json) {
        Json document = Document("checksum");
        document["files"] = std::move(entries);
        EmitJson(document);
    }
    return failed ? kExitUsage : kExitOk;
}

// The library writes the new control file beside the target and renames it over it, so
// a failure leaves the target as it was, even when NEW is OLD.
int RunAddChecksums(const Context& ctx, const std::string& oldPath, const std::string& newArg) {
    const std::string target = newArg.empty() ? oldPath : newArg;
    if (!std::ifstream(oldPath)) {
        return Fail(ctx, "add-checksums",
                    Message("zeltoc.Error_OldUnreadable", "%s: cannot be read; %s not written",
                            {oldPath, target}),
                    kExitUsage);
    }
    const int result = ZELAddCheckSum(oldPath.c_str(), target.c_str());
    if (result != 1) {
        // 0: the library has told why on standard error.
        const std::string message =
            result == 0 ? Message("zeltoc.Error_NotWritten", "%s: not written", {target})
                        : Message("zeltoc.Error_BadControl",
                                  "%s: cannot be read, or a line carries a malformed checksum; "
                                  "nothing written",
                                  {oldPath});
        return Fail(ctx, "add-checksums", message, kExitUsage);
    }

    if (ctx.json) {
        Json document = Document("add-checksums");
        document["old"] = oldPath;
        document["new"] = target;
        document["written"] = true;
        EmitJson(document);
    } else {
        std::cout << Message("zeltoc.Msg_ChecksumsAdded", "%s: checksums added", {target}) << '\n';
    }
    return kExitOk;
}

} // namespace

Command RegisterChecksum(CLI::App& app) {
    auto files = std::make_shared<std::vector<std::string>>();
    CLI::App* sub = app.add_subcommand(
        "checksum", "The checksum of each file (the sum of its bytes modulo 2^32)");
    sub->add_option("FILE", *files, "Files")->required();
    return {sub, [files](const Context& ctx) { return RunChecksum(ctx, *files); }};
}

Command RegisterAddChecksums(CLI::App& app) {
    auto oldPath = std::make_shared<std::string>();
    auto newPath = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand(
        "add-checksums", "Writes the control file NEW (default OLD, replaced atomically) from "
                         "OLD with a checksum for every listed file that has none");
    sub->add_option("OLD", *oldPath, "Existing control file")->required();
    sub->add_option("NEW", *newPath, "Control file to write (default: OLD)");
    return {sub, [oldPath, newPath](const Context& ctx) {
                return RunAddChecksums(ctx, *oldPath, *newPath);
            }};
}

} // namespace zeltoc_cli
