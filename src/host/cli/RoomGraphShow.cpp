/*
 * Shows the room's graph in the terminal and waits for the key that ends it. Loading the printer
 * set-up, drawing and waiting all happen inside a ProgramRun, which reports how they ended. That
 * end is kept as an exit code, a message or a signal number, and acted on once the terminal
 * frontend has stopped.
 */
#include "host/cli/RoomGraph.h"

#include <unistd.h>

#include <new>
#include <ostream>
#include <stdexcept>

#include "host/PrinterPorts.h"
#include "host/Signals.h"
#include "host/terminal/TerminalFrontend.h"
#include "printer/PrinterSetup.h"
#include "shell/MainMenu.h"
#include "shell/ProgramRun.h"

// The room's graph shown in the terminal (--show): apart from the graph's
// drawing, which builds anywhere, since it needs the terminal frontend.
namespace muravel::host {

int showRoomGraph(const room::RoomSpec& spec, const room::RoomResponse& response,
                  const platform::AdapterProfile& profile, std::ostream& err, const RoomComparison* compare,
                  room::LengthUnit unit) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        err << "muravel room: --show needs a terminal; --png FILE writes the same graph to a file\n";
        return 1;
    }
    // The keyboard is built on the frontend and the printers, so both are declared before it and
    // destroyed after it.
    terminal::TerminalFrontend frontend;
    HostPrinterPorts printers;
    PrintJobsEndAtKeyWait keyboard(frontend, printers);
    int code = 0;
    int signalSeen = 0;
    std::string message;
    {
        shell::ProgramRun run(profile, keyboard, &printers);
        try {
            const shell::RunEnd end = run.run([&] {
                frontend.start();
                printer::loadPrinterSetup();
                drawRoomGraph(spec, response, compare, unit);
                shell::waitResultKey();
            });
            using Kind = shell::RunEnd::Kind;
            if (end.kind == Kind::Exited) code = end.exitCode;
            if (end.kind == Kind::Fatal) {
                message = end.message + ": the " + std::string(profile.name) + " adapter cannot show the graph screen";
                code = 1;
            }
            if (end.kind == Kind::Signal) signalSeen = end.signal;
        } catch (const std::bad_alloc&) {
            // bad_alloc is a std::exception too, so its handler must stand before the general one
            // for this text to be used.
            message = "not enough memory";
            code = 1;
        } catch (const std::exception& error) {
            message = error.what();
            code = 1;
        }
        // Reached after a caught exception as well as after a normal end, and before anything is
        // written to err.
        frontend.stop();
    }
    if (!message.empty()) err << "muravel room: " << message << '\n';
    if (signalSeen) dieBySignal(signalSeen);
    return code;
}

} // namespace muravel::host
