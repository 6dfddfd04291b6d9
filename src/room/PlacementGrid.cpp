#include "room/PlacementGrid.h"
#include "numbers/RealText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace muravel::room {

namespace {

// Lengths that differ by less than this (a nanometre) are taken as equal, so
// that a position a rounding away from a limit is judged by the limit.
constexpr double kSlack_m = 1e-9;

using numbers::shortest;

} // namespace

int64_t LengthRange::count() const {
    if (!(step > 0.0) || !(last >= first)) return 0;
    const double steps = std::floor((last - first) / step + 1e-9);
    return steps >= double(INT64_MAX / 2) ? INT64_MAX / 2 : int64_t(steps) + 1;
}

double LengthRange::at(int64_t index) const {
    if (index == 0) return first;
    // Twelve significant digits: the sum's rounding error is far below them,
    // and the nearest double to the decimal is what reading its text gives.
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", first + double(index) * step);
    return std::strtod(text, nullptr);
}

std::string metresText(double length) { return shortest(length) + " m"; }

int64_t spacingCount(const PlacementGrid& g) {
    if (!g.sideLeft || !g.sideRight) return g.apart.count();
    const int64_t left = g.sideLeft->count(), right = g.sideRight->count();
    if (left <= 0 || right <= 0) return 0;
    return left > (kMaxPlacements * 4) / right ? kMaxPlacements * 4 : left * right;
}

std::array<int64_t, 2> sideIndicesOf(const PlacementGrid& g, int64_t apartIndex) {
    const int64_t right = g.sideRight ? std::max<int64_t>(1, g.sideRight->count()) : 1;
    return {apartIndex / right, apartIndex % right};
}

int64_t placementCount(const PlacementGrid& g) {
    int64_t count = 1;
    const LengthRange one{0.0, 0.0, 1.0};  // one seat across, on the centre line
    const LengthRange spacings{0.0, double(spacingCount(g) - 1), 1.0};
    for (const LengthRange* range : {&g.front, &spacings, &g.height, &g.seatFront, g.seatAcross ? &*g.seatAcross : &one}) {
        const int64_t n = range->count();
        if (n == 0) return 0;
        // Saturate well above kMaxPlacements: a grid that large is refused.
        count = count > (kMaxPlacements * 4) / n ? kMaxPlacements * 4 : count * n;
    }
    return count;
}

std::array<int64_t, 5> rangeIndicesAt(const PlacementGrid& g, int64_t index) {
    const int64_t seats = g.seatFront.count(), heights = g.height.count(), aparts = spacingCount(g);
    const int64_t across = g.seatAcross ? g.seatAcross->count() : 1;
    std::array<int64_t, 5> at{};
    // An empty range leaves the grid without a placement to point at.
    if (seats <= 0 || heights <= 0 || aparts <= 0 || across <= 0) return at;
    at[4] = index % across;
    index /= across;
    at[3] = index % seats;
    index /= seats;
    at[2] = index % heights;
    index /= heights;
    at[1] = index % aparts;
    at[0] = index / aparts;
    return at;
}

PairPlacement placementAt(const PlacementGrid& g, int64_t index) {
    const std::array<int64_t, 5> at = rangeIndicesAt(g, index);
    const double unit = g.metresPerUnit;
    PairPlacement p{g.front.at(at[0]) * unit, 0.0, g.height.at(at[2]) * unit, g.seatFront.at(at[3]) * unit};
    if (g.seatAcross) p.seatAcross_m = g.seatAcross->at(at[4]) * unit;
    if (g.sideLeft && g.sideRight) {
        const std::array<int64_t, 2> side = sideIndicesOf(g, at[1]);
        setSides(g, p, g.sideLeft->at(side[0]) * unit, g.sideRight->at(side[1]) * unit);
    } else {
        p.apart_m = g.apart.at(at[1]) * unit;
    }
    return p;
}

double pairAngle_deg(const PairPlacement& p) {
    const double depth_m = p.seatFront_m - p.front_m;
    if (depth_m <= 0.0) return 180.0;
    return 2.0 * std::atan2(0.5 * p.apart_m, depth_m) * 180.0 / std::numbers::pi;
}

double pairAngle_deg(const PlacementGrid& g, const PairPlacement& p) {
    if (!p.seatAcross_m) return pairAngle_deg(p);
    const double depth_m = p.seatFront_m - p.front_m;
    if (depth_m <= 0.0) return 180.0;
    // The angle between the lines from the seat to each speaker, seen from above.
    const std::array<Point, 2> speakers = speakersOf(g, p);
    const double left = std::atan2(speakers[0].x_m - *p.seatAcross_m, depth_m);
    const double right = std::atan2(speakers[1].x_m - *p.seatAcross_m, depth_m);
    return (right - left) * 180.0 / std::numbers::pi;
}

void setSides(const PlacementGrid& g, PairPlacement& p, double left_m, double right_m) {
    p.apart_m = g.room.x_m - left_m - right_m;
    p.shift_m = 0.5 * (left_m - right_m);
}

std::array<Point, 2> speakersOf(const PlacementGrid& g, const PairPlacement& p) {
    const double centre_m = 0.5 * g.room.x_m + p.shift_m, half_m = 0.5 * p.apart_m;
    return {Point{centre_m - half_m, p.front_m, p.height_m}, Point{centre_m + half_m, p.front_m, p.height_m}};
}

std::vector<Point> seatsOf(const PlacementGrid& g, const PairPlacement& p) {
    const double main_m = p.seatAcross_m.value_or(0.5 * g.room.x_m + p.shift_m), z_m = g.seatHeight * g.metresPerUnit;
    std::vector<Point> seats{{main_m, p.seatFront_m, z_m}};
    for (double offset : g.seatOffsets) seats.push_back({main_m + offset * g.metresPerUnit, p.seatFront_m, z_m});
    return seats;
}

