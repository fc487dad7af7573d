#include "model.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "errors.h"
#include "units.h"

namespace zeltoc_cli {

namespace {

// The kind of value of the options and positionals whose kind the parser does not know: by
// name, for one command or (command "") for every command. A new option of one of these names
// gets its kind with no edit; one of a new name takes a line here, or is "text".
struct NamedKind {
    const char* command;
    const char* name;
    const char* kind;
};
// clang-format off
constexpr NamedKind kNamedKinds[] = {
    // An installation directory, or its inventory file.
    {"", "--install", "install"},
    {"", "DIR", "install"},
    {"diff", "A", "install"},
    {"diff", "B", "install"},
    // A TOC file: an inventory or a medium's TOC.
    {"", "--media", "toc"},
    {"", "--present", "toc"},
    {"", "TOC", "toc"},
    {"validate", "FILE", "toc"},
    // Other files: control files, files to sum or look up, lists, metrics.
    {"", "FILE", "file"},
    {"", "OLD", "file"},
    {"", "NEW", "file"},
    {"", "PATH", "file"},
    {"", "--metrics", "file"},
    {"", "--files0-from", "file"},
    {"", "--skip-list", "file"},
    // Unit names, or shell patterns of them.
    {"", "UNIT", "unit"},
    {"", "NAME", "unit"},
    {"", "PATTERN", "unit"},
};
// clang-format on

struct Kind {
    std::string kind;
    std::vector<std::string> values;
};

// Whether every check of the option accepts the value.
bool Accepts(CLI::Option& option, const std::string& value) {
    for (int i = 0;; ++i) {
        CLI::Validator* validator = nullptr;
        try {
            validator = option.get_validator(i);
        } catch (const CLI::OptionNotFound&) {
            return true;
        }
        std::string copy = value;
        try {
            if (!(*validator)(copy).empty()) {
                return false;
            }
        } catch (const CLI::Error&) {
            return false;
        }
    }
}

// The set or the range that a check of the option allows. CLI11 keeps them only in the
// check's description ("{a,b,c}", "INT in [1 - 1024]"), so what is read from it is confirmed
// by the check itself: a word the option refuses is left out, a range whose bounds do not
// hold is none.
std::optional<Kind> CheckedValues(CLI::Option& option) {
    for (int i = 0;; ++i) {
        std::string description;
        try {
            description = option.get_validator(i)->get_description();
        } catch (const CLI::OptionNotFound&) {
            return std::nullopt;
        }
        if (description.size() > 2 && description.front() == '{' && description.back() == '}') {
            Kind words{"words", {}};
            std::istringstream list(description.substr(1, description.size() - 2));
            for (std::string word; std::getline(list, word, ',');) {
                if (!word.empty() && Accepts(option, word)) {
                    words.values.push_back(word);
                }
            }
            if (!words.values.empty()) {
                return words;
            }
            continue;
        }
        long long low = 0;
        long long high = 0;
        char dash = 0;
        const std::size_t open = description.find(" in [");
        std::istringstream bounds(open == std::string::npos ? "" : description.substr(open + 5));
        if (bounds >> low >> dash >> high && dash == '-' && Accepts(option, std::to_string(low)) &&
            Accepts(option, std::to_string(high)) && !Accepts(option, std::to_string(low - 1)) &&
            !Accepts(option, std::to_string(high + 1))) {
            return Kind{"range", {std::to_string(low), std::to_string(high)}};
        }
    }
}

// The names the table knows the option by: its long and short names with their dashes, or
// its positional name.
std::vector<std::string> Names(const CLI::Option& option) {
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames()) {
        names.push_back("-" + name);
    }
    for (const std::string& name : option.get_lnames()) {
        names.push_back("--" + name);
    }
    if (names.empty()) {
        names.push_back(option.get_name(true, false));
    }
    return names;
}

Kind KindOf(const std::string& command, CLI::Option& option) {
    if (option.get_items_expected_max() == 0) {
        return {"flag", {}};
    }
    if (std::optional<Kind> checked = CheckedValues(option)) {
        return *checked;
    }
    const std::vector<std::string> names = Names(option);
    // A line for the command first, then the one for every command.
    for (const bool own : {true, false}) {
        for (const NamedKind& named : kNamedKinds) {
            if ((own ? command == named.command : *named.command == '\0') &&
                std::find(names.begin(), names.end(), named.name) != names.end()) {
                return {named.kind, {}};
            }
        }
    }
    return {"text", {}};
}

std::string Count(const CLI::Option& option) {
    const int count = option.get_items_expected_max();
    return count >= CLI::detail::expected_max_vector_size ? "many" : std::to_string(count);
}

void WriteLine(std::ostream& out, const char* what, const std::string& command,
               const std::string& names, const std::string& kind, bool required,
               const std::string& count, const std::vector<std::string>& values) {
    out << what << '\t' << command << '\t' << names << '\t' << kind << '\t'
        << (required ? "required" : "optional") << '\t' << count;
    if (!values.empty()) {
        out << '\t';
        for (std::size_t i = 0; i < values.size(); ++i) {
            out << (i > 0 ? " " : "") << values[i];
        }
    }
    out << '\n';
}

void WriteOption(std::ostream& out, const std::string& command, CLI::Option& option) {
    std::string names;
    for (const std::string& name : Names(option)) {
        names += (names.empty() ? "" : " ") + name;
    }
    const Kind kind = KindOf(command, option);
    WriteLine(out, option.nonpositional() ? "option" : "positional", command, names, kind.kind,
              option.get_required(), Count(option), kind.values);
}

// The options of the tool that its commands accept too.
std::vector<CLI::Option*> Inherited(CLI::App& tool) {
    return tool.get_options([&tool](CLI::Option* option) {
        return option->nonpositional() && option != tool.get_help_ptr() &&
               option != tool.get_version_ptr();
    });
}

// What the completion's unit lister takes: an installation, an inventory or a medium's TOC.
InputForms UnitsForms() {
    return {"__units", "takes an installation, an inventory or a medium's TOC",
            "takes a medium's TOC too",
            [](const std::string& dir) { return "zeltoc __units " + dir; }};
}

int RunUnits(const std::string& named) {
    std::string error;
    const std::optional<std::string> install = ReadInstallation(named, error);
    if (!install) {
        PrintError(error);
        return kExitUsage;
    }
    const std::string path = InventoryPathOf(*install);
    LoadFailure failure;
    std::unique_ptr<ZELINSToc> toc = LoadInventory(path, UnitsForms(), error, &failure);
    if (!toc && failure.error == ZELINS_LoadMediumLine) {
        toc = LoadMedia(path, UnitsForms(), error);
    }
    if (!toc) {
        PrintError(error);
        return kExitUsage;
    }
    std::set<std::string> seen;
    for (int i = 0; i < toc->GetNbToc(); ++i) {
        const ZELINSUnitToc* entry = toc->GetEntry(i);
        if (entry && seen.insert(entry->GetName()).second) {
            std::cout << entry->GetName() << '\0';
        }
    }
    std::cout.flush();
    return kExitOk;
}

} // namespace

