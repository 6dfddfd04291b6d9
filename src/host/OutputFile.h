#pragma once
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/OutputWriter.h"

namespace muravel::host {

using platform::OutputKind;

// Writes what a command produces to the file named on its command line, by
// the rules of every output of the program (platform::writeOutput): a plain
// file is replaced whole or not at all, a link keeps leading where it did, a
// device or a pipe is written in place, binary output is refused on a
// terminal. "-" is standard output: `standardOutput` where the caller writes
// to a stream of its own, the process's standard output otherwise. A failure
// throws std::runtime_error("cannot write PATH: reason").
void writeOutputFile(const std::string& path, std::string_view bytes, OutputKind kind = OutputKind::Text,
                     std::ostream* standardOutput = nullptr);
// The same for output too large to build in memory first: `write` streams it.
void writeOutputFile(const std::string& path, const std::function<void(std::ostream&)>& write,
                     OutputKind kind = OutputKind::Text, std::ostream* standardOutput = nullptr);

// Where an output would write over a file the command reads: the output is
// the same regular file as the input (the same device and inode, by any name,
// through any link or hard link; "-" and /dev/stdout the standard output,
// "-" as input standard input). Answers the message that refuses it, "OPTION
// OUTPUT would write over INPUT, which the command reads", or nothing. Devices and pipes
// are never refused: reading and writing them do not meet in one file.
std::optional<std::string> outputOverInput(std::string_view option, const std::string& output,
                                           const std::string& input);

} // namespace muravel::host
