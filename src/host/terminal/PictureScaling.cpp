/*
 * Reduces a screen to colour numbers and resizes such pictures. scaleImage asks spans for the
 * source range behind each target column and row, then takes the maximum over the rectangle where
 * they cross. Both functions return a new image and leave their input as it was.
 */
#include "host/terminal/PictureScaling.h"

#include <algorithm>

namespace muravel::host::terminal {

namespace {

struct Span {
    int from, to;  // source pixels [from, to)
};

// Source spans of the target pixels along one axis: the spans partition the
// source when it shrinks, so every source pixel reaches some target pixel.
std::vector<Span> spans(int source, int target) {
    std::vector<Span> out(size_t(std::max(target, 0)));
    for (int t = 0; t < target; ++t) {
        // The product is taken in 64 bits so that large sizes cannot overflow int before the
        // division.
        const int from = int(int64_t(t) * source / target);
        const int to = int(int64_t(t + 1) * source / target);
        // Growing would give empty spans, so each is at least one pixel wide: 2 to 4 gives [0,1),
        // [0,1), [1,2), [1,2). Shrinking 5 to 2 gives [0,2) and [2,5).
        out[size_t(t)] = {from, std::max(to, from + 1)};
    }
    return out;
}

} // namespace

IndexedImage canvasImage(const platform::PixelScreen& screen) {
    IndexedImage image{screen.width, screen.height, screen.pixels};
    if (screen.colourCount == 2)
        for (auto& pixel : image.pixels) pixel = pixel ? 1 : 0;
    else
        for (auto& pixel : image.pixels) pixel &= 15;
    return image;
}


IndexedImage scaleImage(const IndexedImage& source, int width, int height) {
    if (width == source.width && height == source.height) return source;
    IndexedImage out{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    // spans would still return [0,1) for an empty source and the loops would read a pixel that
    // does not exist; the result stays all zero.
    if (source.width <= 0 || source.height <= 0) return out;
    const auto columns = spans(source.width, width);
    const auto rows = spans(source.height, height);
    for (int y = 0; y < height; ++y) {
        const Span rowSpan = rows[size_t(y)];
        uint8_t* target = &out.pixels[size_t(y) * size_t(width)];
        // Equal spans give equal rows, so the finished row above is copied.
        if (y > 0 && rowSpan.from == rows[size_t(y) - 1].from && rowSpan.to == rows[size_t(y) - 1].to) {
            std::copy_n(target - width, width, target);  // a repeated row when growing
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const Span columnSpan = columns[size_t(x)];
            uint8_t best = 0;
            for (int sy = rowSpan.from; sy < rowSpan.to; ++sy) {
                const uint8_t* line = &source.pixels[size_t(sy) * size_t(source.width)];
                for (int sx = columnSpan.from; sx < columnSpan.to; ++sx) best = std::max(best, line[sx]);
            }
            target[x] = best;
        }
    }
    return out;
}

} // namespace muravel::host::terminal
