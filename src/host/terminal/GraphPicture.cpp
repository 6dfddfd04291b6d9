/*
 * Turns the graph screen into the bytes that draw it at the terminal's top left. pictureImage
 * crops and scales the canvas; sixelPicture and kittyPicture encode the result with the screen's
 * palette, between a cursor save and restore. Nothing is written here: the caller gets the bytes
 * and sends them.
 */
#include "host/terminal/GraphPicture.h"

#include <algorithm>

#include "image/PngWriter.h"
#include "host/terminal/KittyImage.h"
#include "host/terminal/SixelImage.h"

namespace muravel::host::terminal {

namespace {
// DECSC / DECRC around a picture and the cursor to the top left.
constexpr const char* kSaveCursorAndHome = "\x1b" "7" "\x1b[H";
constexpr const char* kRestoreCursor = "\x1b" "8";
} // namespace

IndexedImage pictureImage(const platform::PixelScreen& screen, const TerminalView& view, int maxWidth, int maxHeight) {
    const int rows = view.shownRows();
    IndexedImage canvas = canvasImage(screen);
    // Adding 12 before dividing rounds to the nearest pixel row: a canvas 350 high shown in 24
    // rows becomes 8412 / 25 = 336.
    if (rows < 25) {
        // The canvas's text rows are its height in 25ths: keep the top ones.
        canvas.height = (canvas.height * rows + 12) / 25;
        canvas.pixels.resize(size_t(canvas.width) * size_t(canvas.height));
    }
    const int cellWidth = std::min(view.cell.width, kMaxCellWidth);
    const int cellHeight = std::min(view.cell.height, kMaxCellHeight);
    int width = view.cell.known() ? 80 * cellWidth : canvas.width;
    int height = view.cell.known() ? rows * cellHeight : canvas.height;
    // Each side is capped on its own, so the proportions change when only one limit applies.
    if (maxWidth > 0) width = std::min(width, maxWidth);
    if (maxHeight > 0) height = std::min(height, maxHeight);
    return scaleImage(canvas, width, height);
}

PictureOutput sixelPicture(const platform::PixelScreen& screen, const TerminalView& view) {
    IndexedImage image = pictureImage(screen, view, view.sixelMaxWidth, view.sixelMaxHeight);
    PictureOutput out;
    // With the cell size unknown, the image cannot be measured in text rows: it is not cut, and
    // coveredRows keeps its default of 25.
    if (view.cell.known()) {
        const int cellHeight = std::min(view.cell.height, kMaxCellHeight);
        // A terminal of 30 rows gives min(25, 29) = 25 and keeps the whole graph; one of 24 rows
        // gives min(24, 23) = 23.
        const int lastFreeRow = std::min(view.shownRows(), view.rows - 1);
        image.height = std::min(image.height, lastFreeRow * cellHeight);
        image.pixels.resize(size_t(image.width) * size_t(image.height));
        // Rounded up, so a row the image only partly fills counts as covered: 350 pixels in cells
        // 16 high cover 22 rows.
        out.coveredRows = std::min(view.shownRows(), (image.height + cellHeight - 1) / cellHeight);
    }
    out.bytes = kSaveCursorAndHome;
    out.bytes += encodeSixel(image, platform::paletteOf(screen));
    out.bytes += kRestoreCursor;
    return out;
}

PictureOutput kittyPicture(const platform::PixelScreen& screen, const TerminalView& view) {
    const IndexedImage image = pictureImage(screen, view);
    const std::vector<uint32_t> palette = platform::paletteOf(screen);
    const std::vector<uint8_t> png = encodePng(image::IndexedImage{image.width, image.height, image.pixels, palette});
    PictureOutput out;
    out.bytes = kSaveCursorAndHome;
    out.bytes += kittyDelete(kGraphImageId);
    out.bytes += kittyTransmit(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), kGraphImageId, 80,
                               view.shownRows());
    out.bytes += kRestoreCursor;
    return out;
}

std::string kittyRemoval() { return kittyDelete(kGraphImageId); }

} // namespace muravel::host::terminal
