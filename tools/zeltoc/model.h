// The tool's description of itself, for its shell completion and its tests: the commands,
// their options and positionals, and the kind of value each takes, read from the registered
// commands so that it never drifts from what the tool parses.
#pragma once

#include <string>

#include "cli.h"

namespace CLI {
class App;
}

namespace zeltoc_cli {

// The model of the tool, one tab-separated line each:
//   command    NAME
//   option     COMMAND  NAMES  KIND  REQUIRED  COUNT  [VALUES]
//   positional COMMAND  NAME   KIND  REQUIRED  COUNT  [VALUES]
// COMMAND is the tool's own name for its options before a command. NAMES are the short and
// long names, blank-separated. KIND is one of flag (no value), words (one of VALUES), range
// (a whole number from the first of VALUES to the second), install (an installation
// directory, or its inventory), toc (a TOC file: an inventory or a medium's TOC), file, unit
// (a unit name of the installation or TOC the line names) and text (anything else).
// REQUIRED is "required" or "optional"; COUNT the values taken at once: 0, 1 or "many".
// A command's options end with the tool's own that it accepts too (all but help and version).
// Hidden commands (those in no group) are not part of it.
std::string ModelText(CLI::App& tool);

// The hidden commands: "__model" writes the model; "__units [TOC]" writes, each once and each
// ended by a NUL byte, the unit names of an installation directory, an inventory or a medium's
// TOC, or without TOC of the installation that a reading command defaults to.
Command RegisterModel(CLI::App& app);
Command RegisterUnits(CLI::App& app);

} // namespace zeltoc_cli
