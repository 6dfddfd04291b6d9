#pragma once
#include <optional>
#include <string>

namespace muravel::host {

// An option written with an equals sign and nothing after it ("--csv=").
// The command-line reader would take the next word for its value, so that
// `--csv= --explain` wrote the table to a file named --explain: such an
// option is refused first. Answers the message, or nothing; the words after
// "--" are not options.
std::optional<std::string> emptyOptionValue(int argc, const char* const* argv);

} // namespace muravel::host
