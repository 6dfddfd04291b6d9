/*
 * Checks the scaler that enlarges or shrinks a picture of 32-bit pixels into a target rectangle,
 * by nearest pixel or with blending at pixel edges. setUp comes first and fixes the source size,
 * the target and the mode; scale then draws any part of the target into a buffer with its own row
 * length. areaShowing turns a source rectangle into the part of the target to redraw.
 */
#ifdef MURAVEL_HAVE_WINDOW
#include <gtest/gtest.h>

#include <vector>

#include "host/window/PictureScaler.h"

using namespace muravel::host::window;

namespace {

ScreenImage imageOf(int w, int h, std::vector<uint32_t> pixels) {
    ScreenImage image;
    image.width = w;
    image.height = h;
    image.pixels = std::move(pixels);
    return image;
}

std::vector<uint32_t> scaled(const ScreenImage& image, int w, int h, bool smooth) {
    PictureScaler scaler;
    scaler.setUp(image.width, image.height, {0, 0, w, h}, smooth);
    // The fill value occurs in none of the pictures passed here, so a pixel the scaler leaves
    // unwritten fails the comparison.
    std::vector<uint32_t> out(size_t(w) * size_t(h), 0xDEAD);
    scaler.scale(image, {0, 0, w, h}, out.data(), w);
    return out;
}

TEST(PictureScaler, NearestKeepsEveryPixelExact) {
    // 640x200 shown 4:3 enlarges each line by 3.6: lines take 3 or 4 rows,
    // each row one source line's colour with nothing mixed.
    const auto image = imageOf(2, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const auto out = scaled(image, 4, 18, false);
    std::vector<int> rowsOfLine(5, 0);
    for (int y = 0; y < 18; ++y) {
        const uint32_t left = out[size_t(y) * 4];
        // The left column holds only the odd numbers 1 to 9, so a mixed value fails here. Stopping
        // also keeps the index below in range: 7 counts for line (7 - 1) / 2 = 3.
        ASSERT_TRUE(left % 2 == 1 && left <= 9) << y;
        EXPECT_EQ(out[size_t(y) * 4 + 1], left) << y;
        EXPECT_EQ(out[size_t(y) * 4 + 2], left + 1) << y;
        EXPECT_EQ(out[size_t(y) * 4 + 3], left + 1) << y;
        ++rowsOfLine[(left - 1) / 2];
        if (y > 0) {
            EXPECT_GE(left, out[size_t(y - 1) * 4]) << "lines keep their order";
        }
    }
    for (int n : rowsOfLine) EXPECT_TRUE(n == 3 || n == 4) << n;
}

TEST(PictureScaler, SmoothBlendsOnlyAcrossPixelEdges) {
    // Black and white columns enlarged by 1.5: the output pixel that
    // straddles their edge is grey, the others are pure.
    const auto image = imageOf(2, 1, {0x000000, 0xFFFFFF});
    const auto out = scaled(image, 3, 1, true);
    EXPECT_EQ(out[0], 0x000000u);
    // The middle pixel spans 0.67 to 1.33 of the source, half black and half white; 127.5 is cut
    // to 127, which is 0x7F.
    EXPECT_EQ(out[1], 0x7F7F7Fu);
    EXPECT_EQ(out[2], 0xFFFFFFu);
    // A whole-number enlargement mixes nothing.
    const auto doubled = scaled(image, 4, 2, true);
    EXPECT_EQ(doubled, (std::vector<uint32_t>{0, 0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0xFFFFFF, 0xFFFFFF}));
}

TEST(PictureScaler, APartOfThePictureMatchesTheWhole) {
    std::vector<uint32_t> pixels(64 * 32);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    const auto image = imageOf(64, 32, pixels);
    PictureScaler scaler;
    scaler.setUp(64, 32, {0, 0, 150, 97}, true);
    std::vector<uint32_t> whole(150 * 97);
    scaler.scale(image, {0, 0, 150, 97}, whole.data(), 150);
    const PictureRect area = scaler.areaShowing(8, 16, 8, 16);
    // With a width of 0 the loops below would compare nothing and the test would pass.
    ASSERT_GT(area.w, 0);
    std::vector<uint32_t> part(size_t(area.w) * size_t(area.h));
    scaler.scale(image, area, part.data(), area.w);
    for (int y = 0; y < area.h; ++y)
        for (int x = 0; x < area.w; ++x)
            ASSERT_EQ(part[size_t(y * area.w + x)], whole[size_t((area.y + y) * 150 + area.x + x)]) << x << "," << y;
}

TEST(PictureScaler, AreaShowingACellCoversEveryPixelItInfluences) {
    const auto image = imageOf(16, 16, std::vector<uint32_t>(256, 0x102030));
    PictureScaler scaler;
    scaler.setUp(16, 16, {0, 0, 24, 29}, true);
    // Change one cell (x 8..15, y 0..7) and redraw only its area: the
    // result must equal a full redraw.
    ScreenImage changed = image;
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x) changed.at(x, y) = 0xFFFFFF;
    std::vector<uint32_t> before(24 * 29), after(24 * 29);
    scaler.scale(image, {0, 0, 24, 29}, before.data(), 24);
    scaler.scale(changed, {0, 0, 24, 29}, after.data(), 24);
    const PictureRect area = scaler.areaShowing(8, 0, 8, 8);
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 24; ++x) {
            // Row 14 must fall inside: the cell's lower edge lands at 8 * 29 / 16 = 14.5, so that
            // row blends changed and unchanged lines.
            const bool inside = x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
            if (!inside) {
                EXPECT_EQ(before[size_t(y * 24 + x)], after[size_t(y * 24 + x)]) << x << "," << y;
            }
        }
}

TEST(PictureScaler, ShrinkingTakesTheNearestPixel) {
    const auto image = imageOf(4, 1, {1, 2, 3, 4});
    // The two output pixels have their centres at 1.0 and 3.0 in the source, so indices 1 and 3
    // are taken, unblended although smooth is asked for.
    EXPECT_EQ(scaled(image, 2, 1, true), (std::vector<uint32_t>{2, 4}));
}

} // namespace
#endif
