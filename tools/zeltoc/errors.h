// The tool's words for a file that cannot be used as the command wants it: a load that
// failed, an installation that is none. A hint names only the options of the command at
// hand, so each command describes how it takes its inputs.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "zeltoc/zeltoc.h"

namespace zeltoc_cli {

// How a command takes what it reads. The clauses follow "zeltoc COMMAND ".
struct InputForms {
    std::string command;
    // How it takes an installation or an inventory ("takes the installation as DIR: ...");
    // empty when it reads none.
    std::string inventory;
    // How it takes a medium's TOC ("reads a medium's TOC with --media"); empty when it
    // reads none.
    std::string medium;
    // The command line that names the installation directory DIR its way ("zeltoc check
    // DIR"), for the hint that gives the directory above an inventory file.
    std::function<std::string(const std::string& dir)> retry;
};

// The forms of a command that names its installation with -i DIR (or the short form).
InputForms InstallForms(const std::string& command);

// Every error of the tool in one form: "zeltoc: COMMAND: WHAT: WHY", without ": WHY" when
// there is no reason to give.
std::string ErrorText(const std::string& command, const std::string& what,
                      const std::string& why = {});

// The refusal of --dot with the tool's --json, which CLI11 cannot exclude from a command's
// own options: one text for every command that draws a graph.
std::string DotWithJsonError(const std::string& command);

// The system's reason for an errno ("Permission denied", "No space left on device"); empty
// for 0.
std::string SystemReason(int error);

// What a failed load of path tells the user, told from the failure's kind, line and errno
// (the library's message only where it is the one account of a line that does not read),
// with a hint in the command's words when the file looks like the other kind of TOC.
struct LoadFailure;
std::string LoadErrorText(const LoadFailure& failure, const ZELUnicodeString& message,
                          const std::string& path, const InputForms& forms);

// Whether path is a regular file that reads as a medium's TOC rather than an inventory.
bool LooksLikeMedium(const std::string& path);

// Why DIR is no installation directory (missing, a file: the inventory file itself with the
// directory to give instead, a medium's TOC; a directory without control/PRESENT, a medium's
// directory); nullopt when it is one.
std::optional<std::string> NotAnInstallation(const std::string& dir, const InputForms& forms);

} // namespace zeltoc_cli
