#include "host/OutputFile.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace muravel::host {

void writeOutputFile(const std::string& path, std::string_view bytes, OutputKind kind, std::ostream* standardOutput) {
    writeOutputFile(
        path, [&](std::ostream& out) { out.write(bytes.data(), std::streamsize(bytes.size())); }, kind,
        standardOutput);
}

void writeOutputFile(const std::string& path, const std::function<void(std::ostream&)>& write, OutputKind kind,
                     std::ostream* standardOutput) {
    if (path == "-" && standardOutput && standardOutput != &std::cout) {
        write(*standardOutput);
        if (!*standardOutput) throw std::runtime_error("cannot write to standard output");
        return;
    }
    // What the program wrote before goes out first: /dev/stdout and "-" share
    // the descriptor with it.
    std::cout.flush();
    std::fflush(stdout);
    const platform::FileOutcome written = platform::writeOutput(path, kind, write);
    if (!written.ok) {
        if (path == "-") throw std::runtime_error("cannot write to standard output: " + written.reason);
        throw std::runtime_error("cannot write " + path + ": " + written.reason);
    }
}

} // namespace muravel::host