std::string ModelText(CLI::App& tool) {
    std::ostringstream out;
    const std::string toolName = tool.get_name();
    for (CLI::Option* option : tool.get_options()) {
        WriteOption(out, toolName, *option);
    }
    for (CLI::App* command :
         tool.get_subcommands([](CLI::App* sub) { return !sub->get_group().empty(); })) {
        const std::string name = command->get_name();
        out << "command\t" << name << '\n';
        for (CLI::Option* option :
             command->get_options([](CLI::Option* o) { return o->nonpositional(); })) {
            WriteOption(out, name, *option);
        }
        for (CLI::Option* option : Inherited(tool)) {
            WriteOption(out, name, *option);
        }
        for (CLI::Option* option :
             command->get_options([](CLI::Option* o) { return o->get_positional(); })) {
            WriteOption(out, name, *option);
        }
    }
    return out.str();
}

Command RegisterModel(CLI::App& app) {
    CLI::App* sub = app.add_subcommand("__model", "The tool's commands, options and values");
    sub->group("");
    return {sub, [&app](const Context&) {
                std::cout << ModelText(app);
                return kExitOk;
            }};
}

Command RegisterUnits(CLI::App& app) {
    auto toc = std::make_shared<std::string>();
    CLI::App* sub = app.add_subcommand("__units", "The unit names of an installation or TOC");
    sub->group("");
    sub->add_option("TOC", *toc, "Installation directory, inventory or medium's TOC");
    return {sub, [toc](const Context&) { return RunUnits(*toc); }};
}

} // namespace zeltoc_cli
