#pragma once
#include <functional>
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

// One run of the program on the PC: the machine freshly powered on with an
// adapter, a new state record, the frontend (and a printer, when given)
// attached for the run's length and the earlier ones given back at its end.
// The state stays readable after the run, until the next one starts.
class ProgramRun {
public:
    ProgramRun(const platform::AdapterProfile& profile, platform::Frontend& frontend,
               platform::PrinterService* printer = nullptr);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    platform::Pc& machine() { return machine_; }
    RunState& state() { return runState(); }

    // Runs body (runProgram, or one screen) and says how it ended. Other
    // exceptions pass through; the attachments are given back either way.
    RunEnd run(const std::function<void()>& body);

private:
    platform::Pc& machine_;
    platform::Frontend* previousFrontend_;
    platform::PrinterService* previousPrinter_;
    bool printerAttached_;
};

} // namespace muravel::shell
