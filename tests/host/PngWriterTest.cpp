/*
 * Checks the PNG encoder by reading its output back with libpng and comparing size, palette and
 * indices with what went in. The pictures are small made-up ones and the emulated screen in two
 * graphics modes. The last test covers the input the encoder must refuse and the path through a
 * real file.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/PngWriter.h"
#include "platform/Pc.h"

using namespace muravel;

namespace {

struct Decoded {
    int width = 0, height = 0, bitDepth = 0, colourType = 0;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
};

// Reads the PNG back with libpng, keeping the palette indices as stored.
Decoded decode(const std::vector<uint8_t>& bytes) {
    Decoded out;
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
    // Errors inside libpng come back to this point by a long jump; the test is marked as failed
    // and goes on with what was decoded so far.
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
    // Without this, a picture of 1, 2 or 4 bits would come back with several indices in a byte and
    // could not be compared pixel by pixel. The depth saved above is still that of the file.
    if (out.bitDepth < 8) png_set_packing(png);  // one index per byte
    png_read_update_info(png, info);
    out.indices.resize(size_t(out.width) * size_t(out.height));
    std::vector<png_bytep> rows;
    for (int y = 0; y < out.height; ++y) rows.push_back(out.indices.data() + size_t(y) * size_t(out.width));
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

TEST(PngWriter, KeepsEveryIndexAndThePaletteAtTheSmallestDepth) {
    struct Case {
        size_t colours;
        int depth;
    };
    // The counts lie on both sides of the depth limits: 2 colours fit in 1 bit, 3 need 2 bits, 16
    // still fit in 4, and 17 need 8.
    for (const Case c : {Case{2, 1}, Case{3, 2}, Case{16, 4}, Case{17, 8}, Case{256, 8}}) {
        // At 1 bit a row of 13 pixels takes 13 bits, so its second byte is partly filled; at 4
        // bits it takes 52 bits, six and a half bytes.
        const int width = 13, height = 5;  // rows that end inside a byte
        std::vector<uint8_t> pixels(size_t(width * height));
        // Adding the row number shifts the pattern from row to row. With 16 colours the first
        // pixel of row 1 is (13 * 7 + 1) % 16 = 12, while that of row 0 is 0.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7 + i / width) % c.colours);
        std::vector<uint32_t> palette;
        // The blue byte is 3 * i modulo 256, which differs for each i below 256, so no two entries
        // are alike and a swapped pair would show. Entry 2 is 0x020406.
        for (size_t i = 0; i < c.colours; ++i) palette.push_back(uint32_t(0x010203u * i) & 0xFFFFFFu);
        const Decoded d = decode(host::encodePng(host::IndexedImage{width, height, pixels, palette}));
        EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(d.bitDepth, c.depth) << c.colours << " colours";
        EXPECT_EQ(d.width, width);
        EXPECT_EQ(d.height, height);
        EXPECT_EQ(d.palette, palette);
        EXPECT_EQ(d.indices, pixels);
    }
}

TEST(PngWriter, ScreenPaletteIsTheColourNumbers) {
    platform::Pc pc;
    ASSERT_TRUE(pc.setGraphicsMode(platform::GraphMode::Ega640x350));
    // One pixel off the diagonal: if x and y were swapped, the index at 2 * 640 + 3 would not be
    // 12.
    pc.graphics().at(3, 2) = 12;
    Decoded d = decode(host::encodePng(pc.graphics()));
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 350);
    EXPECT_EQ(d.palette, std::vector<uint32_t>(platform::kPcPalette.begin(), platform::kPcPalette.end()));
    EXPECT_EQ(d.indices[2 * 640 + 3], 12);

    ASSERT_TRUE(pc.setGraphicsMode(platform::GraphMode::Cga640x200));
    // The bottom right pixel is the last one of the picture, so a row or column cut short would
    // lose it.
    pc.graphics().at(639, 199) = 1;
    d = decode(host::encodePng(pc.graphics()));
    EXPECT_EQ(d.height, 200);
    EXPECT_EQ(d.bitDepth, 1);
    EXPECT_EQ(d.palette, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(d.indices.back(), 1);
}

TEST(PngWriter, RefusesPicturesThatDoNotAddUpAndUnwritableFiles) {
    const std::vector<uint8_t> pixels{0, 1, 2, 1};
    const std::vector<uint32_t> two{0, 0xFFFFFF};
    // The size fits the four pixels, but index 2 has no entry in a palette of two colours.
    EXPECT_THROW(host::encodePng(host::IndexedImage{2, 2, pixels, two}), std::invalid_argument);
    // A picture of 3 by 2 needs six pixels and gets four.
    EXPECT_THROW(host::encodePng(host::IndexedImage{3, 2, pixels, two}), std::invalid_argument);
    // Zero pixels match a size of 0 by 0, so it is the empty picture itself that must be refused.
    EXPECT_THROW(host::encodePng(host::IndexedImage{0, 0, {}, two}), std::invalid_argument);
    const std::vector<uint8_t> ok{0, 1, 1, 0};
    try {
        host::writePng("/nonexistent-folder/graph.png", host::IndexedImage{2, 2, ok, two});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The error has to name the path, so that the user can tell which file could not be
        // written.
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/graph.png"), std::string::npos) << e.what();
    }
    const auto path = std::filesystem::temp_directory_path() / "muravel-png-writer-test.png";
    host::writePng(path.string(), host::IndexedImage{2, 2, ok, two});
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(decode(bytes).indices, ok);
    std::filesystem::remove(path);
}

} // namespace
