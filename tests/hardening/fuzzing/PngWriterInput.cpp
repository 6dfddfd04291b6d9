// The PNG writer on any indexed picture: encoded, then read back by libpng.
// What must hold: a picture whose sizes agree and whose pixels lie in its
// palette is encoded, at the smallest bit depth its palette allows, and reads
// back with the same size, palette and palette index at every pixel; any
// other picture is refused with std::invalid_argument, never encoded.
//
// Input: two bytes each of the width and the height (up to 600 by 400), a
// byte of the palette's size less one, a byte of flags (bit 0: the pixels as
// given, which may lie beyond the palette; bit 1: one pixel too few; bit 2: a
// width of 0), then the palette's colours and the pixels, repeated to fill
// the picture.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <stdexcept>
#include <vector>

#include "hardening/fuzzing/FuzzInputs.h"
#include "image/PngWriter.h"

namespace muravel::hardening {

namespace {

struct ReadBack {
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
};

struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

ReadBack readBack(const std::vector<uint8_t>& bytes) {
    ReadBack out;
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return out;
    }
    Source source{&bytes, 8};
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return ReadBack{};
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep data, png_size_t length) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        if (s->at + length > s->bytes->size()) png_error(p, "the PNG ends early");
        std::copy_n(s->bytes->data() + s->at, length, data);
        s->at += length;
    });
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) != 0)
        for (int i = 0; i < count; ++i)
            out.palette.push_back(uint32_t(colours[i].red) << 16 | uint32_t(colours[i].green) << 8 | colours[i].blue);
    png_set_packing(png);  // one index a byte
    png_read_update_info(png, info);
    out.indices.assign(size_t(out.width) * out.height, 0);
    for (png_uint_32 y = 0; y < out.height; ++y) rows.push_back(out.indices.data() + size_t(y) * out.width);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out.ok = true;
    return out;
}

int smallestDepth(size_t colours) { return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8; }

} // namespace

std::string pngWriterInput(FuzzInput input) {
    if (input.size() < 6) return {};
    const int width = (input[2] & 4) ? 0 : 1 + (input[0] | input[1] << 8) % 600;
    const int height = 1 + (input[2] >> 3 | input[3] << 5) % 400;
    const size_t colours = size_t(input[4]) + 1;
    const uint8_t flags = input[5];
    const FuzzInput rest = input.subspan(6);
    std::vector<uint32_t> palette(colours);
    for (size_t i = 0; i < colours; ++i) {
        uint32_t rgb = 0;
        for (size_t k = 0; k < 3; ++k) rgb = rgb << 8 | (rest.empty() ? uint8_t(i * 37 + k) : rest[(3 * i + k) % rest.size()]);
        palette[i] = rgb;
    }
    const FuzzInput given = rest.size() > 3 * colours ? rest.subspan(3 * colours) : rest;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t byte = given.empty() ? uint8_t(i) : given[i % given.size()];
        pixels[i] = (flags & 1) ? byte : uint8_t(byte % colours);
    }
    const bool short_ = (flags & 2) && !pixels.empty();
    const bool beyond = std::any_of(pixels.begin(), pixels.end(), [&](uint8_t p) { return p >= colours; });
    const bool refusable = width == 0 || short_ || beyond;
    const image::IndexedImage picture{width, height,
                                      std::span<const uint8_t>(pixels.data(), pixels.size() - (short_ ? 1 : 0)),
                                      palette};
    std::vector<uint8_t> png;
    try {
        png = image::encodePng(picture);
    } catch (const std::invalid_argument& error) {
        if (!refusable) return std::string("a good picture was refused: ") + error.what();
        return {};
    }
    if (refusable) return "a picture whose sizes or indices are wrong was encoded";
    const ReadBack back = readBack(png);
    if (!back.ok) return "libpng cannot read the PNG back";
    if (back.width != png_uint_32(width) || back.height != png_uint_32(height))
        return "read back at " + std::to_string(back.width) + "x" + std::to_string(back.height) + ", not " +
               std::to_string(width) + "x" + std::to_string(height);
    if (back.colourType != PNG_COLOR_TYPE_PALETTE) return "not an indexed-colour PNG";
    if (back.bitDepth != smallestDepth(colours))
        return "bit depth " + std::to_string(back.bitDepth) + " for " + std::to_string(colours) + " colours";
    if (back.palette != palette) return "the palette read back differs";
    if (back.indices != pixels) return "the pixels read back differ";
    return {};
}

} // namespace muravel::hardening
