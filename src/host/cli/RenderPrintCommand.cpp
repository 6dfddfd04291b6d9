#include "host/cli/Commands.h"

#include <CLI/CLI.hpp>

namespace muravel::host {

// `muravel render-print` arrives with printing.
void addRenderPrintCommand(CLI::App&) {}

} // namespace muravel::host
