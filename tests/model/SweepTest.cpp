/*
 * Checks the walk through the frequencies of a curve: it starts at 21 Hz, multiplies by a step
 * factor and stops before 700 Hz, giving a level and a log frequency at each stop. A padded
 * resolution name yields the factor through stepFactorOf, and sweepPoints or a grid with
 * sweepResponse turns the factor into points. Both routes must agree bit for bit with a simple
 * loop that calls responseAt for each frequency.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "model/Sweep.h"
#include "shell/RoomSettings.h"

using namespace muravel;

namespace {

// The count follows from the factor: for LOW, 21 x 1.3^13 = 636.04 is still below 700 and the next
// product, 826.9, is not, which makes 14 points.
TEST(Sweep, EachResolutionHasItsCountAndFirstSecondAndLastFrequency) {
    const struct {
        const char* name;
        size_t count;
        float first, second, last;
    } cases[] = {
        {"LOW   ", 14, 21.0f, 27.3f, 636.04f},   {"MED   ", 26, 21.0f, 24.15f, 691.30f},
        {"HIGH  ", 52, 21.0f, 22.47f, 661.90f},  {"VHIGH ", 102, 21.0f, 21.735f, 677.94f},
        {"SHIGH ", 209, 21.0f, 21.357f, 699.80f},
    };
    const model::PathTable table = model::computePathTable(shell::roomGeometry(shell::RoomSettings{}));
    for (const auto& c : cases) {
        const auto factor = model::stepFactorOf(c.name);
        ASSERT_TRUE(factor) << c.name;
        const auto points = model::sweepPoints(table, *factor);
        // Stops here on a wrong count, so that the second and last points are not read from a list
        // too short to have them.
        ASSERT_EQ(points.size(), c.count) << c.name;
        EXPECT_EQ(points.front().frequency, c.first);
        EXPECT_NEAR(points[1].frequency, c.second, 0.0005f) << c.name;
        EXPECT_NEAR(points.back().frequency, c.last, 0.005f) << c.name;
        // The next product would reach 700 Hz.
        EXPECT_GE(points.back().frequency * *factor, 700.0f);
    }
}

TEST(Sweep, FrequenciesAreRepeatedSinglePrecisionProducts) {
    const auto points = model::sweepPoints(model::computePathTable(shell::roomGeometry(shell::RoomSettings{})), 1.3f);
    const float low[] = {21.0f, 27.3f, 35.49f, 46.137f, 59.978f, 77.972f, 101.36f,
                         131.77f, 171.30f, 222.69f, 289.50f, 376.35f, 489.26f, 636.04f};
    ASSERT_EQ(points.size(), std::size(low));
    // Each frequency is the rounded float before it times the factor. Working it out as a power of
    // the factor would round differently and fail the exact comparison.
    float f = 21.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].frequency, f) << i;
        EXPECT_NEAR(points[i].frequency, low[i], 0.006f) << i;
        EXPECT_EQ(points[i].logFrequency, model::logFrequencyOf(f));
        f = f * 1.3f;
    }
}

TEST(Sweep, OnlyTheWholeSixCharacterNameSelectsAResolution) {
    EXPECT_EQ(model::stepFactorOf("MED   "), 1.15f);
    EXPECT_EQ(model::stepFactorOf("SHIGH "), 1.017f);
    // Padding, case and position all count: "MED" lacks its three blanks, and "MEDIUM" has six
    // characters but is no resolution's name.
    for (const char* other : {"MED", "med   ", " MED  ", "MEDIUM", "      ", "", "LOW  X"})
        EXPECT_FALSE(model::stepFactorOf(other)) << '"' << other << '"';
    EXPECT_EQ(model::resolutionNamesText(), "LOW, MED, HIGH, VHIGH or SHIGH");
}

// Point by point, each frequency's gains worked out afresh.
std::vector<model::SweepPoint> pointByPoint(const model::PathTable& table, float stepFactor) {
    std::vector<model::SweepPoint> points;
    for (float f = 21.0f; f < 700.0f; f = f * stepFactor)
        points.push_back({f, model::levelOf_db(model::responseAt(f, table)), model::logFrequencyOf(f)});
    return points;
}

bool samePoints(const std::vector<model::SweepPoint>& a, const std::vector<model::SweepPoint>& b) {
    // Comparing bytes is stricter than comparing values, as it tells -0 from 0. It also takes in
    // any padding, so SweepPoint must have none. The sizes are compared first to keep memcmp
    // within both lists.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(model::SweepPoint)) == 0;
}

TEST(Sweep, GridsAndBlocksGiveThePointsOfTheSweepTakenPointByPoint) {
    shell::RoomSettings s;
    // A carpeted side wall makes the gains change with frequency, so a gain carried over from
    // another point would show up.
    s.sideEntry = "45C";
    const model::PathTable table = model::computePathTable(shell::roomGeometry(s));
    // The named resolutions run on their stored grids, any other factor on
    // frequencies worked out as it goes; a grid built for it agrees.
    for (float factor : {1.3f, 1.15f, 1.07f, 1.035f, 1.017f, 1.2f, 1.0101f}) {
        const auto expected = pointByPoint(table, factor);
        EXPECT_TRUE(samePoints(model::sweepPoints(table, factor), expected)) << factor;
        std::vector<model::SweepPoint> onGrid;
        model::sweepResponse(table, model::makeSweepGrid(factor),
                             [&](const model::SweepPoint& p) { onGrid.push_back(p); });
        EXPECT_TRUE(samePoints(onGrid, expected)) << factor;
    }
    // Confirms that the loop above went both ways, with a stored grid for 1.017 and none for 1.2.
    EXPECT_NE(model::namedSweepGrid(1.017f), nullptr);
    EXPECT_EQ(model::namedSweepGrid(1.2f), nullptr);
}

TEST(Sweep, AStepFactorThatCannotRiseIsRefused) {
    const model::PathTable table;
    // A factor of 1 would stay at 21 Hz for good and 0.9 would fall towards zero, so neither would
    // reach 700. NaN and infinity would end the walk after one point.
    for (float factor : {1.0f, 0.9f, -2.0f, 0.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        EXPECT_THROW(model::sweepPoints(table, factor), std::invalid_argument) << factor;
        EXPECT_THROW(model::makeSweepGrid(factor), std::invalid_argument) << factor;
    }
}

} // namespace