namespace {

// True when a point keeps at least the minimum distance from all six boundaries.
bool clearOfBoundaries(const RoomSize& room, const Point& p, double min_m) {
    // Strictly inside even with no minimum: on a boundary an image falls on the point.
    const auto enough = [need_m = min_m - kSlack_m](double distance_m) { return distance_m >= need_m && distance_m > 0.0; };
    return enough(p.x_m) && enough(room.x_m - p.x_m) && enough(p.y_m) && enough(room.y_m - p.y_m) && enough(p.z_m) &&
           enough(room.z_m - p.z_m);
}

} // namespace

LeftOut leftOutOf(const PlacementGrid& g, const PairPlacement& p) {
    const double min_m = g.minWall * g.metresPerUnit;
    for (const Point& speaker : speakersOf(g, p))
        if (!clearOfBoundaries(g.room, speaker, min_m)) return LeftOut::SpeakerNearBoundary;
    const double main_m = p.seatAcross_m.value_or(0.5 * g.room.x_m + p.shift_m), z_m = g.seatHeight * g.metresPerUnit;
    if (!clearOfBoundaries(g.room, {main_m, p.seatFront_m, z_m}, min_m)) return LeftOut::SeatNearBoundary;
    for (double offset : g.seatOffsets)
        if (!clearOfBoundaries(g.room, {main_m + offset * g.metresPerUnit, p.seatFront_m, z_m}, min_m))
            return LeftOut::SeatNearBoundary;
    if (p.seatFront_m - p.front_m <= kSlack_m) return LeftOut::SeatNotBehind;
    // Side distances that leave the speakers no room between them span no angle.
    if (p.apart_m <= kSlack_m) return LeftOut::Angle;
    const double angle_deg = pairAngle_deg(g, p);
    if (angle_deg < g.angleLow_deg - 1e-9 || angle_deg > g.angleHigh_deg + 1e-9) return LeftOut::Angle;
    return LeftOut::None;
}

std::string gridProblem(const PlacementGrid& g, const LengthText& lengthText) {
    if (!(g.room.x_m > 0.0) || !(g.room.y_m > 0.0) || !(g.room.z_m > 0.0) ||
        !std::isfinite(g.room.x_m + g.room.y_m + g.room.z_m))
        return "--size: the room's width, length and height must all be above 0";
    if (!(g.metresPerUnit > 0.0)) return "--units: the unit must be a positive length";
    if (g.sideLeft.has_value() != g.sideRight.has_value())
        return "--side-left and --side-right go together: give both, in place of --apart";
    const LengthRange one{0.0, 0.0, 1.0};
    const std::pair<const char*, const LengthRange*> ranges[] = {
        {"--front", &g.front},
        {"--apart", g.sideLeft ? &one : &g.apart},
        {"--side-left", g.sideLeft ? &*g.sideLeft : &one},
        {"--side-right", g.sideRight ? &*g.sideRight : &one},
        {"--height", &g.height},
        {"--seat-front", &g.seatFront},
        {"--seat-across", g.seatAcross ? &*g.seatAcross : &one}};
    for (const auto& [option, range] : ranges) {
        if (!std::isfinite(range->first) || !std::isfinite(range->last))
            return std::string(option) + ": the lengths must be finite";
        if (range->first > range->last)
            return std::string(option) + ": the range from " + lengthText(range->first) + " to " +
                   lengthText(range->last) + " runs backwards; give the smaller length first";
        if (range->first != range->last && !(range->step > 0.0 && std::isfinite(range->step)))
            return "--step: the step between lengths must be above 0, not " + lengthText(range->step);
    }
    if (const int64_t count = placementCount(g); count > kMaxPlacements)
        return "the ranges give " + (count >= kMaxPlacements * 4 ? "far more than " + std::to_string(kMaxPlacements)
                                                                 : std::to_string(count)) +
               " placements, more than the " + std::to_string(kMaxPlacements) +
               " a search takes; narrow a range or take a larger step";
    if (!(g.minWall >= 0.0) || !std::isfinite(g.minWall))
        return "--min-wall: the distance must be 0 or more, not " + lengthText(g.minWall);
    if (!(g.angleLow_deg >= 0.0 && g.angleHigh_deg <= 180.0 && g.angleLow_deg <= g.angleHigh_deg))
        return "--angle: give a range of degrees from 0 to 180, the smaller first";
    // The seats' height and their offsets are the same in every placement:
    // one that comes too near a boundary leaves the whole grid out.
    const double unit = g.metresPerUnit, min_m = g.minWall * unit;
    const double z_m = g.seatHeight * unit;
    if (!std::isfinite(z_m) || z_m < min_m - kSlack_m || g.room.z_m - z_m < min_m - kSlack_m)
        return "--seat-height: " + lengthText(g.seatHeight) + " is closer than " + lengthText(g.minWall) +
               " (--min-wall) to the floor or the ceiling of a room " + lengthText(g.room.z_m / unit) + " high";
    // Beside a seat that moves across, or a pair off the centre line, an
    // offset is judged placement by placement.
    for (double offset : g.seatAcross || g.sideLeft ? std::vector<double>{} : g.seatOffsets) {
        const double x_m = 0.5 * g.room.x_m + offset * unit;
        if (!std::isfinite(x_m) || x_m < min_m - kSlack_m || g.room.x_m - x_m < min_m - kSlack_m)
            return "--seat-offsets: a seat " + lengthText(offset) + " beside the centre line is closer than " +
                   lengthText(g.minWall) + " (--min-wall) to a side wall of a room " +
                   lengthText(g.room.x_m / unit) + " wide";
    }
    return {};
}

} // namespace muravel::room
