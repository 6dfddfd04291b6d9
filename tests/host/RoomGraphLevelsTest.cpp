// The graph screen's level labels: shifted in 5 dB steps so the highest level
// lies under the top line, the curves shifted with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/cli/RoomGraph.h"
#include "platform/AdapterProfile.h"
#include "room/RoomResponse.h"

using namespace muravel;

namespace {

// The text the graph printed on a row from a column on, as many cells.
std::string cellsAt(const platform::PixelScreen& screen, int row, int column, int count) {
    std::string text;
    for (int c = column; c < column + count; ++c) {
        const platform::GraphTextCell& cell = screen.cell(row, c);
        text += cell.printed ? char(cell.character) : ' ';
    }
    return text;
}

std::vector<std::string> levelLabels(const platform::PixelScreen& screen) {
    std::vector<std::string> labels;
    for (int row = 3; row <= 19; row += 2) {
        std::string t = cellsAt(screen, row, 3, 4);
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        labels.push_back(t);
    }
    return labels;
}

room::RoomSpec loudRoom() {
    room::RoomSpec spec;
    spec.size = {5.2, 6.4, 2.7};
    spec.speakers = {{1.4, 0.9, 0.95}, {3.8, 0.9, 0.95}};
    spec.seats = {{2.6, 5.0, 1.1}};
    spec.order = 8;
    spec.frequencies_hz = room::bandFrequencies(20, 300, 24);
    return spec;
}

} // namespace

TEST(RoomGraphLevels, TheLabelsShiftSoTheHighestLevelLiesUnderTheTopLineAndStillReadTrue) {
    const room::RoomSpec spec = loudRoom();
    const room::RoomResponse loud = room::computeRoomResponse(spec);
    const double highest = *std::max_element(loud.level_db.begin(), loud.level_db.end());
    ASSERT_GT(highest, 20.0);  // above the top line: one step of 5 dB brings it under
    ASSERT_LT(highest, 25.0);
    const platform::AdapterProfile profile = *platform::findAdapterProfile("vga");
    const platform::PixelScreen shifted = host::roomGraphScreen(spec, loud, profile);
    EXPECT_EQ(levelLabels(shifted), (std::vector<std::string>{"20", "15", "10", "5", "0", "-5", "-10", "-15", "-20"}));

    // The same levels 5 dB lower need no shift: the labels are the screen's
    // own, and the curve lies exactly where the shifted graph drew it.
    room::RoomResponse quiet = loud;
    for (double& v : quiet.level_db) v -= 5.0;
    const platform::PixelScreen plain = host::roomGraphScreen(spec, quiet, profile);
    EXPECT_EQ(levelLabels(plain), (std::vector<std::string>{"15", "10", "5", "0", "-5", "-10", "-15", "-20", "-25"}));
    int curve = 0;
    for (int y = 7; y < 285; ++y)
        for (int x = 63; x < 531; ++x) {
            EXPECT_EQ(shifted.at(x, y), plain.at(x, y)) << x << "," << y;
            curve += shifted.at(x, y) == 15;
        }
    EXPECT_GT(curve, 300);
    // The top of the curve is under the frame's top line, not on it.
    int topRow = 400;
    for (int y = 0; y < 285 && topRow == 400; ++y)
        for (int x = 63; x < 531; ++x)
            if (shifted.at(x, y) == 15) topRow = std::min(topRow, y);
    EXPECT_GT(topRow, 6);
}
