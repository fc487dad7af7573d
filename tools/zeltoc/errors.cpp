#include "errors.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli.h"

namespace zeltoc_cli {

std::string LoadErrorText(ZELINSLoadError error, const ZELUnicodeString& message,
                          const std::string& path, const InputForms& forms) {
    std::string text = Text(message);
    switch (error) {
    case ZELINS_LoadDirectory:
        return Message("zeltoc.Error_IsDirectory", "%s: is a directory, not a file", {path});
    case ZELINS_LoadEmpty:
        return Message("zeltoc.Error_EmptyFile", "%s: no entry to load (empty file)", {path});
    case ZELINS_LoadMediumLine:
        return text + "\n" +
               (forms.medium.empty()
                    ? Message("zeltoc.Error_LooksLikeMediaNoMedia",
                              "%s looks like a medium's TOC, not an inventory: zeltoc %s reads "
                              "no medium; it %s",
                              {path, forms.command, forms.inventory})
                    : Message("zeltoc.Error_LooksLikeMedia",
                              "%s looks like a medium's TOC, not an inventory: zeltoc %s %s",
                              {path, forms.command, forms.medium}));
    case ZELINS_LoadInventoryLine:
        return text + "\n" +
               Message("zeltoc.Error_LooksLikeInventory",
                       "%s looks like an inventory (PRESENT), not a medium's TOC: zeltoc %s %s",
                       {path, forms.command, forms.inventory});
    default:
        break;
    }
    if (text.empty()) {
        text = Message("zeltoc.Error_CannotRead", "%s: cannot be read", {path});
    }
    return text;
}

namespace {

// The path as the library opens it: '\\' is a separator too, and a trailing separator names
// the same file.
std::string Native(const std::string& path) {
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
    return inventory.InitInst(path.c_str(), message) != 1 &&
           inventory.GetLoadError() == ZELINS_LoadMediumLine;
}

std::optional<std::string> NotAnInstallation(const std::string& dir, const InputForms& forms) {
    namespace fs = std::filesystem;
    const std::string native = Native(dir);
    std::error_code error;
    const fs::file_status status = fs::status(native, error);
    if (!fs::exists(status)) {
        return Message("zeltoc.Error_CheckNoDirectory", "%s: no such directory", {dir});
    }
    if (!fs::is_directory(status)) {
        const fs::path path(native);
        const fs::path parent = path.parent_path();
        if (path.filename() == "PRESENT" &&
            fs::absolute(path, error).lexically_normal().parent_path().filename() == "control") {
            // The directory above control, in the form the path was given.
            std::string suggested;
            if (parent.filename() == "control") {
                suggested = parent.has_parent_path() ? parent.parent_path().string() : ".";
            } else {
                suggested = parent.empty() ? ".." : (parent / "..").lexically_normal().string();
            }
            return Message("zeltoc.Error_CheckInventoryGiven",
                           "%s is an inventory file; zeltoc %s takes the installation directory "
                           "that holds control/PRESENT: %s",
                           {dir, forms.command, forms.retry(suggested)});
        }
        if (LooksLikeMedium(dir)) {
            return Message("zeltoc.Error_MediumGiven",
                           "%s is a medium's TOC, not an installation; zeltoc %s takes the "
                           "installation directory that holds control/PRESENT",
                           {dir, forms.command});
        }
        return Message("zeltoc.Error_CheckNotDirectory",
                       "%s is not a directory; zeltoc %s takes the installation directory that "
                       "holds control/PRESENT",
                       {dir, forms.command});
    }
    const std::string present = PresentOf(dir);
    if (!fs::exists(fs::symlink_status(PresentOf(native), error))) {
        const std::string toc = native + "/TOC";
        if (LooksLikeMedium(toc)) {
            return Message("zeltoc.Error_MediumDirectoryGiven",
                           "%s holds a medium (%s), not an installation; zeltoc %s takes the "
                           "installation directory that holds control/PRESENT",
                           {dir, toc, forms.command});
        }
        return Message("zeltoc.Error_CheckNoInventory",
                       "%s is not an installation directory: %s is missing", {dir, present});
    }
    return std::nullopt;
}

} // namespace zeltoc_cli
