#pragma once
#include <string>

namespace muravel::host::web {

// What the page draws for a room: the arguments of `muravel room` (argv[0]
// the program's name, argv[1] "room" or "draw"), read by the room command's
// own options, and the pictures --plot, --plan and --seat-map would draw, as
// JSON (DrawingJson.h):
//   {"exitCode": 0, "plot": DRAWING, "plan": DRAWING, "seatMap": DRAWING,
//    "view": {"left", "top", "scale", "side": {"left", "top", "scale"}},
//    "seatMapView": {"left", "top", "scale"}, "order": N, "orderText": TEXT}
// "seatMap" and "seatMapView" only when --seat-map is given (its file name
// only chooses the kind and is not written). "view" places the plan's view
// from above (canvas = left + x_m * scale, top + y_m * scale) and "side" its
// view from behind (left + x_m * scale, top + (height - z_m) * scale). A
// refused setting answers {"exitCode": 2} with the native message on the
// process's standard error.
std::string drawRoomJson(int argc, const char* const* argv);

} // namespace muravel::host::web
