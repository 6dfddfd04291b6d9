/*
 * Sends a command's output to a file or standard output and turns a failed write into an
 * exception. Output held as bytes is wrapped in a callback, so both forms share one path. The
 * overwrite check writes nothing and is of use only before the write.
 */
#include "host/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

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
    // A caller that passes std::cout takes the path below, so earlier output is flushed first.
    if (path == "-" && standardOutput && standardOutput != &std::cout) {
        write(*standardOutput);
        // Tested after the callback, so a stream that had already failed before the call throws
        // too.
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

namespace {

// The file a name stands for, followed through links; nothing where there is
// no regular file of that name.
std::optional<struct stat> regularFileNamed(const std::string& path, int standardDescriptor) {
    struct stat info {};
    const int result = path == "-" ? fstat(standardDescriptor, &info) : stat(path.c_str(), &info);
    // A name with no file yet gives nothing, so a new output is not refused.
    if (result != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return info;
}

} // namespace

std::optional<std::string> outputOverInput(std::string_view option, const std::string& output,
                                           const std::string& input) {
    const std::optional<struct stat> written = regularFileNamed(output, STDOUT_FILENO);
    const std::optional<struct stat> read = regularFileNamed(input, STDIN_FILENO);
    // Inode numbers are unique only within a device, so both must match: inode 12 on device 5 and
    // inode 12 on device 6 are different files.
    if (!written || !read || written->st_dev != read->st_dev || written->st_ino != read->st_ino) return std::nullopt;
    return std::string(option) + " " + output + " would write over " + (input == "-" ? "standard input" : input) +
           ", which the command reads; write it to another file";
}

} // namespace muravel::host
