/*
 * Runs the program on a frontend with its print jobs attached, then turns the way the run ended
 * into messages on stderr and an exit status.
 */
#include "host/Interactive.h"

#include <cstdio>
#include <new>

#include "host/PrinterPorts.h"
#include "host/Signals.h"
#include "shell/MainMenu.h"
#include "shell/ProgramRun.h"

namespace muravel::host {

int runInteractive(HostFrontend& frontend, const platform::AdapterProfile& profile) {
    HostPrinterPorts printers;
    PrintJobsEndAtKeyWait keyboard(frontend, printers);
    shell::RunEnd end;
    {
        shell::ProgramRun run(profile, keyboard, &printers);
        try {
            end = run.run([&frontend] {
                frontend.start();
                shell::runProgram();
            });
        } catch (const std::bad_alloc&) {
            end = {shell::RunEnd::Kind::Fatal, 0, "not enough memory", 0};
        } catch (const std::exception& error) {
            end = {shell::RunEnd::Kind::Fatal, 0, error.what(), 0};
        }
        // Also reached after a caught exception, so the display is given back before the messages
        // below go to stderr.
        frontend.stop();
    }
    // Ends the jobs still open here, because dieBySignal does not return and the destructor of
    // printers would then not run.
    const std::string jobs = summarisePrintJobs(keyboard.finish());
    if (!jobs.empty()) std::fprintf(stderr, "muravel: %s\n", jobs.c_str());
    using Kind = shell::RunEnd::Kind;
    if (end.kind == Kind::Fatal) std::fprintf(stderr, "muravel: %s\n", end.message.c_str());
    if (end.kind == Kind::Signal) dieBySignal(end.signal);
    if (end.kind == Kind::Exited) return end.exitCode;
    return end.kind == Kind::Fatal ? 1 : 0;
}

} // namespace muravel::host
