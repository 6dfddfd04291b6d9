// The room's modes: counted exactly against a plain enumeration, the lowest
// listed, the counts of rooms too large to enumerate estimated closely, and
// the work bounded for any room and band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "room/RoomModes.h"

using namespace muravel::room;

namespace {

// Every mode from lo to hi by three plain loops, as the rigid box's formula
// gives them, sorted by frequency and then by (nx, ny, nz).
std::vector<RoomMode> everyMode(const RoomSize& size, double c, double lo, double hi) {
    std::vector<RoomMode> modes;
    const int64_t most[3] = {int64_t(2.0 * size.x_m * hi / c) + 1, int64_t(2.0 * size.y_m * hi / c) + 1,
                             int64_t(2.0 * size.z_m * hi / c) + 1};
    for (int64_t nx = 0; nx <= most[0]; ++nx)
        for (int64_t ny = 0; ny <= most[1]; ++ny)
            for (int64_t nz = 0; nz <= most[2]; ++nz) {
                if (nx == 0 && ny == 0 && nz == 0) continue;
                const double a = double(nx) / size.x_m, b = double(ny) / size.y_m, d = double(nz) / size.z_m;
                const double f = 0.5 * c * std::sqrt(a * a + b * b + d * d);
                if (f < lo || f > hi) continue;
                const int nonZero = (nx != 0) + (ny != 0) + (nz != 0);
                modes.push_back(RoomMode{nx, ny, nz, f, ModeKind(nonZero - 1)});
            }
    std::sort(modes.begin(), modes.end(), [](const RoomMode& p, const RoomMode& q) {
        if (p.frequency_hz != q.frequency_hz) return p.frequency_hz < q.frequency_hz;
        return std::tie(p.nx, p.ny, p.nz) < std::tie(q.nx, q.ny, q.nz);
    });
    return modes;
}

} // namespace

TEST(RoomModes, CountsAndTheLowestListedAreThoseOfEveryMode) {
    const struct {
        RoomSize size;
        double c, lo, hi;
        size_t most;
    } cases[] = {
        {{5.0, 4.0, 2.5}, 343.0, 20.0, 100.0, 100},   // few: all listed
        {{5.2, 6.4, 2.7}, 343.0, 20.0, 300.0, 30},    // more than listed of every kind
        {{4.0, 4.0, 4.0}, 343.0, 10.0, 400.0, 25},    // a cube: many modes at one frequency
        {{30.0, 12.0, 0.5}, 343.0, 100.0, 900.0, 40}, // flat: no mode up the height in the band
        {{3.0, 7.0, 2.0}, 30.0, 50.0, 55.0, 60},      // slow sound: a narrow band high among the modes
    };
    for (const auto& c : cases) {
        const std::vector<RoomMode> every = everyMode(c.size, c.c, c.lo, c.hi);
        const ModeSurvey survey = surveyModes(c.size, c.c, c.lo, c.hi, c.most);
        for (size_t kind = 0; kind < kModeKinds; ++kind) {
            std::vector<RoomMode> ofKind, listed;
            for (const RoomMode& m : every)
                if (size_t(m.kind) == kind) ofKind.push_back(m);
            for (const RoomMode& m : survey.lowest)
                if (size_t(m.kind) == kind) listed.push_back(m);
            EXPECT_TRUE(survey.count[kind].exact);
            EXPECT_EQ(survey.count[kind].count, double(ofKind.size())) << c.size.x_m << " kind " << kind;
            EXPECT_TRUE(survey.listed[kind]);
            ASSERT_EQ(listed.size(), std::min(c.most, ofKind.size())) << c.size.x_m << " kind " << kind;
            for (size_t i = 0; i < listed.size(); ++i) {
                EXPECT_EQ(std::tie(listed[i].nx, listed[i].ny, listed[i].nz),
                          std::tie(ofKind[i].nx, ofKind[i].ny, ofKind[i].nz))
                    << c.size.x_m << " kind " << kind << " mode " << i;
                EXPECT_EQ(listed[i].frequency_hz, ofKind[i].frequency_hz);
            }
        }
        EXPECT_TRUE(std::is_sorted(survey.lowest.begin(), survey.lowest.end(),
                                   [](const RoomMode& p, const RoomMode& q) { return p.frequency_hz < q.frequency_hz; }));
    }
}

