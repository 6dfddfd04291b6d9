/*
 * Decodes a PNG held in memory into its size, bit depth, colour type, palette and one index a
 * pixel. The signature is checked by hand, then libpng pulls the rest through a read callback that
 * walks along the byte vector. A failure is added to the running test without stopping it, so the
 * caller still gets a struct back.
 */
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// Reads a PNG back with libpng for the tests, keeping palette indices as
// stored.
namespace muravel::test {

struct DecodedPng {
    int width = 0, height = 0, bitDepth = 0, colourType = 0;
    // Each entry is packed as 0xRRGGBB: red 1, green 2, blue 3 give 0x010203.
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
};

inline DecodedPng decodePng(const std::vector<uint8_t>& bytes) {
    DecodedPng out;
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        ADD_FAILURE() << "not a PNG";
        return out;
    }

    struct Reader {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } reader{&bytes, 8};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so the cleanup for each later call stands in
    // this one place.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng could not read the picture";
        return out;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t length) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        std::copy_n(r->bytes->data() + r->at, length, data);
        r->at += length;
    });
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    for (int i = 0; i < count; ++i)
        out.palette.push_back(uint32_t(palette[i].red) << 16 | uint32_t(palette[i].green) << 8 | palette[i].blue);
    // The stored depth was copied out before this, so bitDepth stays the file's own while the
    // indices are widened to bytes.
    if (out.bitDepth < 8) png_set_packing(png);  // one index per byte
    png_read_update_info(png, info);
    out.indices.resize(size_t(out.width) * size_t(out.height));
    std::vector<png_bytep> rows;
    for (int y = 0; y < out.height; ++y) rows.push_back(out.indices.data() + size_t(y) * size_t(out.width));
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

} // namespace muravel::test
