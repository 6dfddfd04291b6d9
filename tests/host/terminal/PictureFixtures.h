#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PixelScreen.h"

namespace muravel::host::terminal::testing {

// An empty graph screen of a mode, as the canvas leaves it after clearing.
platform::PixelScreen blankScreen(platform::GraphMode mode);

// A screen with something of every kind the graph has: a frame, a dotted
// grid line, one-pixel lines in several colours, a diagonal, a label, and
// every colour of the mode at least once.
platform::PixelScreen sampleScreen(platform::GraphMode mode);

// A PNG file or byte string decoded to 0xRRGGBB pixels.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
RgbImage readPngFile(const std::string& path);
RgbImage readPngBytes(const std::string& bytes);

// The first pixel where the decoded picture differs from the screen's
// colours by more than `tolerance` in a channel, "" when every pixel
// matches. Sixel gives colours in percent, so its round trip is off by a
// unit or so while the 16 colours stay far apart.
std::string firstDifference(const RgbImage& decoded, const platform::PixelScreen& screen, int tolerance = 0);

} // namespace muravel::host::terminal::testing
