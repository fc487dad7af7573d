// zeltoc files UNIT DIR [--missing]: the files that a unit's control file lists (a service
// pack's merged with its base unit's, as the check merges them), each with its path as the
// check resolves it and its recorded checksum.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "check_dir.h"
#include "cli.h"
#include "errors.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

// The parser fills these fields, and RunFiles works on its own copy. There dir is replaced by the
// directory chosen from install and dir, so the code after that choice reads dir alone.
struct FilesOptions {
    std::string install;
    std::string unit;
    std::string dir;
    bool missing = false;
};

// These words are the "state" values of the JSON output, so changing one changes what programs
// read. The return after the switch serves a value outside the listed enumerators.
const char* StateId(ZELListedFileState state) {
    switch (state) {
    case ZELLISTED_PRESENT:
        return "present";
    case ZELLISTED_MISSING:
        return "missing";
    case ZELLISTED_OUTSIDE:
        return "outside-installation";
    case ZELLISTED_NOT_REGULAR:
        return "not-regular";
    case ZELLISTED_UNREADABLE:
        return "unreadable";
    }
    return "missing";
}

// What a text line adds after the checksum for a file that is not plainly there.
std::string StateNote(ZELListedFileState state) {
    // Each note begins with two blanks, the same gap that stands between path and checksum, so the
    // caller can append it as it is. A present file gets an empty note and its line ends at the
    // checksum.
    switch (state) {
    case ZELLISTED_PRESENT:
        return "";
    case ZELLISTED_MISSING:
        return "  " + Message("zeltoc.Files_Missing", "(missing)");
    case ZELLISTED_OUTSIDE:
        return "  " + Message("zeltoc.Files_Outside", "(outside the installation, not looked at)");
    case ZELLISTED_NOT_REGULAR:
        return "  " + Message("zeltoc.Files_NotRegular", "(not a regular file)");
    case ZELLISTED_UNREADABLE:
        return "  " + Message("zeltoc.Files_Unreadable", "(cannot be looked up: there or not)");
    }
    return "";
}

// Why the control text of a unit could not be listed: the findings of its read, one a line.
std::string UnreadReason(const ZELUnitFiles& files, const std::string& unit) {
    std::string why;
    for (const ZELCheckFindingValue& finding : files.findings) {
        // The line break goes before each finding but the first, so two findings "x" and "y" give
        // "x\ny" with no break at the end.
        why += (why.empty() ? "" : "\n") + Text(ZELUnicodeString(finding.message));
    }
    // A read can fail without leaving any text in its findings. The general message then keeps the
    // user from getting an empty error.
    if (why.empty()) {
        why = Message("zeltoc.Error_FilesUnread",
                      "zeltoc: files: the control text of %s "
                      "could not be read",
                      {unit});
    }
    return why;
}

// Both renderers ask this one function, so text and JSON list the same files. With --missing only
// ZELLISTED_MISSING passes: a file outside the installation or one that cannot be looked up is
// left out, as it is from the count in RunFiles.
bool Shown(const FilesOptions& opts, const ZELListedFile& file) {
    return !opts.missing || file.state == ZELLISTED_MISSING;
}

void RenderFilesJson(const FilesOptions& opts, const ZELUnitFiles& files, int missing) {
    Json document = Document("files");
    document["unit"] = opts.unit;
    document["installDir"] = opts.dir;
    document["missingOnly"] = opts.missing;
    document["controlFiles"] = files.controlFiles;
    Json list = Json::array();
    for (const ZELListedFile& file : files.files) {
        if (!Shown(opts, file)) {
            continue;
        }
        // A file without a recorded checksum gets null, which a reader can tell from an empty
        // checksum. The text output prints "-" in its place.
        list.push_back({{"listed", file.listed},
                        {"path", file.path},
                        {"checkSum", file.checkSum ? Json(*file.checkSum) : Json(nullptr)},
                        {"state", StateId(file.state)}});
    }
    document["files"] = std::move(list);
    document["missing"] = missing;
    EmitJson(document);
}

// One line a file: its path, its checksum (- when none), and what is wrong with it.
void RenderFilesText(const FilesOptions& opts, const ZELUnitFiles& files) {
    for (const ZELListedFile& file : files.files) {
        if (!Shown(opts, file)) {
            continue;
        }
        // With --missing the note is dropped, because each line shown would carry the same
        // "(missing)".
        std::cout << EscapeControls(file.path) << "  "
                  << (file.checkSum ? EscapeControls(*file.checkSum) : "-")
                  << (opts.missing ? "" : StateNote(file.state)) << '\n';
    }
    std::cout.flush();
}

