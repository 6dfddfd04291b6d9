// The axes' numbers: 1-2-5 ticks of a log axis and a level axis rounded out
// to its step.
#include <gtest/gtest.h>

#include "plot/Ticks.h"

using namespace muravel::plot;

TEST(Ticks, LogTicksAreTheOneTwoFiveValuesInTheRange) {
    const struct {
        double lo, hi;
        std::vector<double> ticks;
    } cases[] = {
        {20, 300, {20, 50, 100, 200}},
        {20, 1000, {20, 50, 100, 200, 500, 1000}},
        {10, 20000, {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}},
        {30, 45, {}},
        {19.999999999, 50.0000001, {20, 50}},  // an end a rounding off still counts
    };
    for (const auto& c : cases) {
        const std::vector<double> got = logTicks125(c.lo, c.hi);
        ASSERT_EQ(got.size(), c.ticks.size()) << c.lo << ".." << c.hi;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.ticks[i], 1e-9 * c.ticks[i]);
    }
    // The minor marks are the other multiples, none of them a 1-2-5 value.
    const std::vector<double> minor = logMinorTicks(20, 100);
    EXPECT_EQ(minor, (std::vector<double>{30, 40, 60, 70, 80, 90}));
}

TEST(Ticks, TheLevelAxisHoldsEveryValueRoundedOutToFiveDecibels) {
    const struct {
        double lowest, highest, lo, hi, step;
    } cases[] = {
        {-19.6, 27.1, -20, 30, 5},
        {-20, 25, -20, 25, 5},     // a value on a step is the axis's end, inside it
        {3.2, 3.2, 0, 5, 5},       // a flat curve still gets a step of room
        {-0.1, 0.1, -5, 5, 5},
        {-80, 30, -80, 30, 10},    // a wide range takes fewer lines
        {-300, 20, -300, 20, 20},
    };
    for (const auto& c : cases) {
        const LinearAxis axis = levelAxis(c.lowest, c.highest);
        EXPECT_EQ(axis.lo, c.lo) << c.lowest << ".." << c.highest;
        EXPECT_EQ(axis.hi, c.hi) << c.lowest << ".." << c.highest;
        EXPECT_EQ(axis.step, c.step);
        EXPECT_LE(axis.lo, c.lowest);
        EXPECT_GE(axis.hi, c.highest);
        const std::vector<double> ticks = axis.ticks();
        EXPECT_EQ(ticks.front(), axis.lo);
        EXPECT_EQ(ticks.back(), axis.hi);
    }
}

TEST(Ticks, LabelsReadAsPeopleWriteThem) {
    EXPECT_EQ(frequencyLabel(20), "20");
    EXPECT_EQ(frequencyLabel(1000), "1000");
    EXPECT_EQ(frequencyLabel(293.44), "293.4");
    EXPECT_EQ(levelLabel(0), "0");
    EXPECT_EQ(levelLabel(5), "+5");
    EXPECT_EQ(levelLabel(-10), "\u221210");
}
