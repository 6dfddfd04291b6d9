#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "host/Interactive.h"
#include "host/Version.h"
#include "host/cli/Commands.h"
#include "host/cli/EmptyOptionValue.h"
#include "host/terminal/TerminalFrontend.h"
#include "platform/AdapterProfile.h"
#include "shell/ProgramRun.h"
#ifdef MURAVEL_HAVE_WINDOW
#include "host/window/WindowFrontend.h"
#endif

using namespace muravel;

namespace {

// The command the arguments run, or null for the interactive program: the
// first word that is not one of the program's own options or their values.
const char* commandNamed(int argc, char** argv) {
    static constexpr const char* kCommands[] = {"curve", "render-print", "optimize", "room", "place"};
    for (int n = 1; n < argc; ++n) {
        if (std::strcmp(argv[n], "--adapter") == 0) {
            ++n;
            continue;
        }
        if (argv[n][0] == '-') continue;
        for (const char* command : kCommands)
            if (std::strcmp(argv[n], command) == 0) return command;
        return nullptr;
    }
    return nullptr;
}

// "muravel 2.0", with the commit of a build from a checkout.
std::string versionText() {
    std::string text = "muravel " MURAVEL_VERSION;
    if (MURAVEL_COMMIT[0] != '\0') text += " (commit " MURAVEL_COMMIT ")";
    return text;
}

// Says that memory ran out, taking none to say it.
void sayNotEnoughMemory(int argc, char** argv) {
    const char* command = commandNamed(argc, argv);
    std::fputs(command ? "muravel " : "muravel", stderr);
    if (command) std::fputs(command, stderr);
    std::fputs(": not enough memory\n", stderr);
}

// What the program makes before main() (the PC's memory, the command line's
// checks) cannot end with a message of its own when memory runs out: the
// room for it is looked for first, before anything else is made, and the
// program ends at once where it is not there.
constexpr size_t kMemoryBeforeMain = 4 * 1024 * 1024;

__attribute__((constructor(101))) void checkMemoryBeforeMain(int argc, char** argv, char**) {
    void* room = std::malloc(kMemoryBeforeMain);
    if (room) {
        std::free(room);
        return;
    }
    sayNotEnoughMemory(argc, argv);
    _exit(1);
}

int run(int argc, char** argv) {
    if (!shell::startingRecordMade()) throw std::bad_alloc();
    CLI::App app{"MURAVEL 2.0: how the floor, the walls and the ceiling of a listening room reinforce or\n"
                 "cancel a loudspeaker's bass at the listening position.\n\n"
                 "With no command, the interactive program: describe the room on the menu, press 7 for the\n"
                 "curve, P on the graph to print it.",
                 "muravel"};
    bool window = false;
    std::string adapterName = "vga";
    app.add_flag("--window", window, "Run in a window of its own instead of the terminal");
    app.add_option("--adapter", adapterName,
                   "Display adapter the PC has: " + platform::adapterProfileNames() + ", or its kind code 1 to 11")
        ->check([](const std::string& name) {
            return platform::findAdapterProfile(name) ? std::string{}
                                                      : "unknown adapter '" + name + "'; choose one of " +
                                                            platform::adapterProfileNames();
        })
        ->capture_default_str();
    app.set_version_flag("-V,--version", versionText(), "Print the program's version and end");
    // The parser's own messages say whose they are, as the commands' do.
    app.failure_message([argc, argv](const CLI::App*, const CLI::Error& error) {
        const char* command = commandNamed(argc, argv);
        const std::string name = command ? "muravel " + std::string(command) : "muravel";
        return name + ": " + error.what() + "\n" + "Run '" + name + " --help' for more information.\n";
    });
    app.require_subcommand(0, 1);
    host::addCurveCommand(app);
    host::addRenderPrintCommand(app);
    host::addOptimizeCommand(app);
    host::addRoomCommand(app);
    host::addPlaceCommand(app);

    if (const std::optional<std::string> refused = host::emptyOptionValue(argc, argv)) {
        std::fprintf(stderr, "muravel: %s\n", refused->c_str());
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::RuntimeError& finished) {
        return finished.get_exit_code();  // a command ended with its own code and message
    } catch (const CLI::ParseError& error) {
        // --help and --version answer 0; every mistake on the command line
        // answers 2, as the commands do for bad values of their own.
        return app.exit(error) == 0 ? 0 : 2;
    }
    if (!app.get_subcommands().empty()) return 0;

    const platform::AdapterProfile profile = *platform::findAdapterProfile(adapterName);
    std::unique_ptr<host::HostFrontend> frontend;
    if (window) {
#ifdef MURAVEL_HAVE_WINDOW
        frontend = host::window::makeWindowFrontend();
        if (!frontend) return 1;
#else
        std::fprintf(stderr, "muravel: this build has no window frontend (SDL2 was not found); run it in the terminal\n");
        return 1;
#endif
    } else {
        if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
            std::fprintf(stderr, "muravel: the interactive program needs a terminal; try --window, or "
                                 "'muravel curve --help' for the curve without one\n");
            return 1;
        }
        frontend = std::make_unique<host::terminal::TerminalFrontend>();
    }
    return host::runInteractive(*frontend, profile);
}

} // namespace

// Memory that runs out anywhere ends the program with a message: the
// frontend and the writer have given the terminal back and removed what they
// had begun on the way out. The message is written without taking memory.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        sayNotEnoughMemory(argc, argv);
        return 1;
    }
}
