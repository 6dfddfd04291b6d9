#include "shell/ProgramRun.h"

namespace muravel::shell {

ProgramRun::ProgramRun(const platform::AdapterProfile& profile, platform::Frontend& frontend,
                       platform::PrinterService* printer)
    : machine_(platform::pc()),
      previousFrontend_(machine_.frontend()),
      previousPrinter_(machine_.printer()),
      printerAttached_(printer != nullptr) {
    machine_.reset(profile);
    resetRunState();
    if (printer) machine_.attachPrinter(printer);
    machine_.attach(&frontend);
}

ProgramRun::~ProgramRun() {
    machine_.attach(previousFrontend_);
    if (printerAttached_) machine_.attachPrinter(previousPrinter_);
}

RunEnd ProgramRun::run(const std::function<void()>& body) {
    RunEnd end;
    try {
        body();
    } catch (const platform::ProgramExit& exit) {
        end.kind = RunEnd::Kind::Exited;
        end.exitCode = exit.code;
    } catch (const platform::FatalError& error) {
        end.kind = RunEnd::Kind::Fatal;
        end.message = error.what();
    } catch (const platform::ScriptEnded&) {
        end.kind = RunEnd::Kind::ScriptEnded;
    } catch (const platform::TerminatedBySignal& terminated) {
        end.kind = RunEnd::Kind::Signal;
        end.signal = terminated.signal;
    }
    return end;
}

} // namespace muravel::shell
