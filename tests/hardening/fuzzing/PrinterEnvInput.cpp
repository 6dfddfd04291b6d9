// The printer ports as the environment sets them up: MURAVEL_LPT1 to
// MURAVEL_LPT3 (unset, empty, a file of the scratch folder by any name, a
// device, or a command from a fixed list: the input never names a command to
// run) and MURAVEL_LPT_TIMEOUT as typed, then print jobs on every port. What
// must hold: no fault; an unset or empty port is LPTn.PRN, a set one its
// value; the time-out is positive whatever the text; every job ends with a
// report, and a file port holds its old bytes and then each job that reached
// it whole, nothing of a job that failed.
//
// Input: a byte of what each port is (two bits each for LPT1 to LPT3, and a
// time-out given or not), the time-out's text and a file name for each file
// port (each up to a NUL), then jobs: a byte choosing the port (a high bit
// ends the jobs there), a byte of the job's length less one, its bytes.
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "hardening/fuzzing/FuzzInputs.h"
#include "host/PrinterPorts.h"
#include "platform/PrinterStatus.h"

namespace muravel::hardening {

namespace {

// Commands that end soon whatever they are given: all of it, part of it,
// none of it, a failing status.
constexpr const char* kCommands[] = {"|cat >/dev/null", "|head -c 10 >/dev/null", "|true", "|exit 3",
                                     "|cat > piped.prn"};
constexpr const char* kDevices[] = {"/dev/null", "/dev/full"};

std::string contentsOf(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isRegularFile(const std::string& name) {
    struct stat info {};
    return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A name inside the scratch folder: no way out of it, no command.
std::string scratchName(std::string name) {
    if (name.empty() || name.front() == '|' || name.front() == '/' || name.find("..") != std::string::npos ||
        name.find('\n') != std::string::npos || name.starts_with("piped.prn"))
        name = "port-" + std::to_string(name.size()) + ".prn";
    return name;
}

} // namespace

std::string printerEnvInput(FuzzInput input) {
    if (input.empty()) return {};
    size_t at = 1;
    const auto text = [&](size_t longest) {
        std::string t;
        while (at < input.size() && input[at] != 0 && t.size() < longest) t += char(input[at++]);
        if (at < input.size() && input[at] == 0) ++at;
        return t;
    };
    std::map<std::string, std::string> environment;
    const bool timeoutGiven = input[0] & 0x40;
    if (timeoutGiven) environment["MURAVEL_LPT_TIMEOUT"] = text(24);
    for (int port = 0; port < 3; ++port) {
        const std::string name = "MURAVEL_LPT" + std::to_string(port + 1);
        const int kind = (input[0] >> (2 * port)) & 3;
        const uint8_t pick = at < input.size() ? input[at] : 0;
        if (kind == 1) environment[name] = scratchName(text(40));
        if (kind == 2) {
            ++at;
            environment[name] = (pick & 1) ? kCommands[(pick >> 1) % std::size(kCommands)]
                                           : kDevices[(pick >> 1) % std::size(kDevices)];
        }
        if (kind == 3) environment[name] = "";
    }
    const auto lookUp = [&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    };
    const std::array<std::string, 3> sinks = host::printerSinksFromEnvironment(lookUp);
    for (int port = 0; port < 3; ++port) {
        const char* value = lookUp(("MURAVEL_LPT" + std::to_string(port + 1)).c_str());
        const std::string expected = value && *value ? value : "LPT" + std::to_string(port + 1) + ".PRN";
        if (sinks[size_t(port)] != expected) return "LPT" + std::to_string(port + 1) + " goes to " + sinks[size_t(port)];
    }
    const std::chrono::milliseconds timeout = host::printerTimeoutFromEnvironment(lookUp);
    if (timeout.count() <= 0) return "a time-out of " + std::to_string(timeout.count()) + " ms";

    // The file ports hold something already; each job whole is appended, in
    // the order the jobs end (two ports may share a file).
    std::map<std::string, std::string> expected;
    for (size_t port = 0; port < 3; ++port) {
        if (sinks[port].starts_with("|") || sinks[port].starts_with("/dev/") || expected.contains(sinks[port])) continue;
        std::error_code ignored;
        if (std::filesystem::is_directory(sinks[port], ignored)) continue;
        if (std::filesystem::exists(sinks[port], ignored) && !isRegularFile(sinks[port])) continue;
        std::ofstream(sinks[port], std::ios::binary | std::ios::app) << "old job\n";
        if (isRegularFile(sinks[port])) expected[sinks[port]] = contentsOf(sinks[port]);
    }
    {
        host::HostPrinterPorts ports(sinks, std::min(timeout, std::chrono::milliseconds(2000)));
        std::array<std::string, 3> job;
        const auto endAll = [&]() -> std::string {
            ports.endJobs();
            for (const host::PrintJobReport& report : ports.takeEndedJobs()) {
                const size_t port = size_t(report.port - 1);
                if (port > 2) return "a report of port " + std::to_string(report.port);
                if (report.failure.empty() && report.bytes != job[port].size())
                    return "a job of " + std::to_string(job[port].size()) + " bytes reported as " +
                           std::to_string(report.bytes);
                if (report.failure.empty() && expected.contains(sinks[port])) expected[sinks[port]] += job[port];
                job[port].clear();
            }
            for (auto& bytes : job) bytes.clear();
            for (const auto& [name, bytes] : expected)
                if (contentsOf(name) != bytes)
                    return name + " does not hold its old bytes and the jobs that reached it whole";
            return {};
        };
        int jobs = 0;
        while (at + 2 <= input.size() && jobs < 12) {
            const uint8_t choice = input[at++];
            const size_t length = size_t(input[at++]) + 1;
            const size_t port = choice % 3;
            for (size_t i = 0; i < length && at < input.size(); ++i) {
                const uint8_t byte = input[at++];
                if (platform::printerStatusOk(ports.printByte(uint8_t(port), byte))) job[port] += char(byte);
            }
            if (choice & 0x80) {
                ++jobs;
                if (std::string problem = endAll(); !problem.empty()) return problem;
            }
        }
        if (std::string problem = endAll(); !problem.empty()) return problem;
    }
    return {};
}

} // namespace muravel::hardening
