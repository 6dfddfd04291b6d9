#include <gtest/gtest.h>

#include "host/terminal/GraphPicture.h"
#include "host/terminal/PictureFixtures.h"

using namespace muravel;
using host::terminal::CellSize;
using host::terminal::pictureImage;
using host::terminal::TerminalView;
using platform::GraphMode;

namespace {

TerminalView viewOf(int rows, int cellWidth, int cellHeight) {
    TerminalView view;
    view.rows = rows;
    view.cols = 80;
    view.cell = CellSize{cellWidth, cellHeight};
    return view;
}

// A terminal of 24 rows shows the canvas's top 24 text rows at the cells'
// own size: at 8x14 cells, the EGA graph's top 336 lines one for one.
TEST(PictureSize, TwentyFourRowsShowTheCanvasTopTwentyFourTextRows) {
    const auto screen = host::terminal::testing::sampleScreen(GraphMode::Ega640x350);
    const auto image = pictureImage(screen, viewOf(24, 8, 14));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 336);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) ASSERT_EQ(image.at(x, y), screen.at(x, y)) << x << "," << y;
    EXPECT_EQ(pictureImage(screen, viewOf(25, 8, 14)).height, 350);
    EXPECT_EQ(pictureImage(screen, viewOf(60, 8, 14)).height, 350);
}

// A cell size reported absurdly large makes a picture no larger than the
// largest sensible cell would.
TEST(PictureSize, AbsurdCellSizesAreCapped) {
    const auto screen = host::terminal::testing::sampleScreen(GraphMode::Ega640x350);
    const auto image = pictureImage(screen, viewOf(25, 512, 256));
    EXPECT_EQ(image.width, 80 * host::terminal::kMaxCellWidth);
    EXPECT_EQ(image.height, 25 * host::terminal::kMaxCellHeight);
}

} // namespace
