/*
 * Writes a picture as sixel text through libsixel, or stands in for it in a build without the
 * library. encodeSixel sets up an output object and a dither object holding the palette, and the
 * encoder hands its bytes to appendTo, which collects them in the returned string. A failed status
 * becomes an exception through check.
 */
#include "host/terminal/SixelImage.h"

#include <stdexcept>

#ifdef MURAVEL_HAVE_SIXEL
#include <sixel.h>
#endif

namespace muravel::host::terminal {

#ifdef MURAVEL_HAVE_SIXEL

namespace {

// `priv` is the string given to sixel_output_new, which must outlive the output object.
int appendTo(char* data, int size, void* priv) {
    static_cast<std::string*>(priv)->append(data, size_t(size));
    return size;
}

void check(SIXELSTATUS status, const char* what) {
    if (SIXEL_FAILED(status)) throw std::runtime_error(std::string("sixel output: ") + what + " failed");
}

} // namespace

bool sixelAvailable() { return true; }

std::string encodeSixel(const IndexedImage& image, const std::vector<uint32_t>& palette) {
    std::string out;
    if (image.width <= 0 || image.height <= 0 || palette.empty()) return out;
    std::vector<unsigned char> rgb;
    // Each colour is packed as RRGGBB in the low 24 bits; the top byte is dropped by the casts.
    for (uint32_t colour : palette) {
        rgb.push_back(static_cast<unsigned char>(colour >> 16));
        rgb.push_back(static_cast<unsigned char>(colour >> 8));
        rgb.push_back(static_cast<unsigned char>(colour));
    }
    // Both start as null so that the handler below releases only what was created before a
    // failure.
    sixel_output_t* output = nullptr;
    sixel_dither_t* dither = nullptr;
    try {
        check(sixel_output_new(&output, appendTo, &out, nullptr), "sixel_output_new");
        // 7-bit introducers: C1 controls would be taken as UTF-8 by most terminals.
        sixel_output_set_8bit_availability(output, 0);
        sixel_output_set_palette_type(output, SIXEL_PALETTETYPE_RGB);
        check(sixel_dither_new(&dither, int(palette.size()), nullptr), "sixel_dither_new");
        sixel_dither_set_palette(dither, rgb.data());
        sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
        // sixel_encode takes a pointer to non-const pixels, so it gets a copy.
        std::vector<unsigned char> pixels(image.pixels.begin(), image.pixels.end());
        check(sixel_encode(pixels.data(), image.width, image.height, 8, dither, output), "sixel_encode");
    } catch (...) {
        if (dither) sixel_dither_unref(dither);
        if (output) sixel_output_unref(output);
        throw;
    }
    sixel_dither_unref(dither);
    sixel_output_unref(output);
    return out;
}

#else

bool sixelAvailable() { return false; }

// Keeps callers linking in either build; sixelAvailable tells them beforehand.
std::string encodeSixel(const IndexedImage&, const std::vector<uint32_t>&) {
    throw std::runtime_error("this build has no sixel output (libsixel was not found)");
}

#endif

} // namespace muravel::host::terminal
