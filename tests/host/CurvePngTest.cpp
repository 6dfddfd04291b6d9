/*
 * Runs the curve command in-process with a PNG as its output, then decodes the picture and
 * compares it with the screen it stands for. The reference pixels come from a scripted run of the
 * whole program on the same adapter, so command and menu must agree pixel for pixel. Refusals are
 * told apart by exit code, 2 for an option not accepted and 1 for a run that fails, and must leave
 * the disk as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "host/PngDecode.h"
#include "image/PngWriter.h"
#include "host/cli/CurveCommand.h"
#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"

using namespace muravel;

namespace {

namespace fs = std::filesystem;

class CurvePng : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("muravel-curve-png-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Both streams are emptied first, so after several runs in one test they hold the output of
    // the last one.
    int run(host::CurveCommandOptions options) {
        out_.str("");
        err_.str("");
        return host::runCurveCommand(options, out_, err_);
    }
    // A file that cannot be opened gives an empty vector, not an error.
    static std::vector<uint8_t> bytesOf(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    fs::path folder_;
    std::ostringstream out_, err_;
};

// The graph screen as the whole program shows it after menu key 7.
std::vector<uint8_t> menuKey7Pixels(const char* adapter) {
    host::ScriptFrontend frontend({platform::asciiKey('7'), platform::asciiKey('M'), platform::asciiKey('9')});
    std::vector<uint8_t> pixels;
    frontend.onWait = [&](const platform::Pc& pc) {
        // Keeps the picture of the first wait in graphics mode; later waits find the vector filled
        // and leave it alone. If no graph ever appears the result is empty and cannot equal a
        // decoded picture.
        if (pc.inGraphicsMode() && pixels.empty()) pixels = pc.graphics().pixels;
    };
    host::runScripted(frontend, *platform::findAdapterProfile(adapter));
    return pixels;
}

TEST_F(CurvePng, WritesWhatMenuKey7ShowsAtTheScreensOwnSize) {
    struct Case {
        const char* adapter;
        int width, height;
        size_t colours;
        int depth;
    };
    // The bit depth follows from the palette: 16 colours need 4 bits a pixel, 2 colours need 1.
    // Adapter "2" must give the same picture format as "hercules".
    for (const Case& c : {Case{"vga", 640, 350, 16, 4}, Case{"cga", 640, 200, 2, 1},
                          Case{"hercules", 720, 348, 2, 1}, Case{"2", 720, 348, 2, 1}}) {
        SCOPED_TRACE(c.adapter);
        host::CurveCommandOptions options;
        options.pngPath = (folder_ / "graph.png").string();
        options.adapterName = c.adapter;
        ASSERT_EQ(run(options), 0) << err_.str();
        EXPECT_EQ(out_.str(), "") << "the PNG alone, no table";
        const test::DecodedPng png = test::decodePng(bytesOf(*options.pngPath));
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(png.palette.size(), c.colours);
        EXPECT_EQ(png.bitDepth, c.depth);
        EXPECT_EQ(png.indices, menuKey7Pixels(c.adapter));
    }
}

TEST_F(CurvePng, DashWritesThePictureToStandardOutput) {
    host::CurveCommandOptions options;
    options.pngPath = "-";
    options.adapterName = "cga";
    ASSERT_EQ(run(options), 0) << err_.str();
    const std::string bytes = out_.str();
    const test::DecodedPng png = test::decodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(png.height, 200);
    // The dash must not be taken as a file name in the working directory.
    EXPECT_FALSE(fs::exists("-"));
}

TEST_F(CurvePng, PaletteIndexIsTheColourNumber) {
    host::CurveCommandOptions options;
    options.pngPath = (folder_ / "graph.png").string();
    ASSERT_EQ(run(options), 0) << err_.str();
    const test::DecodedPng png = test::decodePng(bytesOf(*options.pngPath));
    EXPECT_EQ(png.palette, std::vector<uint32_t>(platform::kPcPalette.begin(), platform::kPcPalette.end()));
    // Pixels are stored row by row, 640 to a row, so this index is x 66, y 46.
    EXPECT_EQ(png.indices[46 * 640 + 66], 15) << "the curve's first point, white";
    EXPECT_EQ(png.indices[118 * 640 + 300], 3) << "the solid reference line, cyan";
    EXPECT_EQ(png.indices[200 * 640 + 0], 12) << "the frame, light red";
    EXPECT_EQ(png.indices[250 * 640 + 255], 6) << "the 100 Hz line, brown";
}

TEST_F(CurvePng, AnAdapterWithoutTheModeOrABadOptionWritesNothing) {
    host::CurveCommandOptions options;
    options.pngPath = (folder_ / "graph.png").string();
    options.adapterName = "mda";
    EXPECT_EQ(run(options), 1);
    EXPECT_NE(err_.str().find("Illegal function call"), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(*options.pngPath));

    // The same options object serves all the steps, so each one sets or restores what the step
    // before it changed.
    options.adapterName = "ega-vga";
    EXPECT_EQ(run(options), 2);
    EXPECT_NE(err_.str().find("--adapter 'ega-vga'"), std::string::npos) << err_.str();

    options.adapterName = "vga";
    options.pngPath = "";
    EXPECT_EQ(run(options), 2);
    options.pngPath = "-";
    options.explain = true;
    EXPECT_EQ(run(options), 2) << "the picture and the explanation cannot share standard output";
    EXPECT_EQ(out_.str(), "");
    options.explain = false;

    // An existing file is replaced only by a complete picture.
    const fs::path kept = folder_ / "kept.png";
    // The temporary stream closes at the end of this statement, so "old" is on the disk before the
    // command runs. The mda run then fails for want of a graphics mode, and the three bytes must
    // still be there.
    std::ofstream(kept) << "old";
    options.pngPath = kept.string();
    options.adapterName = "mda";
    EXPECT_EQ(run(options), 1);
    EXPECT_EQ(bytesOf(kept), (std::vector<uint8_t>{'o', 'l', 'd'}));

    options.adapterName = "vga";
    // Here the adapter can draw the graph, so the failure comes from the missing folder: the
    // command reports it and does not create the folder.
    options.pngPath = (folder_ / "missing-folder" / "graph.png").string();
    EXPECT_EQ(run(options), 1);
    EXPECT_NE(err_.str().find("cannot write"), std::string::npos) << err_.str();
}

} // namespace
