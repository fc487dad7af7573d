// The seal's part of a check: the seal read, and its findings, which the check's own pass
// makes, as the check's outputs show them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli.h"

namespace zeltoc_cli {

// Where an installation keeps its seal unless told otherwise.
std::string DefaultSealOf(const std::string& installDir);

// After a change written to a state file of control/ (the inventory, a control file): the
// notice that the seal beside it is stale now and how to renew it; nullopt without a seal.
std::optional<std::string> StaleSealNotice(const std::string& stateFile);

// The seal's findings against the installation as it stands.
struct SealVerdict {
    std::string file;
    // The seal's root, to which the findings' paths are relative.
    std::string root;
    std::vector<ZELSealFinding> findings;
    // The installation directory as given, and resolved: the paths beneath it are named as
    // the check names its own.
    std::string shownDir;
    std::string resolvedDir;
    // False when a stop ended the check: the paths not reached were not compared.
    bool complete = true;
};

// The text of the seal in file, a regular file; nullopt with the reason in error when it cannot
// be read (never a pass).
std::optional<std::string> ReadSealFile(const std::string& file, std::string& error);
// Why the seal in file was not verified (damaged, or no installation to verify).
std::string SealNotVerified(const std::string& file, const ZELSealedCheck& sealed);

// One line of text a finding: "KEY: PATH" with what was sealed and what was found.
std::string SealFindingLine(const ZELSealFinding& finding);
// The path of a finding on the file system: beneath the installation directory as it was given
// (as the check's findings name theirs), else beneath the seal's root.
std::string SealFindingPath(const SealVerdict& verdict, const ZELSealFinding& finding);
// The verdict for --json.
Json SealJson(const SealVerdict& verdict);

} // namespace zeltoc_cli
