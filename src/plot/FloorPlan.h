#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plot/Drawing.h"
#include "room/Geometry.h"

namespace muravel::plot {

// The room as plain values for its pictures, lengths in metres; lengthText
// writes a length in the user's unit.
struct FloorPlan {
    room::RoomSize size;
    std::vector<room::Point> speakers;  // the mains, then the subwoofers
    size_t subwoofers = 0;              // how many of the speakers, the last ones, are subwoofers
    std::vector<room::Point> seats;     // the first is the main seat the speakers face
    // What each boundary is, in the order of room::Boundary: "absorbs 0.1", "carpet".
    std::array<std::string, room::kBoundaryCount> boundaryText;
    std::function<std::string(double metres)> lengthText;
    std::string title;
};

// Where the room lies on the canvas: canvas = origin + metres * scale, y
// (from the front wall) downward in the view from above, z upward in the
// view from behind.
struct PlanView {
    double left = 0.0, top = 0.0, scale = 1.0;  // canvas units per metre
    Vec at(double x_m, double y_m) const { return {left + x_m * scale, top + y_m * scale}; }
};

// The room from above to scale, the front wall at the top and marked, each
// wall's length and what it is written along it, the speakers as symbols
// turned toward the main seat (a subwoofer as a box marked S), the seats,
// the stereo triangle of a pair of mains and its angle at the main seat, each position's distance to the nearest side
// wall and to the nearer of the front and back walls; and beside it the room
// from behind the seats (width and height) with the heights.
Drawing layoutFloorPlan(const FloorPlan& plan, double width, double height, TextWidth measure = textWidthEstimate);

// Where layoutFloorPlan puts the two views: from above (x across, y from the
// front wall downward) and from behind (canvas x = left + x_m * scale, canvas
// y = top + (height of the room - z_m) * scale).
struct FloorPlanViews {
    PlanView above, behind;
};
FloorPlanViews floorPlanViews(const FloorPlan& plan, double width, double height);

// A map of scores over the floor: each position's score as the colour of its
// cell, the colour scale in dB beside it, the best marked.
struct SeatMapLayer {
    std::vector<room::Point> positions;  // metres
    std::vector<double> score_db;        // by position; NaN where none was scored
    double step_m = 0.1;
    int64_t best = -1;
    std::string scoreTitle;  // the colour scale's title, its unit in it
    std::string bestText;    // what the best mark says
};

// The view from above with the map under the speakers; no seats.
Drawing layoutSeatMap(const FloorPlan& plan, const SeatMapLayer& map, double width, double height,
                      TextWidth measure = textWidthEstimate);
// Where layoutSeatMap puts the view from above.
PlanView seatMapView(const FloorPlan& plan, const SeatMapLayer& map, double width, double height,
                     TextWidth measure = textWidthEstimate);

// The angle two speakers span at a seat, seen from above, degrees.
double planAngle_deg(const room::Point& a, const room::Point& b, const room::Point& seat);

} // namespace muravel::plot
