#include "host/cli/Commands.h"

#include <CLI/CLI.hpp>

namespace muravel::host {

// `muravel curve` arrives with the response model.
void addCurveCommand(CLI::App&) {}

} // namespace muravel::host
