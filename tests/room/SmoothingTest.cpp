// Fractional-octave smoothing, against its definition worked out apart.
#include <gtest/gtest.h>

#include <cmath>

#include "room/RoomResponse.h"
#include "room/Smoothing.h"

using namespace muravel::room;

TEST(Smoothing, AFlatCurveStaysFlatAndEveryFractionIsOffered) {
    const std::vector<double> f = bandFrequencies(20, 300, 24);
    const std::vector<double> flat(f.size(), 4.25);
    for (int fraction : {3, 6, 12, 24})
        for (double v : smoothedLevels(f, flat, fraction)) EXPECT_NEAR(v, 4.25, 1e-12);
    int fraction = 0;
    for (const auto& [text, want] : {std::pair{"1/3", 3}, {"1/6", 6}, {"1/12", 12}, {"1/24", 24}}) {
        EXPECT_TRUE(smoothingFractionOf(text, fraction));
        EXPECT_EQ(fraction, want);
    }
    for (const char* bad : {"1/5", "3", "1/", "", "1/48", "1/3 "}) EXPECT_FALSE(smoothingFractionOf(bad, fraction));
}

TEST(Smoothing, EachLevelIsThePowerAverageOfItsWindow) {
    const std::vector<double> f = bandFrequencies(20, 300, 24);
    std::vector<double> level(f.size());
    for (size_t i = 0; i < f.size(); ++i) level[i] = 12.0 * std::sin(0.7 * double(i)) - (i == 40 ? 30.0 : 0.0);
    for (int fraction : {3, 6, 12, 24}) {
        const std::vector<double> got = smoothedLevels(f, level, fraction);
        for (size_t i = 0; i < f.size(); ++i) {
            // At 24 points an octave, 1/N octave centred on a point holds the
            // points within 12/N steps of it, as far as the band goes.
            const double reach = 12.0 / fraction;
            double sum = 0.0;
            int count = 0;
            for (size_t k = 0; k < f.size(); ++k)
                if (std::fabs(double(k) - double(i)) <= reach + 1e-9) sum += std::pow(10.0, level[k] / 10.0), ++count;
            EXPECT_NEAR(got[i], 10.0 * std::log10(sum / count), 1e-9) << "1/" << fraction << " at " << i;
        }
    }
    // 1/24 octave at 24 points an octave reaches half a step each way: no change.
    const std::vector<double> same = smoothedLevels(f, level, 24);
    for (size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(same[i], level[i], 1e-9);
}

TEST(Smoothing, APowerAverageFillsANarrowDipMoreThanItLowersTheCurve) {
    const std::vector<double> f = bandFrequencies(20, 320, 24);
    std::vector<double> level(f.size(), 0.0);
    level[48] = -40.0;  // a deep notch at 80 Hz
    const std::vector<double> got = smoothedLevels(f, level, 3);
    // Nine points in the window, one of them silent: 10 log10(8/9).
    EXPECT_NEAR(got[48], 10.0 * std::log10((8.0 + 1e-4) / 9.0), 1e-9);
    EXPECT_GT(got[48], -1.0);
}
