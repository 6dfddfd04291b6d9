#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "room/PressureLevel.h"

using namespace muravel::room;

// 20 log10 |p|, and an exact null or a pressure below the floor a finite
// level at the floor; what is not a number stays so, never hidden.
TEST(PressureLevel, TheLevelOfAPressureAndTheFloorOfAnExactNull) {
    EXPECT_EQ(pressureLevel_db(1.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(pressureLevel_db(3.0, -4.0), 20.0 * std::log10(5.0));
    EXPECT_DOUBLE_EQ(pressureLevel_db(0.0, 1e-10), -200.0);
    EXPECT_EQ(pressureLevel_db(0.0, 0.0), kLevelFloor_db);
    EXPECT_EQ(pressureLevel_db(-0.0, 0.0), kLevelFloor_db);
    EXPECT_EQ(pressureLevel_db(1e-200, 1e-200), kLevelFloor_db);
    EXPECT_EQ(pressureLevel_db(5e-324, 0.0), kLevelFloor_db);
    EXPECT_TRUE(std::isnan(pressureLevel_db(std::nan(""), 0.0)));
}
