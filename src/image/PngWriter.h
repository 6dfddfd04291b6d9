#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/PixelScreen.h"

namespace muravel::image {

// A picture of palette indices, one byte per pixel, rows top to bottom.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::span<const uint8_t> pixels;    // width x height indices
    std::span<const uint32_t> palette;  // 0xRRGGBB per index, 1 to 256 entries
};

// An indexed-colour PNG of the image, at the smallest bit depth its palette
// allows (1, 2, 4 or 8 bits). Throws std::invalid_argument for an image whose
// sizes do not agree or that uses an index beyond its palette, and
// std::runtime_error when encoding fails.
std::vector<uint8_t> encodePng(const IndexedImage& image);
// The same, written by the program's output rules ("-" standard output, never
// a terminal); throws std::runtime_error naming the file and the reason when
// it cannot be written.
void writePng(const std::string& path, const IndexedImage& image);

// The graphics screen at its own pixel size, palette index = colour number,
// in the screen's palette (platform::paletteOf).
std::vector<uint8_t> encodePng(const platform::PixelScreen& screen);
void writePng(const std::string& path, const platform::PixelScreen& screen);

} // namespace muravel::image
