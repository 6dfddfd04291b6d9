#include "shell/ProgramRun.h"

#include <new>

namespace muravel::shell {

struct ProgramRun::Record {
    explicit Record(const platform::AdapterProfile& profile) : machine(profile) {}
    platform::Pc machine;
    RunState state;
};

namespace {

// Makes a record the current one: the machine and every layer's part of the
// state answer from it.
std::shared_ptr<ProgramRun::Record> makeCurrent(std::shared_ptr<ProgramRun::Record> record) {
    platform::useMachine(record->machine);
    textui::useVideoState(record->state.video);
    printer::usePrinterSetup(record->state.printer);
    graph::useGraphState(record->state.graph);
    return record;
}

// The record the program starts with; none where the memory for it is not
// there (main() then ends with that before anything else).
std::shared_ptr<ProgramRun::Record> startingRecord() {
    try {
        return makeCurrent(std::make_shared<ProgramRun::Record>(platform::defaultAdapterProfile()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The record of the current run, or of the last one once it has ended. The
// program starts with a record of its own, the PC powered on with the default
// adapter, made before main() so that the accessors of every layer always
// have a record to answer from.
std::shared_ptr<ProgramRun::Record> current = startingRecord();

// The innermost run that has not ended yet.
ProgramRun* innermost = nullptr;

} // namespace

RunState& runState() { return current->state; }

bool startingRecordMade() { return current != nullptr; }

ProgramRun::ProgramRun(const platform::AdapterProfile& profile, platform::Frontend& frontend,
                       platform::PrinterService* printer)
    : ProgramRun(profile, printer) {
    record_->machine.attach(&frontend);
}

ProgramRun::ProgramRun(const platform::AdapterProfile& profile, platform::PrinterService* printer)
    : record_(std::make_shared<Record>(profile)),
      enclosing_(innermost),
      previousFrontend_(current ? current->machine.frontend() : nullptr),
      previousPrinter_(current ? current->machine.printer() : nullptr) {
    record_->machine.attachPrinter(printer ? printer : previousPrinter_);
    current = makeCurrent(record_);
    innermost = this;
}

ProgramRun::~ProgramRun() {
    record_->machine.attach(previousFrontend_);
    record_->machine.attachPrinter(previousPrinter_);
    innermost = enclosing_;
    if (enclosing_) current = makeCurrent(enclosing_->record_);
}

platform::Pc& ProgramRun::machine() { return record_->machine; }
RunState& ProgramRun::state() { return record_->state; }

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
