/*
 * Pins down two conversions from real to 32-bit integer, roundHalfEven and floorToInt, by running
 * both over the same values. Ties, negatives and numbers beyond 32 bits are where they could go
 * wrong.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numbers/Rounding.h"

using muravel::numbers::floorToInt;
using muravel::numbers::roundHalfEven;

namespace {

struct RoundCase {
    double value;
    int32_t halfEven;
    int32_t floor;
};

TEST(Rounding, HalvesGoToTheEvenNeighbourAndFloorGoesDown) {
    const RoundCase cases[] = {
        {12.5, 12, 12},   {13.5, 14, 13},  {-2.5, -2, -3},  {0.5, 0, 0},      {1.5, 2, 1},
        {-0.5, 0, -1},    {-1.5, -2, -2},  {12.6, 13, 12},  {12.4, 12, 12},   {-12.6, -13, -13},
        {3600.0, 3600, 3600}, {3660.25, 3660, 3660}, {-0.25, 0, -1}, {-3.0, -3, -3}, {2.9999, 3, 2},
        {32767.5, 32768, 32767}, {-32768.5, -32768, -32769},
    };
    // Ties go to the even side in both directions: 12.5 gives 12 but 13.5 gives 14, and -2.5 gives
    // -2 while its floor is -3.
    for (const RoundCase& c : cases) {
        EXPECT_EQ(roundHalfEven(c.value), c.halfEven) << c.value;
        EXPECT_EQ(floorToInt(c.value), c.floor) << c.value;
    }
    // A float argument takes the same path: 0.5f is exact, so it is a tie.
    EXPECT_EQ(roundHalfEven(2.5f), 2);
    // Cutting off the fraction would give 0 here.
    EXPECT_EQ(floorToInt(-0.001f), -1);
}

// A plain cast of such values to int is undefined in C++, so the functions must settle the result
// themselves.
TEST(Rounding, SaturatesOutsideThirtyTwoBitsAndGivesZeroForNaN) {
    EXPECT_EQ(roundHalfEven(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(roundHalfEven(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(floorToInt(std::numeric_limits<double>::infinity()), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(roundHalfEven(std::nan("")), 0);
    EXPECT_EQ(floorToInt(std::nan("")), 0);
}

} // namespace
