#pragma once
#include <string>

#include "plot/Drawing.h"
#include "plot/FloorPlan.h"

namespace muravel::host::web {

// A drawing as JSON for the page to draw on its own canvas, in the fields
// of plot::Drawing:
//   {"width": W, "height": H, "background": COLOUR, "shapes": [SHAPE, ...]}
// each shape {"role": ROLE, "kind": "path"|"circle"|"text", ...}: a path
// "points": [[x, y], ...], "closed"; a circle "centre": [x, y], "radius";
// both "stroked", "pen": {"colour", "width", "dashes": [...]}, "filled",
// "fill"; a text "at": [x, y], "text", "size", "bold", "colour", "hAlign"
// (left, centre, right), "vAlign" (top, middle, bottom), "angle_deg"
// (counterclockwise as seen). A colour is "#rrggbb" or "rgba(r,g,b,a)"; ROLE
// the name of plot::Role ("Curve", "TickLabel", "MapCell"); coordinates and
// sizes in the drawing's units, y downward, to a ten-thousandth of a unit.
std::string drawingJson(const plot::Drawing& drawing);

// A view of a plan as JSON: {"left", "top", "scale"}, canvas = (left + x_m *
// scale, top + y_m * scale) from above.
std::string planViewJson(const plot::PlanView& view);

// A text as a JSON string, quoted and escaped.
std::string jsonString(const std::string& text);

// A real as JSON: the shortest text that reads back the same, null when it
// is not finite.
std::string jsonNumber(double value);

} // namespace muravel::host::web
