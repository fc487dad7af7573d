// zeltoc: reads and maintains the tables of contents of installations and media.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"
#include "end_of_options.h"
#include "errors.h"
#include "help.h"
#include "model.h"
#include "suggest.h"

using namespace zeltoc_cli;

namespace {

// The first argument that is not an option when it names no command.
std::optional<std::string> UnknownCommand(int argc, char** argv,
                                          const std::vector<Command>& commands) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.empty() || arg[0] == '-') {
            continue;
        }
        for (const Command& command : commands) {
            if (command.app->check_name(arg)) {
                return std::nullopt;
            }
        }
        return arg;
    }
    return std::nullopt;
}

// The command named on the line, if any.
const Command* NamedCommand(int argc, char** argv, const std::vector<Command>& commands) {
    for (int i = 1; i < argc; ++i) {
        for (const Command& command : commands) {
            if (argv[i][0] != '-' && command.app->check_name(argv[i])) {
                return &command;
            }
        }
    }
    return nullptr;
}

// The long options on the line that the command does not know, each with its hint (empty
// when nothing is near).
std::vector<std::pair<std::string, std::string>>
UnknownOptions(int argc, char** argv, const CLI::App& app, const std::vector<Command>& commands) {
    const Command* named = NamedCommand(argc, argv, commands);
    const std::vector<std::string> known = OptionNames(named ? *named->app : app);
    std::vector<std::pair<std::string, std::string>> unknown;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            break;
        }
        if (arg.rfind("--", 0) != 0) {
            continue;
        }
        const std::string name = arg.substr(0, arg.find('='));
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            unknown.emplace_back(name, DidYouMean(name, known));
        }
    }
    return unknown;
}

// Parses the arguments; the exit status when that already ends the run (help, version or a
// usage error, each written out).
std::optional<int> ParseArguments(CLI::App& app, int argc, char** argv,
                                  const std::vector<Command>& commands) {
    try {
        std::vector<std::string> words = ParseWords(argc, argv);
        app.parse(words);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Usage errors in the tool's one form, naming the command they are about.
        const Command* named = NamedCommand(argc, argv, commands);
        const std::string command = named ? named->app->get_name() : std::string();
        const auto told = [&command](const std::string& what) {
            return command.empty() ? "zeltoc: " + what : ErrorText(command, what);
        };
        // A misspelt option is the cause to tell, whatever CLI11 tripped over first.
        const auto unknown = UnknownOptions(argc, argv, app, commands);
        std::string text;
        if (unknown.empty()) {
            text = told(Unmarked(e.what())) + "\n";
        }
        for (const auto& [name, hint] : unknown) {
            text += told(Message("zeltoc.Error_UnknownOption", "unknown option %s", {name}));
            text += hint.empty() ? "\n" : "\n" + hint + "\n";
        }
        PrintError(text + Message("zeltoc.Msg_RunHelp", "Run with --help for more information."));
        return kExitUsage;
    }
    return std::nullopt;
}

int Run(int argc, char** argv, std::string& named) {
    CLI::App app("zeltoc: levels, plans and integrity checks of installations described by "
                 "tables of contents (TOC files).",
                 "zeltoc");
    // The tool's own version, and the library's that it runs with, which may be later.
    app.set_version_flag("--version", std::string("zeltoc ") + ZELTOC_VERSION_STRING +
                                          "\nlibzeltoc " + ZELVersion());
    // Before the commands are added: each takes its parent's formatter.
    app.formatter(std::make_shared<HelpFormatter>(HelpWidth()));
    Context ctx;
    app.add_flag("--json", ctx.json,
                 "Write the result as one JSON document (\"schema\": 2) on standard output");
    app.require_subcommand(1);
    // --json is accepted after the subcommand too.
    app.fallthrough();
    app.footer("Exit status: 0 success or nothing wrong; 1 a negative answer or problems "
               "found; 2 bad usage, a file that cannot be loaded, or a result that could not be "
               "written to standard output.");

    const std::vector<Command> commands = {
        RegisterLevels(app),       RegisterInstalled(app), RegisterList(app),
        RegisterPlan(app),         RegisterCheck(app),     RegisterChecksum(app),
        RegisterAddChecksums(app), RegisterRemove(app),    RegisterValidate(app),
        RegisterRdepends(app),     RegisterDepends(app),   RegisterShow(app),
        RegisterUnowned(app),      RegisterDiff(app),      RegisterFiles(app),
        RegisterOwner(app),        RegisterSeal(app),      RegisterModel(app),
        RegisterUnits(app),
    };

    // CLI11 would only say that a command is required.
    if (const std::optional<std::string> unknown = UnknownCommand(argc, argv, commands)) {
        std::vector<std::string> names;
        for (const Command& command : commands) {
            // Hidden commands are for the completion, not for guesses.
            if (!command.app->get_group().empty()) {
                names.push_back(command.app->get_name());
            }
        }
        std::string text =
            Message("zeltoc.Error_UnknownCommand", "zeltoc: unknown command %s", {*unknown});
        if (const std::string hint = DidYouMean(*unknown, names); !hint.empty()) {
            text += "\n" + hint;
        }
        PrintError(text + "\n" +
                   Message("zeltoc.Msg_RunHelp", "Run with --help for more information."));
        return kExitUsage;
    }
    if (const std::optional<int> status = ParseArguments(app, argc, argv, commands)) {
        return *status;
    }
    for (const Command& command : commands) {
        if (command.app->parsed()) {
            named = command.app->get_name();
            UnmarkPositionals(*command.app);
            return command.run(ctx);
        }
    }
    return kExitUsage;
}

int RunChecked(int argc, char** argv) {
    CheckedOutput out;
    int status = kExitUsage;
    // The command that ran, which the error of standard output names.
    std::string command;
    try {
        status = Run(argc, argv, command);
    } catch (const std::exception& e) {
        PrintError(std::string("zeltoc: ") + e.what());
    } catch (...) {
        PrintError("zeltoc: unexpected failure");
    }
    // A result that did not reach standard output is no result, whatever the command found.
    std::cout.flush();
    if (const int error = out.Finish(); error != 0) {
        const std::string what = Message("zeltoc.Error_Stdout", "cannot write standard output");
        PrintError(command.empty() ? "zeltoc: " + what + ": " + SystemReason(error)
                                   : ErrorText(command, what, SystemReason(error)));
        return kExitUsage;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return RunChecked(argc, argv);
    } catch (...) {
        std::fputs("zeltoc: unexpected failure\n", stderr);
    }
    return kExitUsage;
}
