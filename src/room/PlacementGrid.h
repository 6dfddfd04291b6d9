#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "room/Geometry.h"

namespace muravel::room {

// The grid `muravel place` searches: a stereo pair on the room's centre line
// and the seat in front of it, every combination of four ranges of lengths.
// Plain values in metres; nothing here knows of options or units.

// Lengths first, first + step, ... up to last, in the unit of the grid (the
// one the user gave). Each value is worked out from its index, never by adding
// steps, and is the decimal of twelve significant digits nearest to it, so
// 0.2 + 3 x 0.05 is 0.35 as typed, and a range of many steps neither drifts
// nor gives a position that a command line cannot repeat exactly.
struct LengthRange {
    double first = 0.0;
    double last = 0.0;
    double step = 0.05;

    // How many lengths the range holds (first <= last, step > 0); the last
    // one is taken when it lies within a billionth of a step of last, so
    // 0.2..1.0 by 0.05 ends at 1.0 despite the binary fractions.
    int64_t count() const;
    double at(int64_t index) const;
    bool fixed() const { return count() == 1; }
};

// The ranges, seat height, seat offsets and minimum distance are in the grid's
// unit, metresPerUnit metres each; the room and the placements in metres.
struct PlacementGrid {
    RoomSize room;
    double metresPerUnit = 1.0;
    LengthRange front;      // the speakers' distance from the front wall
    LengthRange apart;      // between the two speakers (unless sideLeft and sideRight)
    // Each speaker's distance to its own side wall, the left one's to the
    // left wall and the right one's to the right, in place of apart: a pair
    // off the centre line. Both or neither.
    std::optional<LengthRange> sideLeft, sideRight;
    LengthRange height;     // the speakers' height above the floor
    LengthRange seatFront;  // the main seat's distance from the front wall
    // The main seat's distance from the left wall; none: on the centre line.
    std::optional<LengthRange> seatAcross;
    double seatHeight = 1.0;
    // Further seats beside the main one, at its x + offset (a sofa).
    std::vector<double> seatOffsets;
    double minWall = 0.2;  // nearest a speaker or seat may come to a boundary
    double angleLow_deg = 50.0;  // the angle the pair spans at the main seat
    double angleHigh_deg = 70.0;
};

// One point of the grid, in metres.
struct PairPlacement {
    double front_m = 0.0;
    double apart_m = 0.0;
    double height_m = 0.0;
    double seatFront_m = 0.0;
    std::optional<double> seatAcross_m = std::nullopt;  // the main seat's x; none: the pair's centre line
    double shift_m = 0.0;  // the pair's middle to the right of the room's centre line
};

// The largest grid a search takes, counting the placements it leaves out.
inline constexpr int64_t kMaxPlacements = 20'000'000;

int64_t placementCount(const PlacementGrid& grid);
// The placement at a position of the grid: the seat's distance across runs
// fastest, then its distance from the front wall, then the height, then the
// spacing, then the speakers' distance.
PairPlacement placementAt(const PlacementGrid& grid, int64_t index);
// The five range indices of a grid position, in the order front, apart,
// height, seat front, seat across (0 without a range across). With the side
// distances the second counts their pairs, the right one running fastest:
// sideIndicesOf gives the two.
std::array<int64_t, 5> rangeIndicesAt(const PlacementGrid& grid, int64_t index);
std::array<int64_t, 2> sideIndicesOf(const PlacementGrid& grid, int64_t apartIndex);
// How many spacings the grid tries: apart's count, or the side distances'
// pairs.
int64_t spacingCount(const PlacementGrid& grid);

// Why a placement is left out; None for one that is searched.
enum class LeftOut : uint8_t {
    None,
    SpeakerNearBoundary,  // a speaker closer than the minimum to a wall, the floor or the ceiling
    SeatNearBoundary,     // a seat as close
    SeatNotBehind,        // the main seat not farther from the front wall than the speakers
    Angle,                // the pair spans an angle outside the range at the main seat
};
inline constexpr size_t kLeftOutKinds = 5;
LeftOut leftOutOf(const PlacementGrid& grid, const PairPlacement& placement);

// The angle the two speakers span at the main seat, seen from above (the
// stereo triangle of a plan of the room), in degrees; 180 when the seat is
// level with the speakers. The first for a seat on the centre line, the
// second for a seat anywhere across the grid's room.
double pairAngle_deg(const PairPlacement& placement);
double pairAngle_deg(const PlacementGrid& grid, const PairPlacement& placement);

// The placement's spacing and shift for the speakers' distances to their
// side walls, in metres.
void setSides(const PlacementGrid& grid, PairPlacement& placement, double left_m, double right_m);

// Left speaker first (the smaller x), then the right.
std::array<Point, 2> speakersOf(const PlacementGrid& grid, const PairPlacement& placement);
// The main seat first, then one beside it for each offset, in their order.
std::vector<Point> seatsOf(const PlacementGrid& grid, const PairPlacement& placement);

// Writes a length of the grid's unit for a message, with the unit's name.
using LengthText = std::function<std::string(double length)>;
// "0.25 m": the shortest text that reads back, and "m".
std::string metresText(double length);

// What is wrong with a grid, in a sentence that names the option concerned,
// or an empty text when it can be searched: a room that is not a box, a range
// that runs backwards or has no positive step, a grid beyond kMaxPlacements, a
// seat height or seat offset that puts every seat too near a boundary, a
// negative minimum distance, an angle range that runs backwards or leaves
// 0..180 degrees.
std::string gridProblem(const PlacementGrid& grid, const LengthText& lengthText = metresText);

} // namespace muravel::room
