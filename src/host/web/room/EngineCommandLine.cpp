#include "host/web/room/EngineCommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "host/cli/Commands.h"
#include "host/cli/EmptyOptionValue.h"

namespace muravel::host::web {

namespace {

// The command the arguments name, as the native program finds it: the first
// word that is not an option.
const char* commandNamed(int argc, const char* const* argv) {
    for (int n = 1; n < argc; ++n) {
        if (argv[n][0] == '-') continue;
        if (std::strcmp(argv[n], "room") == 0 || std::strcmp(argv[n], "place") == 0) return argv[n];
        return nullptr;
    }
    return nullptr;
}

} // namespace

int runEngineCommandLine(int argc, const char* const* argv) {
    const char* command = commandNamed(argc, argv);
    const std::string name = command ? "muravel " + std::string(command) : "muravel";
    try {
        if (!command) {
            std::cerr << "muravel: the page's engine runs room and place only\n";
            return 2;
        }
        // The native program's reader, with the two commands the page has;
        // its messages say whose they are, as the native ones do.
        CLI::App app{"MURAVEL 2.0: the whole room, in the browser", "muravel"};
        app.failure_message([name](const CLI::App*, const CLI::Error& error) {
            return name + ": " + error.what() + "\n" + "Run '" + name + " --help' for more information.\n";
        });
        app.require_subcommand(1, 1);
        addRoomCommand(app);
        addPlaceCommand(app);
        if (const std::optional<std::string> refused = emptyOptionValue(argc, argv)) {
            std::cerr << "muravel: " << *refused << '\n';
            return 2;
        }
        try {
            app.parse(argc, argv);
        } catch (const CLI::RuntimeError& finished) {
            return finished.get_exit_code();
        } catch (const CLI::ParseError& error) {
            return app.exit(error) == 0 ? 0 : 2;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        std::cerr << name << ": not enough memory\n";
        return 1;
    }
}

} // namespace muravel::host::web
