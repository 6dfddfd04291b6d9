/*
 * Makes the screens that the picture tests encode, and reads the results back for comparison.
 * blankScreen() sizes a screen from its mode's geometry and sampleScreen() draws on top of it.
 * Both PNG readers use libpng's simplified API and share finish(), which packs the bytes into the
 * 0xRRGGBB numbers that firstDifference() checks against the screen's displayed colours.
 */
#include "host/terminal/PictureFixtures.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace muravel::host::terminal::testing {

using platform::GraphMode;
using platform::PixelScreen;

PixelScreen blankScreen(GraphMode mode) {
    const auto g = platform::geometryOf(mode);
    PixelScreen screen;
    screen.mode = mode;
    screen.width = g.width;
    screen.height = g.height;
    screen.cellWidth = g.cellWidth;
    screen.cellHeight = g.cellHeight;
    screen.colourCount = g.colourCount;
    screen.pixels.assign(size_t(g.width) * size_t(g.height), 0);
    return screen;
}

PixelScreen sampleScreen(GraphMode mode) {
    PixelScreen s = blankScreen(mode);
    const bool colour = s.colourCount == 16;
    // Keeps pixel numbers within the mode: with 16 colours c(12) is 12, otherwise it is 1, and
    // zero stays zero.
    auto c = [&](uint8_t n) { return colour ? n : uint8_t(n ? 1 : 0); };
    for (int x = 0; x < s.width; ++x) s.at(x, 6) = c(12), s.at(x, s.height - 20) = c(12);
    for (int y = 6; y < s.height - 20; ++y) s.at(0, y) = c(12), s.at(s.width - 5, y) = c(12);
    for (int x = 62; x < 530; x += 4) s.at(x, 34) = c(6);  // dotted
    for (int y = 7; y < s.height - 20; ++y) s.at(255, y) = c(6);
    for (int x = 62; x < 530; ++x) s.at(x, 118) = c(3);
    // Runs from (100, 50) to (249, 124), moving down one row for every two columns, and stops
    // short of the grid line at x = 255. Drawn after the line in row 118, it replaces that line's
    // colour where they cross.
    for (int i = 0; i < 150; ++i) s.at(100 + i, 50 + i / 2) = c(15);  // a shallow diagonal
    for (int n = 0; n < 16; ++n) s.at(600 + n, 100) = c(uint8_t(n));
    // A label of two characters at row 3, column 3, drawn as blocks.
    for (int col = 3; col <= 4; ++col) {
        auto& cell = s.cell(3, col);
        cell.character = uint8_t(col == 3 ? '1' : '5');
        cell.colour = c(2);
        cell.printed = true;
        // Rows and columns of cells count from 1, pixels from 0. With cells of 8x14, row 3 covers
        // pixel rows 28 to 41 and the strokes fill 30 to 39, at x = 19 and x = 27.
        for (int y = 2 * s.cellHeight + 2; y < 3 * s.cellHeight - 2; ++y)
            s.at((col - 1) * s.cellWidth + 3, y) = c(2);
    }
    return s;
}

namespace {
RgbImage finish(png_image& image, std::vector<png_byte>& buffer) {
    RgbImage out{int(image.width), int(image.height), {}};
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = uint32_t(buffer[3 * i]) << 16 | uint32_t(buffer[3 * i + 1]) << 8 | buffer[3 * i + 2];
    return out;
}
} // namespace

RgbImage readPngFile(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path);
    // Must come after the begin call, which fills in the image's header fields, and before
    // PNG_IMAGE_SIZE, which depends on the format: three bytes per pixel here.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) throw std::runtime_error("bad PNG " + path);
    return finish(image, buffer);
}

RgbImage readPngBytes(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) throw std::runtime_error("not a PNG");
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) throw std::runtime_error("bad PNG");
    return finish(image, buffer);
}

namespace {
// Compares channel by channel, as signed numbers so that a difference can be negative. With
// tolerance 1, AA5500 and AB5400 are near although the whole numbers lie far apart.
bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > tolerance) return false;
    return true;
}
} // namespace

// The size is compared first because the loops index both pictures with the screen's coordinates.
// The search goes row by row from the top and stops at the first mismatch.
std::string firstDifference(const RgbImage& decoded, const PixelScreen& screen, int tolerance) {
    if (decoded.width != screen.width || decoded.height != screen.height)
        return "size " + std::to_string(decoded.width) + "x" + std::to_string(decoded.height) + ", screen " +
               std::to_string(screen.width) + "x" + std::to_string(screen.height);
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const uint32_t want = platform::displayedColour(screen, screen.at(x, y));
            if (!near(decoded.at(x, y), want, tolerance)) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, the screen has colour %d (%06X)", x, y,
                              decoded.at(x, y), screen.at(x, y), want);
                return text;
            }
        }
    return {};
}

} // namespace muravel::host::terminal::testing
