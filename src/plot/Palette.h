#pragma once
#include <cstddef>

#include "plot/Drawing.h"

namespace muravel::plot {

// The curves' colours: the palette of Okabe and Ito, which readers with any
// common colour blindness tell apart, in the order the curves take them
// (its yellow last, faint on white).
Colour seriesColour(size_t index);

// A heat map's colour of a value from 0 (best, low) to 1 (high): the
// viridis map, dark blue through green to yellow, even in lightness and
// readable in grey and by colour-blind readers. Values outside 0..1 take the
// nearer end.
Colour heatColour(double t);

// Text, frame and grid.
inline const Colour kInk = Colour::hex(0x1A1A1A);
inline const Colour kGridColour = Colour::hex(0xD9D9D9);
inline const Colour kMutedInk = Colour::hex(0x666666);

} // namespace muravel::plot
