/*
 * Builds the texts for inputs a command cannot use and returns them, leaving the printing to the
 * caller. NotAnInstallation looks at a path on disk, with LooksLikeMedium making a trial load
 * where the path may be a medium's TOC, while LoadErrorText words a load that has already failed.
 * Both put their first line together with ErrorText and may add a hint on a second line, worded
 * from the command's InputForms.
 */
#include "errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli.h"

namespace zeltoc_cli {

// The medium clause stays empty, which makes LoadErrorText say that the command reads no medium.
// The lambda copies command because it outlives the argument: for "check", retry("/opt/x") gives
// "zeltoc check -i /opt/x".
InputForms InstallForms(const std::string& command) {
    return {command,
            "takes the installation with -i DIR: the directory that holds control/PRESENT, or "
            "that inventory file",
            "", [command](const std::string& dir) { return "zeltoc " + command + " -i " + dir; }};
}

std::string ErrorText(const std::string& command, const std::string& what, const std::string& why) {
    std::string text = "zeltoc: " + command + ": " + what;
    if (!why.empty()) {
        text += ": " + why;
    }
    return text;
}

std::string DotWithJsonError(const std::string& command) {
    return Message("zeltoc.Error_DotJson",
                   "zeltoc: %s: --dot writes a Graphviz graph; it does not combine with --json",
                   {command});
}

std::string SystemReason(int error) {
    // strerror(0) would return a text for success; the empty string lets ErrorText leave out the
    // reason.
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

// Kinds with a known cause are worded here and ignore message; only the default branch, for the
// remaining kinds, appends it.
std::string LoadErrorText(const LoadFailure& failure, const ZELUnicodeString& message,
                          const std::string& path, const InputForms& forms) {
    const std::string what = Message("zeltoc.Error_CannotLoad", "cannot load %s", {path});
    const std::string line = std::to_string(failure.line);
    switch (failure.error) {
    case ZELINS_LoadNotFound:
    case ZELINS_LoadUnreadable:
        // Without an errno there is no system reason to quote, so a general text takes its place.
        return ErrorText(forms.command, what,
                         failure.system != 0
                             ? SystemReason(failure.system)
                             : Message("zeltoc.Error_Unreadable", "it cannot be read"));
    case ZELINS_LoadDirectory:
        // The kind alone tells the cause, so the errno is a fixed one and failure.system is not
        // consulted.
        return ErrorText(forms.command, what, SystemReason(EISDIR));
    case ZELINS_LoadNotRegular:
        return ErrorText(forms.command, what,
                         Message("zeltoc.Error_NotRegular", "not a regular file"));
    case ZELINS_LoadEmpty:
        return ErrorText(forms.command, what,
                         Message("zeltoc.Error_EmptyFile", "no entry (empty file)"));
    case ZELINS_LoadNoMemory:
        return ErrorText(forms.command, what, SystemReason(ENOMEM));
    case ZELINS_LoadMediumLine:
        // The second line depends on the command: validate has a medium clause and gets "zeltoc
        // validate reads a medium's TOC with --media", while a command without one is told what it
        // takes instead.
        return ErrorText(forms.command, what,
                         Message("zeltoc.Error_LooksLikeMedia",
                                 "line %s reads as a medium's: it looks like a medium's TOC, "
                                 "not an inventory",
                                 {line})) +
               "\n" +
               (forms.medium.empty()
                    ? Message("zeltoc.Hint_NoMedia", "zeltoc %s reads no medium; it %s",
                              {forms.command, forms.inventory})
                    : Message("zeltoc.Hint_Media", "zeltoc %s %s", {forms.command, forms.medium}));
    case ZELINS_LoadInventoryLine:
        return ErrorText(forms.command, what,
                         Message("zeltoc.Error_LooksLikeInventory",
                                 "line %s reads as an inventory's: it looks like an inventory "
                                 "(PRESENT), not a medium's TOC",
                                 {line})) +
               "\n" +
               Message("zeltoc.Hint_Inventory", "zeltoc %s %s", {forms.command, forms.inventory});
    default:
        break;
    }
    // A line that does not read as an entry: the library's message is its one account.
    std::string text = ErrorText(
        forms.command, what,
        failure.line > 0 ? Message("zeltoc.Error_AtLine", "line %s", {line}) : std::string());
    // An empty message adds no line, so the text does not end in a bare line feed.
    if (const std::string said = Text(message); !said.empty()) {
        text += "\n" + said;
    }
    return text;
}

namespace {

// The path as the library opens it: '\\' is a separator too, and a trailing separator names
// the same file.
std::string Native(const std::string& path) {
    // The path a\b// becomes a/b. The size test keeps "/" from being stripped to an empty path.
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    return native;
}

} // namespace

bool LooksLikeMedium(const std::string& path) {
    std::error_code error;
    // Only a regular file is read: a FIFO would hold the command.
    if (!std::filesystem::is_regular_file(Native(path), error)) {
        return false;
    }
    ZELINSInstToc inventory;
    ZELUnicodeString message;
    // The file is loaded as an inventory on purpose: a result of 1 means it is one, and otherwise
    // the kind of the failure tells whether a medium's line stopped the load.
    return inventory.InitInst(path.c_str(), message) != 1 &&
           inventory.GetLoadError() == ZELINS_LoadMediumLine;
}

// The checks go from the path itself to its content: does it exist, is it a directory, does it
// hold control/PRESENT. Each one relies on those before it.
std::optional<std::string> NotAnInstallation(const std::string& dir, const InputForms& forms) {
    namespace fs = std::filesystem;
    const std::string native = Native(dir);
    const std::string takes = Message(
        "zeltoc.Hint_TakesInstallation",
        "zeltoc %s takes the installation directory that holds control/PRESENT", {forms.command});
    std::error_code error;
    const fs::file_status status = fs::status(native, error);
    // A status that could not be determined, for example for lack of permission, counts as not
    // existing here too, so the system's own error is told; ENOENT stands in when none was set.
    if (!fs::exists(status)) {
        return ErrorText(forms.command, dir, SystemReason(error ? error.value() : ENOENT));
    }
    if (!fs::is_directory(status)) {
        const fs::path path(native);
        const fs::path parent = path.parent_path();
        // The path is made absolute for this test, so that a bare PRESENT given from inside
        // control is recognised as well.
        if (path.filename() == "PRESENT" &&
            fs::absolute(path, error).lexically_normal().parent_path().filename() == "control") {
            // The directory above control, in the form the path was given.
            std::string suggested;
            if (parent.filename() == "control") {
                // /opt/p/control/PRESENT suggests /opt/p; control/PRESENT has nothing above
                // control and suggests ".".
                suggested = parent.has_parent_path() ? parent.parent_path().string() : ".";
            } else {
                // Here control is not spelled out in the path: PRESENT and ./PRESENT both suggest
                // "..".
                suggested = parent.empty() ? ".." : (parent / "..").lexically_normal().string();
            }
            // This calls forms.retry, so a command that uses this function must supply one.
            return ErrorText(forms.command, dir,
                             Message("zeltoc.Error_InventoryGiven",
                                     "an inventory file, not the installation directory")) +
                   "\n" + takes + ": " + forms.retry(suggested);
        }
        if (LooksLikeMedium(dir)) {
            return ErrorText(
                       forms.command, dir,
                       Message("zeltoc.Error_MediumGiven", "a medium's TOC, not an installation")) +
                   "\n" + takes;
        }
        return ErrorText(forms.command, dir, SystemReason(ENOTDIR)) + "\n" + takes;
    }
    const std::string present = PresentOf(dir);
    // symlink_status does not follow the link, so a PRESENT that links to a missing file counts as
    // there and is left for the load to report.
    if (!fs::exists(fs::symlink_status(PresentOf(native), error))) {
        const std::string toc = native + "/TOC";
        if (LooksLikeMedium(toc)) {
            return ErrorText(forms.command, dir,
                             Message("zeltoc.Error_MediumDirectoryGiven",
                                     "it holds a medium (%s), not an installation", {toc})) +
                   "\n" + takes;
        }
        return ErrorText(forms.command, dir,
                         Message("zeltoc.Error_NoInventory",
                                 "not an installation directory: %s is missing", {present}));
    }
    // Only the presence of the inventory is established; its content has not been read.
    return std::nullopt;
}

} // namespace zeltoc_cli
