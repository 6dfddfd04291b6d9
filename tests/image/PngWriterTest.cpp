/*
 * Checks the PNG encoder by decoding what it wrote and comparing size, depth, palette and indices
 * with what went in. Pictures come as an IndexedImage with its own palette or from the graphics
 * screen of a Pc, where the palette follows the mode. The last test covers refused pictures and
 * writing to disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/PngDecode.h"
#include "image/PngWriter.h"
#include "platform/Pc.h"

using namespace muravel;
using test::decodePng;
using test::DecodedPng;

namespace {

TEST(PngWriter, KeepsEveryIndexAndThePaletteAtTheSmallestDepth) {
    struct Case {
        size_t colours;
        int depth;
    };
    // The counts sit around the limits of each depth: 16 colours still fit in 4 bits, while 17
    // need 8, since PNG has no depth between.
    for (const Case c : {Case{2, 1}, Case{3, 2}, Case{16, 4}, Case{17, 8}, Case{256, 8}}) {
        const int width = 13, height = 5;  // rows that end inside a byte
        std::vector<uint8_t> pixels(size_t(width * height));
        // The modulo keeps each index inside the palette, as the encoder throws on one beyond it.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7 + i / width) % c.colours);
        std::vector<uint32_t> palette;
        for (size_t i = 0; i < c.colours; ++i) palette.push_back(uint32_t(0x010203u * i) & 0xFFFFFFu);
        const DecodedPng d = decodePng(image::encodePng(image::IndexedImage{width, height, pixels, palette}));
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
    pc.graphics().at(3, 2) = 12;
    DecodedPng d = decodePng(image::encodePng(pc.graphics()));
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 350);
    EXPECT_EQ(d.palette, std::vector<uint32_t>(platform::kPcPalette.begin(), platform::kPcPalette.end()));
    // at takes x before y, while the indices run row by row, so x 3, y 2 is entry 1283.
    EXPECT_EQ(d.indices[2 * 640 + 3], 12);

    ASSERT_TRUE(pc.setGraphicsMode(platform::GraphMode::Cga640x200));
    pc.graphics().at(639, 199) = 1;
    d = decodePng(image::encodePng(pc.graphics()));
    EXPECT_EQ(d.height, 200);
    EXPECT_EQ(d.bitDepth, 1);
    EXPECT_EQ(d.palette, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(d.indices.back(), 1);
}

TEST(PngWriter, RefusesPicturesThatDoNotAddUpAndUnwritableFiles) {
    const std::vector<uint8_t> pixels{0, 1, 2, 1};
    const std::vector<uint32_t> two{0, 0xFFFFFF};
    // Refused in turn: index 2 with only two colours, four pixels where 3 by 2 needs six, and a
    // picture of no size.
    EXPECT_THROW(image::encodePng(image::IndexedImage{2, 2, pixels, two}), std::invalid_argument);
    EXPECT_THROW(image::encodePng(image::IndexedImage{3, 2, pixels, two}), std::invalid_argument);
    EXPECT_THROW(image::encodePng(image::IndexedImage{0, 0, {}, two}), std::invalid_argument);
    const std::vector<uint8_t> ok{0, 1, 1, 0};
    try {
        image::writePng("/nonexistent-folder/graph.png", image::IndexedImage{2, 2, ok, two});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The message has to carry the path, so that whoever reads it knows which file failed.
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/graph.png"), std::string::npos) << e.what();
    }
    const auto path = std::filesystem::temp_directory_path() / "muravel-png-writer-test.png";
    image::writePng(path.string(), image::IndexedImage{2, 2, ok, two});
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(decodePng(bytes).indices, ok);
    std::filesystem::remove(path);
}

} // namespace
