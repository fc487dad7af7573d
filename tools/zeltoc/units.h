// What the administration commands (installed --all, rdepends, diff) share: where an
// inventory argument leads, and one installed unit as text and as JSON.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"

namespace zeltoc_cli {

// The content types an inventory can hold (those its lines may carry).
std::vector<std::string> InventoryTypeNames();

// An installation directory stands for its control/PRESENT; anything else is the inventory
// file itself.
std::string InventoryPathOf(const std::string& arg);

// The installation that a command which only reads works on: the one named (with -i, or in
// the short form), else the first directory of ZELInstallPath that holds control/PRESENT,
// which is then told on standard error. nullopt with the reason in error when none is named
// and the environment names none.
std::optional<std::string> ReadInstallation(const std::string& named, std::string& error);

// The installation of a command that reads one, named with -i or in the short form (a
// positional DIR), never both; else the default of ReadInstallation. nullopt with the reason
// in error.
std::optional<std::string> ChooseInstallation(const std::string& command,
                                              const std::string& install,
                                              const std::string& shortForm, std::string& error);

// Adds "-i,--install DIR" for the installation (or its inventory file) a command reads; the
// short form, a positional DIR, fills the same target.
void AddInstallOption(CLI::App& command, std::string& target);

// When the unit argument names an existing file or directory and the installation argument
// names nothing, the message that tells them apart ("X is the installation and Y the unit:
// zeltoc COMMAND Y -i X"), or, with no installation argument, says the unit is missing;
// nullopt otherwise.
std::optional<std::string> SwappedArguments(const std::string& command, const std::string& unit,
                                            const std::string& dir);

// The inventory a dependency query (depends, rdepends) reads, which holds the unit asked
// about with that type; its path as the query names it.
struct QueriedInventory {
    std::string present;
    std::unique_ptr<ZELINSInstToc> inventory;
};
struct InputForms;
// Tells apart a swapped unit and installation, chooses the installation (-i, the short form
// or the default), loads its inventory and finds the unit there; nullopt once a failure is
// told, with status its exit status.
std::optional<QueriedInventory> LoadQueried(const Context& ctx, const InputForms& forms,
                                            const std::string& name, const std::string& type,
                                            const std::string& install,
                                            const std::string& shortForm, int& status);

// The label of a need's edge in a DOT graph: "prerequisite", "if CONDITION", "framework",
// "service pack, if CONDITION".
std::string NeedEdgeLabel(const ZELINSNeed& need);

// How a command's list of names is written for scripts: --names, one a line, or -0/--null,
// each ended by a NUL byte (which implies --names).
struct ListForm {
    bool names = false;
    bool null = false;
};
void AddListFormOptions(CLI::App& command, ListForm& form);
// Why the form cannot be used (with --json); empty when it can.
std::string FormError(const Context& ctx, const std::string& command, const ListForm& form);
// Writes the names in that form.
void PrintNames(const std::vector<std::string>& names, const ListForm& form);

// The levels a unit has: "GA5", then " SP1" for a non-zero service-pack level, then " HF3"
// for a hot fix.
std::string LevelText(const ZELINSUnitSummary& unit);

// {"name", "type", "pkg", "ga", "spk", "hfx" (null but for a hot fix), "size", "timestamp",
// "label"}
Json UnitJson(const ZELINSUnitSummary& unit);

} // namespace zeltoc_cli
