#pragma once
#include <functional>

#include "platform/AdapterProfile.h"
#include "platform/PixelScreen.h"
#include "shell/RoomSettings.h"

namespace muravel::host {

// Runs menu key 7's curve display for the settings on the script frontend,
// on a PC with the given adapter freshly powered on, and returns the graph
// screen as it stands when the display waits for its result key; M then
// leaves the graph. A mode the adapter cannot show ends the display with
// platform::FatalError, as on the PC; std::runtime_error when the display
// never reached its key wait (a refused resolution). drawOver, when given,
// runs with the finished graph on the screen, just before it is captured:
// what a caller adds to the graph with the canvas.
platform::PixelScreen captureGraphScreen(const shell::RoomSettings& settings,
                                         const platform::AdapterProfile& profile,
                                         const std::function<void()>& drawOver = {});

} // namespace muravel::host
