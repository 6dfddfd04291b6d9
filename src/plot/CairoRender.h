#pragma once
#include <string>

#include "plot/Drawing.h"
#include "plot/PictureFormat.h"

namespace muravel::plot {

// The one place that draws with Cairo and sets type with Pango (DejaVu Sans):
// a Drawing rendered into the bytes of a picture file, in memory, for the
// program's one writer to put where it belongs. A PNG has the drawing's size
// in pixels; an SVG or a PDF is the same picture at half that size in points
// (1600 x 1000 is 800 x 500 pt, about 28 x 18 cm). Throws std::runtime_error
// when Cairo cannot draw it (out of memory).
std::string renderDrawing(const Drawing& drawing, PictureFormat format);

// The width of a line of text as the renderer sets it, in canvas units: the
// measure the layouts take to leave room for their labels.
double renderedTextWidth(const std::string& text, double size, bool bold);

} // namespace muravel::plot
