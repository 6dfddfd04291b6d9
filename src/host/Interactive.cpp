#include "host/Interactive.h"

#include <cstdio>

#include "host/PrinterPorts.h"
#include "host/Signals.h"
#include "shell/MainMenu.h"

namespace muravel::host {

int runInteractive(HostFrontend& frontend, const platform::AdapterProfile& profile) {
    platform::Pc& machine = platform::pc();
    machine.reset(profile);
    shell::resetRunState();
    HostPrinterPorts printers;
    machine.attachPrinter(&printers);
    PrintJobsEndAtKeyWait keyboard(frontend, printers);
    machine.attach(&keyboard);
    int code = 0;
    int signalSeen = 0;
    std::string message;
    try {
        frontend.start();
        shell::runProgram();
    } catch (const platform::ProgramExit& exit) {
        code = exit.code;
    } catch (const platform::FatalError& error) {
        message = error.what();
        code = 1;
    } catch (const TerminatedBySignal& terminated) {
        signalSeen = terminated.signal;
    } catch (const std::exception& error) {
        message = error.what();
        code = 1;
    }
    frontend.stop();
    machine.attach(nullptr);
    machine.attachPrinter(nullptr);
    if (!message.empty()) std::fprintf(stderr, "muravel: %s\n", message.c_str());
    if (signalSeen) dieBySignal(signalSeen);
    return code;
}

} // namespace muravel::host
