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
    int width = view.cell.known() ? 80 * view.cell.width : screen.width;
    int height = view.cell.known() ? 25 * view.cell.height : screen.height;
    if (maxWidth > 0) width = std::min(width, maxWidth);
    if (maxHeight > 0) height = std::min(height, maxHeight);
    return scaleImage(canvasImage(screen), width, height);
}

PictureOutput sixelPicture(const platform::PixelScreen& screen, const TerminalView& view) {
    IndexedImage image = pictureImage(screen, view, view.sixelMaxWidth, view.sixelMaxHeight);
    PictureOutput out;
    if (view.cell.known()) {
        const int lastFreeRow = view.rows <= 25 ? 24 : 25;
        image.height = std::min(image.height, lastFreeRow * view.cell.height);
        image.pixels.resize(size_t(image.width) * size_t(image.height));
        out.coveredRows = std::min(25, (image.height + view.cell.height - 1) / view.cell.height);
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
    out.bytes += kittyTransmit(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), kGraphImageId, 80, 25);
    out.bytes += kRestoreCursor;
    return out;
}

std::string kittyRemoval() { return kittyDelete(kGraphImageId); }

} // namespace muravel::host::terminal
