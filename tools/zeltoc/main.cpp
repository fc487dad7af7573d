// zeltoc: reads and maintains the tables of contents of installations and media.
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli.h"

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

// Parses the arguments; the exit status when that already ends the run (help, version or a
// usage error, each written out).
std::optional<int> ParseArguments(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Its message may quote an argument: it is written as every message is.
        std::ostringstream err;
        app.exit(e, std::cout, err);
        PrintError(err.str());
        return kExitUsage;
    }
    return std::nullopt;
}

int Run(int argc, char** argv) {
    CLI::App app("zeltoc: levels, plans and integrity checks of installations described by "
                 "tables of contents (TOC files).",
                 "zeltoc");
    // The tool's own version, and the library's that it runs with, which may be later.
    app.set_version_flag("--version", std::string("zeltoc ") + ZELTOC_VERSION_STRING +
                                          "\nlibzeltoc " + ZELVersion());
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
        RegisterRdepends(app),     RegisterDiff(app),      RegisterFiles(app),
        RegisterOwner(app),
    };

    // CLI11 would only say that a command is required.
    if (const std::optional<std::string> unknown = UnknownCommand(argc, argv, commands)) {
        PrintError(Message("zeltoc.Error_UnknownCommand",
                           "zeltoc: unknown command %s\nRun with --help for more information.",
                           {*unknown}));
        return kExitUsage;
    }
    if (const std::optional<int> status = ParseArguments(app, argc, argv)) {
        return *status;
    }
    for (const Command& command : commands) {
        if (command.app->parsed()) {
            return command.run(ctx);
        }
    }
    return kExitUsage;
}

int RunChecked(int argc, char** argv) {
    CheckedOutput out;
    int status = kExitUsage;
    try {
        status = Run(argc, argv);
    } catch (const std::exception& e) {
        PrintError(std::string("zeltoc: ") + e.what());
    } catch (...) {
        PrintError("zeltoc: unexpected failure");
    }
    // A result that did not reach standard output is no result, whatever the command found.
    std::cout.flush();
    if (const int error = out.Finish(); error != 0) {
        PrintError(Message("zeltoc.Error_Stdout", "zeltoc: cannot write standard output: %s",
                           {std::strerror(error)}));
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