// A room too large to count mode by mode: the oblique modes are estimated
// from the box's modal density, against a count of its own here (the inner
// axis by its square root), and the rest still counted and listed.
TEST(RoomModes, TheObliqueModesOfAHugeRoomAreEstimatedClosely) {
    const RoomSize size{100.0, 80.0, 60.0};
    const double c = 343.0, lo = 1000.0, hi = 5000.0;
    const ModeSurvey survey = surveyModes(size, c, lo, hi);
    ASSERT_FALSE(survey.count[size_t(ModeKind::Oblique)].exact);
    // All three n >= 1 with (nx/X)^2 + (ny/Y)^2 + (nz/Z)^2 between (2 lo / c)^2 and (2 hi / c)^2.
    const double rLo = 2.0 * lo / c, rHi = 2.0 * hi / c;
    double count = 0.0;
    for (int64_t nx = 1; double(nx) / size.x_m <= rHi; ++nx)
        for (int64_t ny = 1; std::hypot(double(nx) / size.x_m, double(ny) / size.y_m) <= rHi; ++ny) {
            const double rest = std::pow(double(nx) / size.x_m, 2) + std::pow(double(ny) / size.y_m, 2);
            const double below = rLo * rLo - rest > 0.0 ? std::ceil(size.z_m * std::sqrt(rLo * rLo - rest)) : 1.0;
            const double above = std::floor(size.z_m * std::sqrt(rHi * rHi - rest));
            count += std::max(0.0, above - std::max(below, 1.0) + 1.0);
        }
    EXPECT_NEAR(survey.count[size_t(ModeKind::Oblique)].count / count, 1.0, 1e-4) << count;
    EXPECT_GT(count, 1e9);
    // The lowest oblique ones are listed still, from the band's bottom.
    ASSERT_TRUE(survey.listed[size_t(ModeKind::Oblique)]);
    size_t oblique = 0;
    for (const RoomMode& m : survey.lowest)
        if (m.kind == ModeKind::Oblique) {
            ++oblique;
            EXPECT_GE(m.frequency_hz, lo);
            EXPECT_LT(m.frequency_hz, lo * 1.001);
        }
    EXPECT_EQ(oblique, kMostModesListed);
}

// Whatever the room and band (the last two beyond what room takes), a survey
// ends, its counts stay finite and none is listed beyond the most asked.
TEST(RoomModes, TheWorkIsBoundedForAnyRoomAndBand) {
    const struct {
        RoomSize size;
        double c, lo, hi;
    } cases[] = {
        {{5.0, 6.0, 2.7}, 343.0, 20.0, 20000.0},
        {{300.0, 300.0, 300.0}, 343.0, 20.0, 300.0},
        {{1000.0, 1000.0, 1000.0}, 10.0, 19000.0, 20000.0},
        {{1e30, 1e30, 1e30}, 343.0, 20.0, 300.0},
        {{5.0, 6.0, 2.7}, 0.01, 20.0, 300.0},
    };
    for (const auto& c : cases) {
        const ModeSurvey survey = surveyModes(c.size, c.c, c.lo, c.hi);
        EXPECT_LE(survey.lowest.size(), kModeKinds * kMostModesListed);
        for (const ModeCount& count : survey.count) EXPECT_TRUE(std::isfinite(count.count) && count.count >= 0.0);
        EXPECT_GT(survey.count[size_t(ModeKind::Oblique)].count, 1e6) << c.size.x_m;
    }
}
