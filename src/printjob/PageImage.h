#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "printjob/PrintJobReader.h"

namespace muravel::printjob {

// A printed page as a picture to look at: index 0 paper, 1 ink.
struct PageImage {
    int width = 0;
    int height = 0;
    int pixelsPerInch = 0;
    std::vector<uint8_t> pixels;
};
inline constexpr std::array<uint32_t, 2> kPaperAndInk = {0xFFFFFF, 0x000000};

// The pixel density at which every dot of the page is a whole block of
// square pixels: the least common multiple of its two dot densities (360 for
// the 60 by 72 dots per inch of 8-dot bit images, so each dot is 6 by 5
// pixels; a laser page keeps one pixel per dot).
int squarePixelDensity(const PrintedPage& page);
// How many pixels the picture of the page has.
uint64_t pageImagePixels(const PrintedPage& page);
// The page with square pixels, so that it shows in its true proportions.
PageImage pageImage(const PrintedPage& page);

} // namespace muravel::printjob