int RunFiles(const Context& ctx, FilesOptions opts) {
    // Has to come before the choice below, which overwrites opts.dir: after it the second word as
    // typed is gone.
    if (const auto swapped = SwappedArguments("files", opts.unit, opts.dir)) {
        return Fail(ctx, "files", *swapped, kExitUsage);
    }
    {
        std::string chosenError;
        // Settles on one directory from -i and the positional DIR, or explains in chosenError why
        // it cannot.
        const std::optional<std::string> chosen =
            ChooseInstallation("files", opts.install, opts.dir, chosenError);
        if (!chosen) {
            return Fail(ctx, "files", chosenError, kExitUsage);
        }
        opts.dir = *chosen;
    }

    const InputForms forms{
        "files", "takes the installation as DIR: the directory that holds control/PRESENT", "",
        [&opts](const std::string& dir) { return "zeltoc files " + opts.unit + " " + dir; }};
    // Tested before the load, so that a wrong directory is explained as such and not as an
    // inventory that failed to load.
    if (const std::optional<std::string> wrong = NotAnInstallation(opts.dir, forms)) {
        return Fail(ctx, "files", *wrong, kExitUsage);
    }
    std::string error;
    const std::unique_ptr<ZELINSInstToc> inventory =
        LoadInventory(PresentOf(opts.dir), forms, error);
    if (!inventory) {
        return Fail(ctx, "files", error, kExitUsage);
    }
    const ZELResult<ZELUnitFiles> listed =
        ZELListUnitFiles(*inventory, opts.dir.c_str(), opts.unit.c_str());
    if (!listed) {
        return Fail(ctx, "files", "zeltoc: out of memory", kExitUsage);
    }
    const ZELUnitFiles& files = *listed;
    // The order of these tests matters: a unit that is not installed gets its own message, and
    // only for an installed one is the status of the control file's read looked at.
    if (!files.installed) {
        return Fail(ctx, "files",
                    Message("zeltoc.Error_FilesNotInstalled",
                            "zeltoc: files: %s is not installed in %s", {opts.unit, opts.dir}),
                    kExitUsage);
    }
    if (files.status != 1) {
        return Fail(ctx, "files", UnreadReason(files, opts.unit), kExitUsage);
    }
    // Read, but not whole (a line too long for any path): the user hears which line.
    for (const ZELCheckFindingValue& finding : files.findings) {
        PrintError(Message("zeltoc.Notice_FilesFinding", "zeltoc: notice: %s",
                           {Text(ZELUnicodeString(finding.message))}));
    }
    // Counted over the whole list, not only over what is shown, so the JSON "missing" is the same
    // with and without --missing.
    const auto missing = static_cast<int>(
        std::count_if(files.files.begin(), files.files.end(),
                      [](const ZELListedFile& file) { return file.state == ZELLISTED_MISSING; }));
    if (ctx.json) {
        RenderFilesJson(opts, files, missing);
    } else {
        RenderFilesText(opts, files);
    }
    // Missing files change the exit status only when --missing asked for them. With 5 files listed
    // and 2 missing, the plain command shows 5 and ends with kExitOk; with --missing it shows 2
    // and ends with kExitNegative.
    return opts.missing && missing > 0 ? kExitNegative : kExitOk;
}

} // namespace

Command RegisterFiles(CLI::App& app) {
    auto opts = std::make_shared<FilesOptions>();
    CLI::App* sub = app.add_subcommand(
        "files", "The files a unit's control file lists, with their paths and checksums");
    sub->add_option("UNIT", opts->unit, "Installed unit")->required();
    // Not marked as required, since the directory may come from -i instead. ChooseInstallation
    // decides when the command runs.
    sub->add_option("DIR", opts->dir, "Short form of -i DIR");
    AddInstallOption(*sub, opts->install);
    sub->add_flag("--missing", opts->missing, "List only the files that are not there");
    sub->footer("A service pack's control file is merged with its base unit's, as the check "
                "merges them. Each line: the path as the check resolves it beneath the unit's "
                "base directory, then the recorded checksum (- when none). A path that would "
                "leave the base directory is never looked at.\n"
                "Exit status: 0 listed (with --missing: none is missing); 1 with --missing, "
                "some are missing; 2 bad usage, DIR is no installation directory, UNIT is not "
                "installed, or its control file cannot be read.");
    return {sub, [opts](const Context& ctx) { return RunFiles(ctx, *opts); }};
}

} // namespace zeltoc_cli
