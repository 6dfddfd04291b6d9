#include "host/script/GraphCapture.h"

#include <optional>
#include <stdexcept>

#include "host/script/ScriptFrontend.h"
#include "shell/CurveDisplay.h"
#include "shell/MainMenu.h"

namespace muravel::host {

platform::PixelScreen captureGraphScreen(const shell::RoomSettings& settings,
                                         const platform::AdapterProfile& profile,
                                         const std::function<void()>& drawOver) {
    platform::Pc& machine = platform::pc();
    machine.reset(profile);
    shell::resetRunState();
    shell::roomSettings() = settings;

    ScriptFrontend frontend({platform::asciiKey('M')});
    std::optional<platform::PixelScreen> captured;
    frontend.onWait = [&captured, &drawOver](const platform::Pc& pc) {
        if (captured || !pc.inGraphicsMode()) return;
        if (drawOver) drawOver();
        captured = pc.graphics();
    };
    platform::Frontend* previous = machine.frontend();
    machine.attach(&frontend);
    try {
        shell::displayCurve();
    } catch (const ScriptEnded&) {
        machine.attach(previous);
        throw std::runtime_error("the graph screen did not end on M");
    } catch (...) {
        machine.attach(previous);
        throw;
    }
    machine.attach(previous);
    if (!captured) throw std::runtime_error("the graph screen did not open");
    return std::move(*captured);
}

} // namespace muravel::host
