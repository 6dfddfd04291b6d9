#pragma once

namespace muravel::host::web {

// Runs `muravel room ARGS` or `muravel place ARGS` (argv[0] the program's
// name, argv[1] the command) as the native command line does: the same
// option reading, messages, output and exit code, on the process's standard
// output and error. Any other command is refused with exit code 2.
int runEngineCommandLine(int argc, const char* const* argv);

} // namespace muravel::host::web
