/*
 * Turns a palette-indexed picture into PNG bytes in memory through libpng, and writes those bytes
 * to a file or standard output. The picture is checked first, then its indices are packed into
 * rows at the smallest bit depth, and libpng hands the encoded bytes to a callback that collects
 * them. libpng's errors come back as a false return and a kept message, which become an exception
 * only outside the frame that longjmp leaves. The screen overloads build an indexed picture from a
 * screen and its palette and take the same path.
 */
#include "image/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <stdexcept>

#include "platform/OutputWriter.h"

namespace muravel::image {

namespace {

struct PngOutput {
    std::vector<uint8_t> bytes;
    char error[200] = {};
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + length);
}

void flushNothing(png_structp) {}

// libpng reports errors by longjmp; the message is kept for the exception.
void keepError(png_structp png, png_const_charp message) {
    auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
    // Copies at most 199 characters; the zeroed last byte of the array still ends a longer
    // message.
    std::strncpy(out->error, message, sizeof out->error - 1);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The smallest PNG depth that can number every entry: 5 colours need 4 bits, 17 need 8.
int bitDepthFor(size_t paletteSize) {
    if (paletteSize <= 2) return 1;
    if (paletteSize <= 4) return 2;
    if (paletteSize <= 16) return 4;
    return 8;
}

// Only plain data lives in this frame: libpng may leave it by longjmp.
bool encodeRows(PngOutput* out, png_uint_32 width, png_uint_32 height, int bitDepth, const png_color* palette,
                int paletteSize, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, out, keepError, ignoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error in any call below lands here a second time with a nonzero value, so both
    // structs are released on this path too.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, flushNothing);
    png_set_IHDR(png, info, width, height, bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, paletteSize);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::vector<uint8_t> encodePng(const IndexedImage& image) {
    if (image.width <= 0 || image.height <= 0) throw std::invalid_argument("PNG: the picture has no pixels");
    // Multiplied as size_t, since the product of two large ints could overflow; the sign check
    // above must come first.
    if (image.pixels.size() != size_t(image.width) * size_t(image.height))
        throw std::invalid_argument("PNG: the pixels do not fill the picture");
    if (image.palette.empty() || image.palette.size() > 256)
        throw std::invalid_argument("PNG: a palette has 1 to 256 colours");
    // Packing relies on this: an index too wide for the bit depth would spill into its neighbours'
    // bits.
    for (const uint8_t index : image.pixels)
        if (index >= image.palette.size()) throw std::invalid_argument("PNG: a pixel lies beyond the palette");

    const int bitDepth = bitDepthFor(image.palette.size());
    const int perByte = 8 / bitDepth;
    // Rounded up to whole bytes: 10 pixels at 2 bits, 4 to a byte, take (10 + 3) / 4 = 3 bytes.
    const size_t rowBytes = (size_t(image.width) + size_t(perByte) - 1) / size_t(perByte);
    std::vector<uint8_t> packed(rowBytes * size_t(image.height), 0);
    std::vector<png_bytep> rows(size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = packed.data() + size_t(y) * rowBytes;
        rows[size_t(y)] = row;
        const uint8_t* in = image.pixels.data() + size_t(y) * size_t(image.width);
        for (int x = 0; x < image.width; ++x) {
            // The leftmost pixel takes the highest bits: at 2 bits, x = 5 goes into byte 1 with
            // shift 8 - 2 * 2 = 4.
            const int shift = 8 - bitDepth * (x % perByte + 1);
            row[x / perByte] = uint8_t(row[x / perByte] | in[x] << shift);
        }
    }
    std::vector<png_color> palette;
    for (const uint32_t rgb : image.palette)
        palette.push_back(png_color{png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)});

    PngOutput out;
    if (!encodeRows(&out, png_uint_32(image.width), png_uint_32(image.height), bitDepth, palette.data(),
                    int(palette.size()), rows.data()))
        throw std::runtime_error(std::string("PNG: encoding failed") + (out.error[0] ? ": " : "") + out.error);
    return std::move(out.bytes);
}

void writePng(const std::string& path, const IndexedImage& image) {
    // Encoding comes first, so a picture that is refused throws before any output is attempted.
    const std::vector<uint8_t> bytes = encodePng(image);
    // Text still buffered for standard output goes out ahead of the picture's bytes.
    std::fflush(stdout);
    const platform::FileOutcome written = platform::writeOutput(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), platform::OutputKind::Binary);
    if (!written.ok)
        throw std::runtime_error((path == "-" ? std::string("cannot write to standard output")
                                              : "cannot write " + path) + ": " + written.reason);
}

namespace {
// The result only views the palette, so the callers keep it in a local until encoding is done.
IndexedImage imageOf(const platform::PixelScreen& screen, const std::vector<uint32_t>& palette) {
    return IndexedImage{screen.width, screen.height, screen.pixels, palette};
}
} // namespace

std::vector<uint8_t> encodePng(const platform::PixelScreen& screen) {
    const std::vector<uint32_t> palette = platform::paletteOf(screen);
    return encodePng(imageOf(screen, palette));
}

void writePng(const std::string& path, const platform::PixelScreen& screen) {
    const std::vector<uint32_t> palette = platform::paletteOf(screen);
    writePng(path, imageOf(screen, palette));
}

} // namespace muravel::image
