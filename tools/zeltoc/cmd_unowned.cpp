// zeltoc unowned [-i DIR]: the files under an installation that no unit's control file lists,
// control/ left out, as cruft finds what no package owns. The owner index reads each control
// file once; the walk never follows a link, so nothing outside the installation is listed.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "check_dir.h"
#include "cli.h"
#include "errors.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

namespace fs = std::filesystem;

struct UnownedOptions {
    std::string install;
    std::string shortDir;
    ListForm form;
};

struct UnownedResult {
    std::vector<std::string> unowned;
    // Directories the walk could not read (their files are not judged).
    std::vector<std::string> unreadable;
};

// Every entry under dir that is not a directory, in name order, but the installation's own:
// control/ and NLS.txt.
UnownedResult Walk(const std::string& dir, const ZELOwnerIndex& index) {
    UnownedResult result;
    std::vector<fs::path> pending{fs::path(dir)};
    const fs::path control = fs::path(dir) / "control";
    const fs::path languages = fs::path(dir) / "NLS.txt";
    while (!pending.empty()) {
        const fs::path here = pending.back();
        pending.pop_back();
        std::error_code error;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(here, error), end; !error && it != end;
             it.increment(error)) {
            entries.push_back(*it);
        }
        if (error) {
            result.unreadable.push_back(here.string() + ": " + error.message());
            continue;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path() < b.path(); });
        // Subdirectories are walked in name order after the files of this one.
        std::vector<fs::path> subdirs;
        for (const fs::directory_entry& entry : entries) {
            std::error_code kind;
            if (entry.is_directory(kind) && !entry.is_symlink(kind)) {
                if (entry.path() != control) {
                    subdirs.push_back(entry.path());
                }
                continue;
            }
            const std::string path = entry.path().string();
            if (entry.path() == languages) {
                continue;
            }
            const ZELResult<std::vector<ZELFileOwner>> owners = index.OwnersOfPath(path.c_str());
            // A lookup that failed says nothing of the file's owners.
            if (!owners) {
                result.unreadable.push_back(path + ": " + owners.error().message);
            } else if (owners->empty()) {
                result.unowned.push_back(path);
            }
        }
        pending.insert(pending.end(), subdirs.rbegin(), subdirs.rend());
    }
    return result;
}

int RunUnowned(const Context& ctx, const UnownedOptions& opts) {
    if (const std::string error = FormError(ctx, "unowned", opts.form); !error.empty()) {
        return Fail(ctx, "unowned", error, kExitUsage);
    }
    std::string error;
    const std::optional<std::string> dir =
        ChooseInstallation("unowned", opts.install, opts.shortDir, error);
    if (!dir) {
        return Fail(ctx, "unowned", error, kExitUsage);
    }
    const InputForms forms{
        "unowned", "takes the installation with -i DIR: the directory that holds control/PRESENT",
        "", [](const std::string& named) { return "zeltoc unowned -i " + named; }};
    if (const std::optional<std::string> wrong = NotAnInstallation(*dir, forms)) {
        return Fail(ctx, "unowned", *wrong, kExitUsage);
    }
    const std::unique_ptr<ZELINSInstToc> inventory = LoadInventory(PresentOf(*dir), forms, error);
    if (!inventory) {
        return Fail(ctx, "unowned", error, kExitUsage);
    }
    const ZELResult<ZELOwnerIndex> made = ZELOwnerIndex::Make(*inventory, dir->c_str());
    if (!made) {
        return Fail(ctx, "unowned",
                    Message("zeltoc.Error_OwnerIndex",
                            "zeltoc: owner: the control files of %s could not be indexed", {*dir}),
                    kExitUsage);
    }
    const ZELOwnerIndex& index = *made;
    // A control file that could not be read owns nothing here: the user hears of it.
    for (const ZELCheckFindingValue& finding : index.findings()) {
        PrintError(Message("zeltoc.Notice_OwnerUnread", "zeltoc: notice: %s",
                           {Text(ZELUnicodeString(finding.message))}));
    }
    const UnownedResult result = Walk(*dir, index);
    for (const std::string& unreadable : result.unreadable) {
        PrintError(Message("zeltoc.Notice_UnownedUnreadable", "zeltoc: notice: %s: not looked into",
                           {unreadable}));
    }
    if (ctx.json) {
        Json document = Document("unowned");
        document["installDir"] = *dir;
        document["controlFilesRead"] = index.controlFilesRead();
        document["unowned"] = result.unowned;
        document["notWalked"] = result.unreadable;
        EmitJson(document);
    } else {
        PrintNames(result.unowned, opts.form);
    }
    return result.unowned.empty() ? kExitOk : kExitNegative;
}

} // namespace

Command RegisterUnowned(CLI::App& app) {
    auto opts = std::make_shared<UnownedOptions>();
    CLI::App* sub = app.add_subcommand(
        "unowned", "The files under the installation that no unit's control file lists, "
                   "control/ and NLS.txt left out, one a line (exit status 1 when there is one)");
    sub->add_option("DIR", opts->shortDir, "Short form of -i DIR");
    AddInstallOption(*sub, opts->install);
    sub->add_flag("-0,--null", opts->form.null,
                  "Each path ended by a NUL byte (for xargs -0), not a line feed");
    sub->footer("Links are listed as themselves and never followed; a directory that cannot "
                "be read is told on standard error and its files are not judged.");
    return {sub, [opts](const Context& ctx) { return RunUnowned(ctx, *opts); }};
}

} // namespace zeltoc_cli
