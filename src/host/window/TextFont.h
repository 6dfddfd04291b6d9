#pragma once
#include "host/window/GlyphSource.h"

namespace muravel::host::window {

// The text mode's character generator: the 8x16 cell of the colour adapters,
// or the 9x16 cell of the monochrome ones, whose ninth column repeats the
// eighth for the line-drawing codes C0h to DFh so boxes join up.
const GlyphSource& textModeGlyphs(bool nineDotCell);

} // namespace muravel::host::window
