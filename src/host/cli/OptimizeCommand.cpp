#include "host/cli/Commands.h"

#include <CLI/CLI.hpp>

namespace muravel::host {

// `muravel optimize` arrives with the placement search.
void addOptimizeCommand(CLI::App&) {}

} // namespace muravel::host
