#pragma once
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Pc.h"

namespace muravel::host {

// Where LPT1 to LPT3 lead on the host: MURAVEL_LPT1 to MURAVEL_LPT3 name a
// file or device, appended to, or with a leading '|' a command that the shell
// runs with the printer's bytes on its standard input ("|lp -o raw").
// Unset or empty, LPTn is the file LPTn.PRN in the current directory.
std::array<std::string, 3> printerSinksFromEnvironment(
    const std::function<const char*(const char*)>& environment = [](const char* name) { return std::getenv(name); });

// The printer BIOS over those sinks. Every byte goes out as it comes, without
// holding any back. A byte the sink took answers a ready printer; a sink that
// cannot be opened answers a printer that is not there, a full device one out
// of paper, any other write failure a printer fault, so the program's own
// failure rules apply. A command's output is discarded: the terminal belongs
// to the program's screen.
class HostPrinterPorts : public platform::PrinterService {
public:
    explicit HostPrinterPorts(std::array<std::string, 3> sinks = printerSinksFromEnvironment());
    ~HostPrinterPorts() override;
    HostPrinterPorts(const HostPrinterPorts&) = delete;
    HostPrinterPorts& operator=(const HostPrinterPorts&) = delete;

    uint8_t printByte(uint8_t printer, uint8_t byte) override;
    // Ends the job on every port: a command gets the end of its input and is
    // waited for, a file is closed. The next byte opens the sink anew.
    void endJobs();

private:
    struct Sink {
        std::string target;  // a path, or "|command"
        int fd = -1;
        pid_t command = -1;
    };
    bool open(Sink& sink);
    void close(Sink& sink);

    std::array<Sink, 3> sinks_;
};

// Ends the print jobs whenever the program waits for a key, so that a spooler
// command gets each job whole as soon as the program has sent it.
class PrintJobsEndAtKeyWait : public platform::Frontend {
public:
    PrintJobsEndAtKeyWait(platform::Frontend& inner, HostPrinterPorts& ports) : inner_(inner), ports_(ports) {}
    void waitForKey(platform::Pc& pc) override {
        ports_.endJobs();
        inner_.waitForKey(pc);
    }
    void pollKeys(platform::Pc& pc) override { inner_.pollKeys(pc); }

private:
    platform::Frontend& inner_;
    HostPrinterPorts& ports_;
};

} // namespace muravel::host
