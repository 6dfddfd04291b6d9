#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/PictureScaling.h"

namespace muravel::host::terminal {

// True when this build can write sixel (libsixel was found).
bool sixelAvailable();

// The picture as one sixel image (DCS ... ST), in its own palette: every
// colour number is a colour register, so nothing is dithered or quantised.
// Throws std::runtime_error when libsixel fails.
std::string encodeSixel(const IndexedImage& image, const std::vector<uint32_t>& palette);

} // namespace muravel::host::terminal
