/*
 * Reads a PNG file from disk into its size, palette and one index a pixel. libpng reads the open
 * file itself, from the signature on, and the rows land straight in the index vector. Failures are
 * added to the running test and give the caller an empty struct.
 */
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

// A PNG file read back with libpng: its size and one palette index a pixel.
struct PngReadBack {
    int width = 0, height = 0;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
    // Rows lie one after the other without padding: in a picture 640 wide, x 3 and y 2 is index
    // 1283. Both must lie inside the picture, since nothing checks them here.
    uint8_t at(int x, int y) const { return indices[size_t(y) * size_t(width) + size_t(x)]; }
};

inline PngReadBack readPngFile(const std::string& path) {
    PngReadBack out;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in any libpng call below jumps here, so the file is closed on this path as well as
    // at the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        ADD_FAILURE() << "libpng could not read " << path;
        return PngReadBack{};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = int(png_get_image_width(png, info));
    out.height = int(png_get_image_height(png, info));
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    for (int i = 0; i < count; ++i)
        out.palette.push_back(uint32_t(palette[i].red) << 16 | uint32_t(palette[i].green) << 8 | palette[i].blue);
    // Widens 1, 2 and 4 bit indices to a byte each. It must come before png_read_update_info, and
    // the buffer of width times height bytes depends on it.
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
    png_read_update_info(png, info);
    out.indices.resize(size_t(out.width) * size_t(out.height));
    std::vector<png_bytep> rows;
    for (int y = 0; y < out.height; ++y) rows.push_back(out.indices.data() + size_t(y) * size_t(out.width));
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return out;
}
