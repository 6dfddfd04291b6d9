/*
 * Maps a source image onto a picture of another size through one lookup table per axis, so the
 * division is done once per size and not for every pixel. setUp builds both tables and must run
 * before scale or areaShowing, again whenever the source size, picture size or smoothing changes.
 * scale reads the tables to blend up to four source pixels; areaShowing searches them backwards,
 * from source to picture.
 */
#include "host/window/PictureScaler.h"

#include <algorithm>

namespace muravel::host::window {

ScaleAxis scaleAxis(int sourceSize, int pictureSize, bool smooth) {
    ScaleAxis axis;
    axis.source.resize(size_t(std::max(0, pictureSize)));
    axis.weight.resize(axis.source.size());
    const int64_t s = sourceSize, p = pictureSize;
    for (int64_t o = 0; o < p; ++o) {
        int64_t first = 0;
        uint16_t weight = 256;
        if (smooth && s <= p) {
            // Output pixel o covers source positions [o*s, (o+1)*s) in units
            // of 1/p source pixel; it crosses at most one source boundary.
            const int64_t start = o * s, end = start + s;
            first = start / p;
            const int64_t boundary = (first + 1) * p;
            // With 2 source and 3 output pixels, output pixel 1 covers 2 to 4 and the boundary is
            // at 3, so the weight is 256 * 1 / 2 = 128. A split pixel always gets less than 256,
            // so 256 can mean that no next pixel is needed.
            if (end > boundary && first + 1 < s) weight = uint16_t(256 * (boundary - start) / s);
        } else {
            // Samples at the output pixel's centre: shrinking 4 to 2 takes source pixels 1 and 3.
            first = std::min(s - 1, (2 * o + 1) * s / (2 * p));
        }
        axis.source[size_t(o)] = int(first);
        axis.weight[size_t(o)] = weight;
    }
    return axis;
}

void PictureScaler::setUp(int sourceWidth, int sourceHeight, PictureRect picture, bool smooth) {
    picture_ = picture;
    xAxis_ = scaleAxis(sourceWidth, picture.w, smooth);
    yAxis_ = scaleAxis(sourceHeight, picture.h, smooth);
}

namespace {

uint32_t blend(uint32_t a, uint32_t b, uint32_t weightOfA) {
    if (weightOfA == 256 || a == b) return a;
    const uint32_t wb = 256 - weightOfA;
    // Red and blue share one multiplication: the weights add up to 256, so each product stays
    // within 16 bits and blue cannot carry into red.
    const uint32_t rb = ((a & 0xFF00FF) * weightOfA + (b & 0xFF00FF) * wb) >> 8 & 0xFF00FF;
    const uint32_t g = ((a & 0x00FF00) * weightOfA + (b & 0x00FF00) * wb) >> 8 & 0x00FF00;
    return rb | g;
}

} // namespace

void PictureScaler::scale(const ScreenImage& image, PictureRect area, uint32_t* out, int stride) const {
    const int x0 = std::max(0, area.x), y0 = std::max(0, area.y);
    const int x1 = std::min(picture_.w, area.x + area.w), y1 = std::min(picture_.h, area.y + area.h);
    for (int y = y0; y < y1; ++y) {
        const int sy = yAxis_.source[size_t(y)];
        const uint16_t wy = yAxis_.weight[size_t(y)];
        const uint32_t* row0 = &image.pixels[size_t(sy) * size_t(image.width)];
        // A weight of 256 includes the last source row, where stepping on would leave the image.
        const uint32_t* row1 = wy == 256 ? row0 : row0 + image.width;
        uint32_t* dst = out + size_t(y - area.y) * size_t(stride);
        for (int x = x0; x < x1; ++x) {
            const int sx = xAxis_.source[size_t(x)];
            const uint16_t wx = xAxis_.weight[size_t(x)];
            const int sx1 = wx == 256 ? sx : sx + 1;
            dst[x - area.x] = blend(blend(row0[sx], row0[sx1], wx), blend(row1[sx], row1[sx1], wx), wy);
        }
    }
}

PictureRect PictureScaler::areaShowing(int x, int y, int w, int h) const {
    // The first output pixel whose source reaches x, and the last that
    // still takes from x + w - 1, on each axis.
    auto span = [](const ScaleAxis& axis, int from, int to, int& first, int& last) {
        // These starting values leave last below first when nothing matches, which gives the empty
        // rectangle below.
        first = int(axis.source.size());
        last = -1;
        for (size_t o = 0; o < axis.source.size(); ++o) {
            const int s0 = axis.source[o], s1 = axis.weight[o] == 256 ? s0 : s0 + 1;
            if (s1 >= from && s0 <= to) {
                first = std::min(first, int(o));
                last = int(o);
            }
        }
    };
    int fx = 0, lx = 0, fy = 0, ly = 0;
    span(xAxis_, x, x + w - 1, fx, lx);
    span(yAxis_, y, y + h - 1, fy, ly);
    if (lx < fx || ly < fy) return {};
    return {fx, fy, lx - fx + 1, ly - fy + 1};
}

} // namespace muravel::host::window
