#include "check_dir.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli.h"

namespace zeltoc_cli {

// What is wrong with DIR when it is no installation directory; nullopt when it is one.
// The library takes '\\' for a separator too; a trailing separator names the same file.
std::optional<std::string> NotAnInstallation(const std::string& dir) {
    namespace fs = std::filesystem;
    std::string native = dir;
    std::replace(native.begin(), native.end(), '\\', '/');
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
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
                           "%s is an inventory file; check takes the installation directory "
                           "that holds control/PRESENT: zeltoc check %s",
                           {dir, suggested});
        }
        return Message("zeltoc.Error_CheckNotDirectory",
                       "%s is not a directory; check takes the installation directory that "
                       "holds control/PRESENT",
                       {dir});
    }
    const std::string present = PresentOf(dir);
    if (!fs::exists(fs::symlink_status(PresentOf(native), error))) {
        return Message("zeltoc.Error_CheckNoInventory",
                       "%s is not an installation directory: %s is missing", {dir, present});
    }
    return std::nullopt;
}

} // namespace zeltoc_cli
