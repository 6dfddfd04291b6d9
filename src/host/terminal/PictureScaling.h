#pragma once
#include <cstdint>
#include <vector>

#include "platform/PixelScreen.h"

namespace muravel::host::terminal {

// A picture as colour numbers of the canvas's own palette.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The canvas as the display shows it: in the two-colour modes every non-zero
// colour number is the one foreground colour, 1.
IndexedImage canvasImage(const platform::PixelScreen& screen);

// Nearest-neighbour scaling that keeps every line: each target pixel takes
// the source pixels whose span it covers (at least the nearest one), and of
// those the highest colour number, so a one-pixel line never falls between
// two samples when scaling down, and the curve (15) and the frame (12) stay
// above the grid (6) where they meet in one target pixel.
IndexedImage scaleImage(const IndexedImage& source, int width, int height);

} // namespace muravel::host::terminal
