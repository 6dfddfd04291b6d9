/*
 * Checks how room settings become the table of sound paths, which holds for the direct sound and
 * four reflections the extra length of the path and the surface it meets. The tests build a
 * RoomSettings, pass it through shell::roomGeometry and model::computePathTable and look at single
 * slots of the result. Values that come out without rounding are compared exactly, others within a
 * tolerance, in part against the same formula worked in double precision.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/PathTable.h"
#include "shell/RoomSettings.h"

using namespace muravel;
using model::PathSlot;
using model::SurfaceTreatment;

namespace {

shell::RoomSettings settingsWith(int16_t height, int16_t listen, int16_t floor, int16_t side, int16_t rear) {
    shell::RoomSettings s;
    s.roomHeight = height;
    s.listenDistance = listen;
    s.floorDistance = floor;
    // The text is set along with the number because the surface is read from it: with the default
    // entry left in place the floor would stay carpeted. Digits alone make the floor and both
    // walls hard.
    s.floorEntry = std::to_string(floor);
    s.sideDistance = side;
    s.sideEntry = std::to_string(side);
    s.rearDistance = rear;
    s.rearEntry = std::to_string(rear);
    return s;
}

// The image formula in double precision: the true geometry.
double truePathDifference(double boundary, double listen) {
    // For a boundary at 33 and a listener at 120: 2 × sqrt(1089 + 3600) - 120, about 16.95.
    return 2.0 * std::sqrt(boundary * boundary + listen * listen / 4.0) - listen;
}

TEST(PathTable, DefaultSettingsGiveTheWorkedValues) {
    const model::PathTable t = model::computePathTable(shell::roomGeometry(shell::RoomSettings{}));
    EXPECT_EQ(t.halfListenSquared, 3600);
    EXPECT_EQ(t.ceilingDistance, 75);
    EXPECT_EQ(t[PathSlot::Direct].pathDifference, 0.0f);
    EXPECT_FLOAT_EQ(t[PathSlot::Floor].pathDifference, 16.952545f);
    // 45 squared plus 60 squared is 75 squared: exactly 30.
    EXPECT_EQ(t[PathSlot::SideWall].pathDifference, 30.0f);
    // The rear wall's difference is simply twice its distance, with no squares or root, so it is
    // exact and keeps the sign of the entry.
    EXPECT_EQ(t[PathSlot::RearWall].pathDifference, 110.0f);
    EXPECT_FLOAT_EQ(t[PathSlot::Ceiling].pathDifference, 72.093735f);
    EXPECT_EQ(t[PathSlot::Direct].surface, SurfaceTreatment::Hard);
    EXPECT_EQ(t[PathSlot::Floor].surface, SurfaceTreatment::Carpeted);
    EXPECT_EQ(t[PathSlot::SideWall].surface, SurfaceTreatment::Hard);
    EXPECT_EQ(t[PathSlot::RearWall].surface, SurfaceTreatment::Draped);
    EXPECT_EQ(t[PathSlot::Ceiling].surface, SurfaceTreatment::Hard);
    EXPECT_EQ(t.termCount, 5);
}

TEST(PathTable, SurfaceComesFromTheCapitalLettersAnywhereInTheText) {
    // A C anywhere decides for carpet, even after a D; without a C, a D means draped. Small
    // letters do not count, so a typed text has to be turned to capitals before it gets here.
    const struct {
        const char* text;
        SurfaceTreatment surface;
    } cases[] = {
        {"33C", SurfaceTreatment::Carpeted}, {"C33", SurfaceTreatment::Carpeted}, {"3C3", SurfaceTreatment::Carpeted},
        {"33D", SurfaceTreatment::Draped},   {"33CD", SurfaceTreatment::Carpeted}, {"33DC", SurfaceTreatment::Carpeted},
        {"33    ", SurfaceTreatment::Hard},  {"", SurfaceTreatment::Hard},          {"33c", SurfaceTreatment::Hard},
        {"33d", SurfaceTreatment::Hard},     {"D", SurfaceTreatment::Draped},       {"ABE", SurfaceTreatment::Hard},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::surfaceOf(c.text), c.surface) << '"' << c.text << '"';
}

TEST(PathTable, CeilingAndDirectPathStayHardWhateverTheEntriesHold) {
    shell::RoomSettings s;
    // The ceiling distance is derived from the floor's, but the floor's letters must not carry
    // over to the ceiling's surface.
    s.floorEntry = "CD";
    s.sideEntry = "D";
    s.rearEntry = "C";
    const model::PathTable t = model::computePathTable(shell::roomGeometry(s));
    EXPECT_EQ(t[PathSlot::Direct].surface, SurfaceTreatment::Hard);
    EXPECT_EQ(t[PathSlot::Ceiling].surface, SurfaceTreatment::Hard);
    EXPECT_EQ(t[PathSlot::SideWall].surface, SurfaceTreatment::Draped);
    EXPECT_EQ(t[PathSlot::RearWall].surface, SurfaceTreatment::Carpeted);
}

TEST(PathTable, ZeroRoomHeightSumsFourPathsAndStillFillsTheCeilingSlot) {
    const model::PathTable t = model::computePathTable(shell::roomGeometry(settingsWith(0, 120, 33, 45, 55)));
    EXPECT_EQ(t.termCount, 4);
    // Room height less floor distance, 0 - 33. The slot is filled all the same, but the term count
    // of 4 keeps it out of the sum.
    EXPECT_EQ(t.ceilingDistance, -33);
    // Mirrored as if the ceiling were 33 inches up: the same as the floor.
    EXPECT_EQ(t[PathSlot::Ceiling].pathDifference, t[PathSlot::Floor].pathDifference);
}

TEST(PathTable, FloorOnTheGroundGivesZeroOnlyForAnEvenListeningDistance) {
    EXPECT_EQ(model::computePathTable(shell::roomGeometry(settingsWith(108, 120, 0, 45, 55)))[PathSlot::Floor].pathDifference, 0.0f);
    // 121 squared over 4 loses its quarter: the path comes out slightly short.
    const model::PathTable odd = model::computePathTable(shell::roomGeometry(settingsWith(108, 121, 0, 45, 55)));
    // 121 × 121 is 14641 and a quarter of that 3660.25, held as the whole number 3660. Twice its
    // root is about 120.996, just under the 121 that is taken off.
    EXPECT_EQ(odd.halfListenSquared, 3660);
    EXPECT_NEAR(odd[PathSlot::Floor].pathDifference, -0.004, 0.001);
    EXPECT_LT(odd[PathSlot::Floor].pathDifference, 0.0f);
}

TEST(PathTable, NegativeDistancesMirrorLikeTheirAbsoluteValueExceptTheRearWall) {
    const model::PathTable plus = model::computePathTable(shell::roomGeometry(settingsWith(108, 120, 33, 45, 55)));
    const model::PathTable minus = model::computePathTable(shell::roomGeometry(settingsWith(108, 120, -33, -45, -55)));
    EXPECT_EQ(minus[PathSlot::Floor].pathDifference, plus[PathSlot::Floor].pathDifference);
    EXPECT_EQ(minus[PathSlot::SideWall].pathDifference, plus[PathSlot::SideWall].pathDifference);
    EXPECT_EQ(minus[PathSlot::RearWall].pathDifference, -110.0f);
    // A room lower than the speaker: the negative ceiling distance squares away.
    const model::PathTable low = model::computePathTable(shell::roomGeometry(settingsWith(20, 120, 95, 45, 55)));
    // 20 - 95 = -75, against 108 - 33 = 75 in the first table, so the two ceiling paths must be
    // equal.
    EXPECT_EQ(low.ceilingDistance, -75);
    EXPECT_EQ(low[PathSlot::Ceiling].pathDifference, plus[PathSlot::Ceiling].pathDifference);
}

TEST(PathTable, ListeningDistancesBeyond362KeepTheirTrueGeometry) {
    // Half of 363, squared, no longer fits 16 bits; held in 32 it stays right.
    for (int16_t listen : {int16_t(363), int16_t(1000), int16_t(4000), int16_t(-1000), int16_t(32767)}) {
        const model::PathTable t = model::computePathTable(shell::roomGeometry(settingsWith(108, listen, 33, 45, 55)));
        EXPECT_GT(t.halfListenSquared, 32767);
        // Float spacing grows with the value, so the tolerance does too: about 0.01 at 363 and
        // 0.043 at 32767. A negative listening distance is taken off with its sign, so -1000 gives
        // a difference of about 2000.
        const double tolerance = 1e-6 * std::abs(listen) + 0.01;
        EXPECT_NEAR(t[PathSlot::Floor].pathDifference, truePathDifference(33, listen), tolerance) << listen;
        EXPECT_NEAR(t[PathSlot::SideWall].pathDifference, truePathDifference(45, listen), tolerance) << listen;
    }
    // 363 × 363 is 131769, a quarter of it 32942.25. For 362 the quarter is 32761, the last that
    // fits a signed 16-bit number.
    EXPECT_EQ(model::computePathTable(shell::roomGeometry(settingsWith(108, 363, 33, 45, 55))).halfListenSquared, 32942);
}

TEST(PathTable, ExtremeSettingsNeitherOverflowNorWrap) {
    // 32767 - (-32768) and twice -32768 are beyond 16 bits.
    const model::PathTable t = model::computePathTable(shell::roomGeometry(settingsWith(32767, 120, -32768, 0, -32768)));
    EXPECT_EQ(t.ceilingDistance, 65535);
    // The square of 65535 is beyond a signed 32-bit integer too, so the ceiling's sum of squares
    // needs a wider type than the distance itself.
    EXPECT_NEAR(t[PathSlot::Ceiling].pathDifference, truePathDifference(65535, 120), 0.01);
    EXPECT_EQ(t[PathSlot::RearWall].pathDifference, -65536.0f);
}

} // namespace
