/*
 * Enlarges the dots of a printed page into blocks of square pixels, so that unequal horizontal and
 * vertical densities do not distort the picture. The scale comes from squarePixelDensity
 * throughout; its 0, for a page without densities, leads to a count of 0 and an empty image.
 */
#include "printjob/PageImage.h"

#include <numeric>

namespace muravel::printjob {

int squarePixelDensity(const PrintedPage& page) {
    if (page.dotsPerInchX <= 0 || page.dotsPerInchY <= 0) return 0;
    return std::lcm(page.dotsPerInchX, page.dotsPerInchY);
}

uint64_t pageImagePixels(const PrintedPage& page) {
    const int density = squarePixelDensity(page);
    if (density == 0) return 0;
    // Each factor is widened first, so that the product is not formed in int.
    return uint64_t(page.width) * uint64_t(density / page.dotsPerInchX) * uint64_t(page.height) *
           uint64_t(density / page.dotsPerInchY);
}

PageImage pageImage(const PrintedPage& page) {
    PageImage image;
    image.pixelsPerInch = squarePixelDensity(page);
    if (image.pixelsPerInch == 0) return image;
    const int across = image.pixelsPerInch / page.dotsPerInchX;
    const int down = image.pixelsPerInch / page.dotsPerInchY;
    image.width = page.width * across;
    image.height = page.height * down;
    image.pixels.assign(size_t(image.width) * size_t(image.height), 0);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            if (!page.dot(x, y)) continue;
            // At 60 by 72 dots per inch, dot (2, 1) fills columns 12 to 17 of rows 5 to 9.
            for (int dy = 0; dy < down; ++dy)
                for (int dx = 0; dx < across; ++dx)
                    image.pixels[size_t(y * down + dy) * size_t(image.width) + size_t(x * across + dx)] = 1;
        }
    return image;
}

} // namespace muravel::printjob
