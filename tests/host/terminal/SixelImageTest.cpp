/*
 * Encodes screens with encodeSixel() and has the external program sixel2png turn them back into
 * PNG files, which the fixtures read and compare with the original screen. The tests skip
 * themselves when the build has no sixel support or the program is not installed.
 */
#include "host/terminal/SixelImage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/terminal/PictureFixtures.h"

namespace muravel::host::terminal {
namespace {

using platform::GraphMode;

// Decodes a sixel image with Debian's sixel2png.
testing::RgbImage decodeSixel(const std::string& sixel) {
    const auto dir = std::filesystem::temp_directory_path() / ("muravel-sixel-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto in = dir / "picture.six", out = dir / "picture.png";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(in, std::ios::binary) << sixel;
    const std::string command = "sixel2png -i '" + in.string() + "' -o '" + out.string() + "'";
    // ASSERT_EQ cannot be used in a function that returns a value, so a failure is recorded here
    // and the code goes on to read the file.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    auto decoded = testing::readPngFile(out.string());
    std::filesystem::remove_all(dir);
    return decoded;
}

bool haveSixel2png() { return std::system("command -v sixel2png >/dev/null 2>&1") == 0; }

TEST(SixelImage, DecodesBackToTheCanvasPixelsInEveryMode) {
    if (!sixelAvailable()) GTEST_SKIP() << "built without libsixel";
    if (!haveSixel2png()) GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
    for (auto mode : {GraphMode::Ega640x350, GraphMode::Cga640x200, GraphMode::Herc720x348}) {
        SCOPED_TRACE(int(mode));
        const auto screen = testing::sampleScreen(mode);
        const std::string sixel = encodeSixel(canvasImage(screen), platform::paletteOf(screen));
        EXPECT_TRUE(sixel.starts_with("\x1bP")) << "a 7-bit DCS";
        EXPECT_TRUE(sixel.ends_with("\x1b\\"));
        for (unsigned char byte : sixel) ASSERT_FALSE(byte >= 0x80) << "an 8-bit byte in the sixel data";
        // Percent steps explain the tolerance: a channel of 170 is 66.7 percent, rounds to 67, and
        // comes back as about 171.
        EXPECT_EQ(testing::firstDifference(decodeSixel(sixel), screen, 2), "");
    }
}

TEST(SixelImage, ABlackScreenIsStillAnImageOfItsSize) {
    if (!sixelAvailable()) GTEST_SKIP() << "built without libsixel";
    if (!haveSixel2png()) GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
    const auto screen = testing::blankScreen(GraphMode::Ega640x350);
    EXPECT_EQ(testing::firstDifference(decodeSixel(encodeSixel(canvasImage(screen), platform::paletteOf(screen))), screen, 2), "");
}

} // namespace
} // namespace muravel::host::terminal
