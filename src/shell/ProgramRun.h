#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/AdapterProfile.h"
#include "platform/Pc.h"
#include "shell/RunState.h"

namespace muravel::shell {

// How a run of the program ended.
struct RunEnd {
    enum class Kind {
        Returned,     // what was run returned (a screen run on its own)
        Exited,       // DOS exit, with its code
        Fatal,        // a run-time error ended the program, with its message
        ScriptEnded,  // a script's keys ran out while the program waited
        Signal,       // a terminating signal arrived in a key wait
    };
    Kind kind = Kind::Returned;
    int exitCode = 0;
    std::string message;
    int signal = 0;
};

// One run of the program: a machine of its own, powered on with an adapter,
// and a new state record, both made the current ones (platform::pc(),
// runState() and the layers' accessors answer from them) for the run's
// length. Resetting the program is starting a new run. The frontend, and a
// printer when given, are attached to the run's machine; without a printer
// of its own the run takes the one attached to the machine current before
// it. At the end the run's machine gets the attachments of that earlier
// machine back, and it and the state stay current, readable, until the next
// run starts; a run started inside another gives the current place back to
// the enclosing run when it ends.
class ProgramRun {
public:
    ProgramRun(const platform::AdapterProfile& profile, platform::Frontend& frontend,
               platform::PrinterService* printer = nullptr);
    // A run without a keyboard, for screens drawn by hand: a key wait in it
    // ends with the FatalError "no keyboard attached".
    explicit ProgramRun(const platform::AdapterProfile& profile, platform::PrinterService* printer = nullptr);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    platform::Pc& machine();
    RunState& state();

    // Runs body (runProgram, or one screen) and says how it ended. Other
    // exceptions pass through; the attachments are given back either way.
    RunEnd run(const std::function<void()>& body);

    // The record a run keeps: its machine and its state.
    struct Record;

private:
    std::shared_ptr<Record> record_;
    ProgramRun* enclosing_;
    platform::Frontend* previousFrontend_;
    platform::PrinterService* previousPrinter_;
};

// Whether the record the program starts with, made before main(), could be
// made: false only where memory ran out that early.
bool startingRecordMade();

} // namespace muravel::shell
