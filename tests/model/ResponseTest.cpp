/*
 * Checks how sound paths add up at one frequency: each counted path brings a wave whose phase
 * grows with its extra length and whose gain depends on its surface, and the summed magnitude
 * becomes a level in dB. Some path tables are built by hand with directAnd, others come from
 * RoomSettings through roomGeometry and computePathTable. The results are held to hand-worked
 * levels, layout rows and physical bounds, and to a plain step-by-step sum. That last comparison
 * is exact, so the order of the float operations matters. Fixed random seeds keep the generated
 * rooms the same from run to run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/CurveLayout.h"
#include "model/Response.h"
#include "model/Sweep.h"
#include "shell/RoomSettings.h"

using namespace muravel;
using model::PathSlot;
using model::PathTable;
using model::SurfaceTreatment;

namespace {

// The response written out step by step, one path at a time with every
// step taken, to hold the model's faster form to exactly the same values.
float literalResponseAt(float f, const PathTable& table) {
    float sumMagnitude = 0.0f;
    float sumPhase = 0.0f;
    // Slot order matters, since the magnitude is raised to 1 after each path and not just once at
    // the end.
    for (int i = 0; i < table.termCount; ++i) {
        const model::PathEntry& path = table.slots[size_t(i)];
        float g = std::pow(10.0f, 90.0f / 20.0f);
        // Absorption grows with frequency: carpet takes f / 66 dB and drapes half as much. At 660
        // Hz the hard surface's 90 dB becomes 80 for carpet and 85 for drapes.
        if (path.surface == SurfaceTreatment::Carpeted) g = std::pow(10.0f, (90.0f - f / 66.0f) / 20.0f);
        if (path.surface == SurfaceTreatment::Draped) g = std::pow(10.0f, (90.0f - f / 132.0f) / 20.0f);
        // The extra length in inches becomes an angle, one full turn per wavelength, at 13500
        // inches per second. At 100 Hz a wave is 135 inches long, so a difference of 67.5 gives
        // half a turn, 3.14159.
        const float t = path.pathDifference * 6.28318f * f / 13500.0f;
        const float p0 = sumPhase;
        const float m = sumMagnitude;
        // The part of the new sum that lies along the old phase p0; the part across it is g *
        // sin(t - p0).
        const float a = m + g * std::cos(t - p0);
        float p;
        // With almost nothing left along p0 the division below would break down, so the phase
        // turns a quarter to the side the new path pulls towards.
        if (a > -1E-10f && a < 1E-10f) {
            p = std::sin(t - p0) > 0.0f ? p0 + 1.570795f : p0 - 1.570795f;
        } else {
            p = p0 + std::atan(std::sin(t - p0) / a * g);
            // atan only reaches a quarter turn either way, so a sum pointing backwards needs half
            // a turn more.
            if (a < 0.0f) p = p + 3.14159f;
        }
        // The law of cosines for two waves. Other brackets could round differently and spoil the
        // exact comparison.
        const float s = (m * m + g * g) + (((std::cos(t - p0) * 2.0f) * m) * g);
        // When waves nearly cancel, rounding can push s just below zero, and its root would be
        // NaN.
        sumMagnitude = s < 0.0f ? 0.0f : std::sqrt(s);
        if (sumMagnitude < 1.0f) sumMagnitude = 1.0f;
        // Folds the phase back into one turn around zero. For p = 4, atan(tan(p)) is 0.858; cosine
        // and sine are both negative, so 3.14159 comes off and leaves -2.283, which is 4 less a
        // full turn.
        float q = std::atan(std::tan(p));
        if (std::cos(p) < 0.0f) q = std::sin(p) < 0.0f ? q - 3.14159f : q + 3.14159f;
        sumPhase = q;
    }
    return sumMagnitude;
}

// termCount says how many slots take part, counted from slot 0, the direct sound, which keeps its
// default values here. With a count of 1 the floor entry is stored but plays no part.
PathTable directAnd(float pathDifference, SurfaceTreatment surface, int16_t termCount = 2) {
    PathTable t;
    t.slots[size_t(PathSlot::Floor)] = {pathDifference, surface};
    t.termCount = termCount;
    return t;
}

float levelAt(float f, const PathTable& table) { return model::levelOf_db(model::responseAt(f, table)); }

// Rows count downwards, 5.5 to the dB: 73.21 dB lies 13.21 dB above the direct sound's row 119, so
// about 73 rows higher, on row 46.
TEST(Response, DefaultRoomAt21HzIs73Point21DbAtLayoutPoint66And46) {
    const PathTable table = model::computePathTable(shell::roomGeometry(shell::RoomSettings{}));
    const float level = levelAt(21.0f, table);
    EXPECT_NEAR(level, 73.21f, 0.005f);
    EXPECT_EQ(model::curveLayoutX(model::logFrequencyOf(21.0f)), 66);
    EXPECT_EQ(model::curveLayoutRow(level), 46);
}

TEST(Response, DirectSoundAloneIsJustUnder60DbOnLayoutRow119) {
    const PathTable alone = directAnd(0.0f, SurfaceTreatment::Hard, 1);
    for (float f : {21.0f, 100.0f, 699.8f}) {
        EXPECT_EQ(model::responseAt(f, alone), std::pow(10.0f, 4.5f));
        EXPECT_NEAR(levelAt(f, alone), 59.9994f, 0.0001f);
        EXPECT_EQ(model::curveLayoutRow(levelAt(f, alone)), 119);
    }
}

TEST(Response, TotalCancellationAtTheLastPathGivesExactlyMinus30Db) {
    // Equal hard waves half a wave apart at 21 Hz: 13500 / (2 x 21) inches.
    const PathTable cancelling = directAnd(13500.0f / 42.0f, SurfaceTreatment::Hard);
    // The cancelled sum is raised to exactly 1, and the logarithm of 1 is zero, so these
    // comparisons need no tolerance.
    EXPECT_EQ(model::responseAt(21.0f, cancelling), 1.0f);
    EXPECT_EQ(levelAt(21.0f, cancelling), -30.0f);
    EXPECT_EQ(model::curveLayoutRow(-30.0f), 614);
}

TEST(Response, ACancelledPartialSumGoesOnFromMagnitudeOne) {
    // The floor cancels the direct sound, the side wall then stands alone
    // on top of the magnitude 1 the cancelled pair was raised to.
    PathTable t = directAnd(13500.0f / 42.0f, SurfaceTreatment::Hard, 3);
    t.slots[size_t(PathSlot::SideWall)] = {0.0f, SurfaceTreatment::Hard};
    const float g = std::pow(10.0f, 4.5f);
    // A leftover of magnitude 1 can move the sum by at most 1 either way, whatever its phase.
    EXPECT_NEAR(model::responseAt(21.0f, t), g, 1.0f);
    EXPECT_EQ(model::responseAt(21.0f, t), literalResponseAt(21.0f, t));
}

TEST(Response, ZeroRoomHeightLeavesTheCeilingOutOfTheCurve) {
    shell::RoomSettings s;
    s.roomHeight = 0;
    PathTable table = model::computePathTable(shell::roomGeometry(s));
    ASSERT_EQ(table.termCount, 4);
    PathTable otherCeiling = table;
    otherCeiling.slots[size_t(PathSlot::Ceiling)] = {12.0f, SurfaceTreatment::Carpeted};
    const PathTable withCeiling = [&] {
        PathTable t = table;
        t.termCount = 5;
        return t;
    }();
    // Guards against an empty proof: the same slot must change the curve at one frequency or more
    // once it is counted, or the equality below would show nothing.
    bool ceilingMatters = false;
    for (float f = 21.0f; f < 700.0f; f *= 1.15f) {
        EXPECT_EQ(model::responseAt(f, table), model::responseAt(f, otherCeiling)) << f;
        ceilingMatters |= model::responseAt(f, table) != model::responseAt(f, withCeiling);
    }
    EXPECT_TRUE(ceilingMatters);
}

TEST(Response, AbsorptionDifferencesAt21And691Hz) {
    const struct {
        float frequency;
        float carpeted;
        float draped;
    } cases[] = {{21.0f, 0.32f, 0.16f}, {691.30f, 10.47f, 5.24f}};
    for (const auto& c : cases) {
        // A single path has nothing to interfere with, so the difference in level is the
        // absorption alone: 691.30 / 66 = 10.47 dB for carpet.
        PathTable hard = directAnd(0.0f, SurfaceTreatment::Hard, 1);
        PathTable carpeted = hard, draped = hard;
        carpeted.slots[0].surface = SurfaceTreatment::Carpeted;
        draped.slots[0].surface = SurfaceTreatment::Draped;
        EXPECT_NEAR(levelAt(c.frequency, hard) - levelAt(c.frequency, carpeted), c.carpeted, 0.005f) << c.frequency;
        EXPECT_NEAR(levelAt(c.frequency, hard) - levelAt(c.frequency, draped), c.draped, 0.005f) << c.frequency;
    }
}

// Settings whose paths are all within a fiftieth of an inch of the direct
// one: far below a quarter wavelength at every plotted frequency.
shell::RoomSettings inPhaseRoom(const char* floor = "1", const char* side = "1", const char* rear = "0") {
    shell::RoomSettings s;
    s.roomHeight = 2;
    s.listenDistance = 120;
    s.floorDistance = 1;
    // The surface travels in the entry text as a letter after the number: "1D" is draped, "1C"
    // carpeted, and a bare "1" hard.
    s.floorEntry = floor;
    s.sideDistance = 1;
    s.sideEntry = side;
    s.rearDistance = 0;
    s.rearEntry = rear;
    s.resolutionName = "SHIGH ";
    return s;
}

// Five equal waves in step have five times the magnitude of one, and 20 log10(5) = 13.98 dB on top
// of 60.
TEST(ResponseProperties, FiveHardPathsInPhaseAddTo73Point98Db) {
    const PathTable table = model::computePathTable(shell::roomGeometry(inPhaseRoom()));
    for (const model::SweepPoint& p : model::sweepPoints(table, 1.017f))
        EXPECT_NEAR(p.level_db, 73.98f, 0.01f) << p.frequency;
    EXPECT_EQ(model::curveLayoutRow(levelAt(21.0f, table)), 42);
}

// In phase, the magnitude is just the sum of the gains, so a weaker path can only lower it. The
// mixed room is bounded by the hard and carpeted ones; it isn't compared with the draped one.
TEST(ResponseProperties, WhereThePathsReinforceAbsorptionNeverRaisesALevel) {
    const PathTable hard = model::computePathTable(shell::roomGeometry(inPhaseRoom()));
    const PathTable draped = model::computePathTable(shell::roomGeometry(inPhaseRoom("1D", "1D", "0D")));
    const PathTable carpeted = model::computePathTable(shell::roomGeometry(inPhaseRoom("1C", "1C", "0C")));
    const PathTable mixed = model::computePathTable(shell::roomGeometry(inPhaseRoom("1C", "1", "0D")));
    for (float f = 21.0f; f < 700.0f; f *= 1.017f) {
        EXPECT_LE(levelAt(f, draped), levelAt(f, hard)) << f;
        EXPECT_LE(levelAt(f, carpeted), levelAt(f, draped)) << f;
        EXPECT_LE(levelAt(f, mixed), levelAt(f, hard)) << f;
        EXPECT_GE(levelAt(f, mixed), levelAt(f, carpeted)) << f;
    }
}

TEST(ResponseProperties, AtACancellationAbsorptionFillsTheDip) {
    // The rear wall 55 inches behind: 110 inches late, half a wave at
    // 13500 / 220 Hz. A weaker reflection cancels less of the direct sound.
    const float dip = 13500.0f / 220.0f;
    // The path sits in the floor's slot, which makes no difference: only its length and surface
    // enter the sum. At 61.4 Hz drapes leave 0.948 of the reflection, so 0.052 of the direct sound
    // survives, about 34 dB; carpet leaves 0.898, about 40 dB.
    const float hard = levelAt(dip, directAnd(110.0f, SurfaceTreatment::Hard));
    const float draped = levelAt(dip, directAnd(110.0f, SurfaceTreatment::Draped));
    const float carpeted = levelAt(dip, directAnd(110.0f, SurfaceTreatment::Carpeted));
    EXPECT_LT(hard, 30.0f);
    EXPECT_GT(draped, hard);
    EXPECT_GT(carpeted, draped);
    // Two waves in phase a whole wave later: 6 dB over the direct sound.
    EXPECT_NEAR(levelAt(2.0f * dip, directAnd(110.0f, SurfaceTreatment::Hard)), 59.9994f + 6.0206f, 0.01f);
}

TEST(ResponseProperties, NoLevelLeavesTheBoundsOfItsGains) {
    // Whatever the room, the sum is at most the paths in phase and at least
    // the floor of magnitude 1.
    std::mt19937 random(4);
    std::uniform_int_distribution<int> distance(-400, 400);
    for (int room = 0; room < 200; ++room) {
        shell::RoomSettings s;
        // Negative and zero distances are drawn on purpose, as the bounds must hold for them too.
        s.roomHeight = int16_t(distance(random));
        s.listenDistance = int16_t(distance(random));
        s.floorDistance = int16_t(distance(random));
        s.sideDistance = int16_t(distance(random));
        s.rearDistance = int16_t(distance(random));
        s.floorEntry = room % 3 == 0 ? "C" : "";
        s.rearEntry = room % 2 == 0 ? "D" : "";
        const PathTable table = model::computePathTable(shell::roomGeometry(s));
        for (const model::SweepPoint& p : model::sweepPoints(table, 1.07f)) {
            const model::TermGains g = model::termGainsAt(p.frequency);
            float bound = 0.0f;
            for (int i = 0; i < table.termCount; ++i) bound += g.of(table.slots[size_t(i)].surface);
            // The margin covers rounding and the little that raising a sum to 1 can add: 1 on top
            // of 31623 is under 0.0003 dB.
            EXPECT_LE(p.level_db, model::levelOf_db(bound) + 0.001f);
            EXPECT_GE(p.level_db, -30.0f);
        }
    }
}

TEST(Response, FastFormGivesExactlyTheStepByStepValues) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> difference(-700.0f, 700.0f);
    std::uniform_int_distribution<int> surface(0, 2), terms(0, 5);
    for (int room = 0; room < 300; ++room) {
        PathTable t;
        for (size_t i = 1; i < t.slots.size(); ++i)
            t.slots[i] = {room % 10 == 0 ? 0.0f : difference(random), SurfaceTreatment(surface(random))};
        // Now and then the first path is late or absorbed as well, so the sum doesn't start from
        // phase zero.
        if (room % 7 == 0) t.slots[0] = {difference(random), SurfaceTreatment(surface(random))};
        t.termCount = int16_t(room < 20 ? 5 : terms(random));
        for (float f = 21.0f; f < 700.0f; f *= 1.035f) {
            // With no paths the step-by-step sum never enters its loop, where the floor of 1 is
            // applied, and would return 0; the model's answer is 1.
            ASSERT_EQ(model::responseAt(f, t), t.termCount == 0 ? 1.0f : literalResponseAt(f, t))
                << "room " << room << " at " << f << " Hz";
        }
        // Beyond the plotted range too, where the carpet gain is tiny.
        ASSERT_EQ(model::responseAt(4000.0f, t), t.termCount == 0 ? 1.0f : literalResponseAt(4000.0f, t));
    }
}

} // namespace
