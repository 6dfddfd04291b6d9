#pragma once

namespace CLI {
class App;
}

namespace muravel::host {

// Each command of the host's command line adds itself to the application.
// Its callback runs the command; the exit code goes through CLI::RuntimeError.
void addCurveCommand(CLI::App& app);
void addRenderPrintCommand(CLI::App& app);
void addOptimizeCommand(CLI::App& app);
void addRoomCommand(CLI::App& app);
void addPlaceCommand(CLI::App& app);

} // namespace muravel::host
