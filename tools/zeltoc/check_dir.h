// What the check is given as its installation directory: a directory that holds
// control/PRESENT, or else what is wrong with it, in words a user can act on.
#pragma once

#include <optional>
#include <string>

namespace zeltoc_cli {

// Why DIR is no installation directory (missing, a file, the inventory file itself with the
// directory to give instead, a directory without control/PRESENT); nullopt when it is one.
std::optional<std::string> NotAnInstallation(const std::string& dir);

} // namespace zeltoc_cli
