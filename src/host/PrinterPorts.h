#pragma once
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/HostFrontend.h"
#include "platform/Pc.h"

namespace muravel::host {

// Where LPT1 to LPT3 lead on the host: MURAVEL_LPT1 to MURAVEL_LPT3 name a
// file or device, appended to, or with a leading '|' a command that the shell
// runs with the printer's bytes on its standard input ("|lp -o raw").
// Unset or empty, LPTn is the file LPTn.PRN in the current directory.
std::array<std::string, 3> printerSinksFromEnvironment(
    const std::function<const char*(const char*)>& environment = [](const char* name) { return std::getenv(name); });

// How long a printer may keep the program waiting: MURAVEL_LPT_TIMEOUT in
// seconds (fractions allowed), 5 when unset or not a positive number.
std::chrono::milliseconds printerTimeoutFromEnvironment(
    const std::function<const char*(const char*)>& environment = [](const char* name) { return std::getenv(name); });

// The printer BIOS over those sinks. The bytes of a job are held until the
// job ends and then handed to the sink whole, so that jobs of programs
// sharing a port never mix: a file is appended to under an exclusive lock
// (and cut back to where it was when the job does not fit), a device, a FIFO
// or a command gets the job in whole writes. A sink that cannot be opened
// answers a printer that is not there; a FIFO without a reader, after the
// time-out, a printer that timed out. A job that cannot be handed over whole
// within the time-out (a full device, a command that stops reading or has
// ended) is lost, and endJobs says so. A command's output is discarded: the
// terminal belongs to the program's screen.
// What one print job did: how many bytes reached its port's sink, and why it
// failed, if it did.
struct PrintJobReport {
    int port = 1;          // LPT1 to LPT3
    std::string target;    // the path or "|command"
    uint64_t bytes = 0;
    std::string failure;   // empty: the job reached the sink whole
};
// "printed to LPT1.PRN, 30,118 bytes", "printer LPT1 failed: ...".
std::string describePrintJob(const PrintJobReport& job);
// The line that sums up a run's jobs at exit, empty when there were none.
std::string summarisePrintJobs(const std::vector<PrintJobReport>& jobs);

class HostPrinterPorts : public platform::PrinterService {
public:
    explicit HostPrinterPorts(std::array<std::string, 3> sinks = printerSinksFromEnvironment(),
                              std::chrono::milliseconds timeout = printerTimeoutFromEnvironment());
    ~HostPrinterPorts() override;
    HostPrinterPorts(const HostPrinterPorts&) = delete;
    HostPrinterPorts& operator=(const HostPrinterPorts&) = delete;

    uint8_t printByte(uint8_t printer, uint8_t byte) override;
    // Ends the job on every port: the job goes to its sink whole, a command
    // gets the end of its input and is waited for (within the time-out; one
    // that has taken the whole job may finish on its own), a file is closed.
    // The next byte opens the sink anew. False when a job was lost.
    bool endJobs();
    // The jobs ended since the last call, in the order they ended.
    std::vector<PrintJobReport> takeEndedJobs();

private:
    struct Sink {
        std::string target;  // a path, or "|command"
        int fd = -1;
        pid_t command = -1;
        bool regularFile = false;
        std::string job;     // the bytes of the job so far
        bool refused = false;  // the sink could not be opened for this job
        std::string failure;   // why the job just ended failed, when it is known
    };
    uint8_t open(Sink& sink);
    bool deliver(Sink& sink, std::chrono::steady_clock::time_point deadline);
    bool close(Sink& sink);
    void reapFinishedCommands();

    std::array<Sink, 3> sinks_;
    std::chrono::milliseconds timeout_;
    std::vector<pid_t> runningCommands_;  // commands left to finish on their own
    std::vector<PrintJobReport> ended_;
};

// Ends the jobs on every port; a job lost on the way is a printer fault as
// the screen dump meets it: printing is off until the next set-up.
void endPrintJobs(HostPrinterPorts& ports);

// Ends the print jobs whenever the program waits for a key, so that a spooler
// command gets each job whole as soon as the program has sent it.
// Each ended job is told in the frontend's title and kept for the summary at
// exit; P on the graph with no printer set up, which the PC ignores, is told
// there too.
class PrintJobsEndAtKeyWait : public platform::Frontend {
public:
    PrintJobsEndAtKeyWait(HostFrontend& inner, HostPrinterPorts& ports) : inner_(inner), ports_(ports) {}
    void waitForKey(platform::Pc& pc) override;
    void pollKeys(platform::Pc& pc) override { inner_.pollKeys(pc); }
    // Ends the last jobs and answers every job of the run.
    const std::vector<PrintJobReport>& finish();

private:
    void noteEndedJobs();

    HostFrontend& inner_;
    HostPrinterPorts& ports_;
    std::vector<PrintJobReport> jobs_;
};

} // namespace muravel::host
