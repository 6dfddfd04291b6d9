#pragma once
#include <cstdint>
#include <vector>

#include "host/window/Picture.h"
#include "host/window/ScreenImage.h"

namespace muravel::host::window {

// How a source pixel row or column maps onto the picture: for each output
// pixel the first source pixel it covers and that pixel's share of it
// (out of 256); the rest is the next source pixel's.
struct ScaleAxis {
    std::vector<int> source;
    std::vector<uint16_t> weight;
};
// `smooth`: each output pixel takes the source pixels it covers in
// proportion to the area, so an enlarged pixel keeps sharp edges and only
// the pixels on its borders blend (text at any window size). Otherwise the
// nearest source pixel, pixel-exact (the graphics modes). Shrinking always
// takes the nearest pixel.
ScaleAxis scaleAxis(int sourceSize, int pictureSize, bool smooth);

// Enlarges an image into a picture of `picture.w` x `picture.h`.
class PictureScaler {
public:
    void setUp(int sourceWidth, int sourceHeight, PictureRect picture, bool smooth);
    // Fills the part `area` (picture coordinates, clipped to it) of
    // `out`, whose rows are `stride` pixels apart and whose (0, 0) is the
    // area's top left, as 0xRRGGBB.
    void scale(const ScreenImage& image, PictureRect area, uint32_t* out, int stride) const;
    // The picture pixels that show the source rectangle (x, y, w, h), with
    // the one-pixel border where its edge blends into its neighbours.
    PictureRect areaShowing(int x, int y, int w, int h) const;
    PictureRect picture() const { return picture_; }

private:
    PictureRect picture_;
    ScaleAxis xAxis_, yAxis_;
};

} // namespace muravel::host::window
