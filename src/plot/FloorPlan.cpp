/*
 * Turns a room in metres, its speakers, seats and scores into Drawing shapes, either as two views
 * side by side or as a map of scores with a colour scale. Both pictures first set margins aside
 * for labels and lengths, find the one scale at which the room fits what is left, and place it
 * with a PlanView. The view functions share that frame with the layouts, so a caller can place its
 * own points on a finished picture. drawViewFromAbove serves both pictures. The order of adding
 * matters: cells come before walls, and distance lines before the symbols they start from.
 */
#include "plot/FloorPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "plot/Palette.h"
#include "plot/Sizes.h"
#include "plot/Ticks.h"

namespace muravel::plot {

namespace {

const Colour kWallColour = Colour::hex(0x333333);
const Colour kFrontWallColour = Colour::hex(0xD55E00);  // vermillion: the wall behind the speakers
const Colour kSpeakerColour = Colour::hex(0x2B2B2B);
const Colour kDimensionColour = Colour::hex(0x7A7A7A);

// The arguments do not follow the order of TextShape's fields: bold comes right after size there,
// but last here, so that most callers can omit it together with the angle.
TextShape text(Vec at, std::string s, double size, const Colour& colour, HAlign h, VAlign v, double angle = 0.0,
               bool bold = false) {
    return TextShape{at, std::move(s), size, bold, colour, h, v, angle};
}

Vec plus(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec times(Vec a, double k) { return {a.x * k, a.y * k}; }

// A speaker seen from above: a box turned so its front faces `toward`, with
// a wedge on the front.
void drawSpeaker(Drawing& d, Vec centre, Vec toward, double size, bool subwoofer) {
    double dx = toward.x - centre.x, dy = toward.y - centre.y;
    const double length = std::hypot(dx, dy);
    // Scaled to length one, since the offsets below multiply it by canvas sizes. A speaker exactly
    // on its target has no direction; it then faces down the canvas instead of dividing by zero.
    if (length > 0.0) dx /= length, dy /= length;
    else dx = 0.0, dy = 1.0;
    // The side vector is the front turned a quarter turn: front (0, 1) gives side (-1, 0). Both
    // have length one, so the box keeps its shape at any angle.
    const Vec front{dx, dy}, side{-dy, dx};
    const double halfWidth = size * 0.55, halfDepth = size * 0.42;
    PathShape box;
    // The corners go round the box, the two at the front and then the two at the back; in another
    // order the closed outline would cross itself.
    box.points = {plus(centre, plus(times(front, halfDepth), times(side, halfWidth))),
                  plus(centre, plus(times(front, halfDepth), times(side, -halfWidth))),
                  plus(centre, plus(times(front, -halfDepth), times(side, -halfWidth))),
                  plus(centre, plus(times(front, -halfDepth), times(side, halfWidth)))};
    box.closed = true;
    box.filled = true;
    box.fill = kSpeakerColour;
    box.pen = Pen{Colour::hex(0xFFFFFF), std::max(1.0, size * 0.06), {}};
    d.add(Role::Source, box);
    // A subwoofer radiates alike every way: a box without a front, marked.
    if (subwoofer) {
        d.add(Role::Source, text(centre, "S", size * 0.55, Colour::hex(0xFFFFFF), HAlign::Centre, VAlign::Middle, 0.0,
                                 true));
        return;
    }
    PathShape wedge;
    // The base lies on the box's front edge at 80 percent of its width, and the tip reaches 0.45
    // of the size beyond it. At size 40 the front edge is 16.8 from the centre and the tip 34.8.
    wedge.points = {plus(centre, plus(times(front, halfDepth), times(side, halfWidth * 0.8))),
                    plus(centre, times(front, halfDepth + size * 0.45)),
                    plus(centre, plus(times(front, halfDepth), times(side, -halfWidth * 0.8)))};
    wedge.closed = true;
    wedge.filled = true;
    wedge.fill = kSpeakerColour;
    wedge.stroked = false;
    d.add(Role::Source, wedge);
}

void drawSeat(Drawing& d, Vec centre, double radius, size_t index, double textSize) {
    CircleShape c;
    c.centre = centre;
    c.radius = radius;
    c.filled = true;
    // The colours repeat after eight seats, so the ninth looks like the first; the number written
    // on each, counted from 1, still tells them apart.
    c.fill = seriesColour(index);
    c.pen = Pen{Colour::hex(0xFFFFFF), std::max(1.0, radius * 0.15), {}};
    d.add(Role::Seat, c);
    d.add(Role::Seat, text(centre, std::to_string(index + 1), textSize, Colour::hex(0xFFFFFF), HAlign::Centre,
                           VAlign::Middle, 0.0, true));
}

// A distance along a thin line from a to b, its length written beside it:
// at the middle, or nearer an end where a symbol would cover the middle;
// upright for an up-and-down line.
// Labels placed so far, to keep the next one off them: where each is and
// half its length.
struct PlacedLabel {
    // The middle of the text as dimension estimates it, not the anchor the text is drawn from.
    Vec at;
    double half;
};

void dimension(Drawing& d, Vec a, Vec b, const std::string& label, double size, double lineWidth,
               const std::vector<Vec>& symbols = {}, double clearance = 0.0,
               std::vector<PlacedLabel>* placed = nullptr) {
    d.line(Role::Dimension, a, b, Pen{kDimensionColour, lineWidth, {3.0 * lineWidth, 2.0 * lineWidth}});
    // A line with equal extents, or of no length, counts as level and gets level text.
    const bool upright = std::fabs(b.y - a.y) > std::fabs(b.x - a.x);
    const double half = textWidthEstimate(label, size, false) / 2.0;
    // Where along the line and on which side: the first place clear of the
    // symbols and of the labels before it, else the one farthest from them.
    Vec best{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
    // Lower than any room a spot can have, so the first spot tried is taken even when it is
    // crowded.
    double bestSide = -1.0, bestRoom = -1e300;
    // Side -1 is above a level line or left of an upright one, 1 is below or right. The seven
    // spots along one side are tried before the other side, the middle first.
    for (double side : {-1.0, 1.0}) {
        for (double t : {0.5, 0.75, 0.25, 0.85, 0.15, 0.65, 0.35}) {
            const Vec at{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            const Vec centre = upright ? Vec{at.x + side * size * 0.8, at.y} : Vec{at.x, at.y + side * size * 0.8};
            double room = 1e300;
            // Measured from the point on the line, not from the label. With a clearance of 60, a
            // symbol 50 away leaves a room of -10. The symbol the line starts from is in the list
            // too, which pushes labels on short lines towards the far end.
            for (const Vec& s : symbols) room = std::min(room, std::hypot(s.x - at.x, s.y - at.y) - clearance);
            // Each label counts as a circle with half its length as radius, whichever way it is
            // turned. Two labels with halves of 20 at size 10 need their centres 43 apart.
            if (placed)
                for (const PlacedLabel& l : *placed)
                    room = std::min(room, std::hypot(l.at.x - centre.x, l.at.y - centre.y) - l.half - half -
                                              size * 0.3);
            // Only a strictly larger room replaces the best, so of equal spots the earlier one
            // stays.
            if (room > bestRoom) bestRoom = room, best = at, bestSide = side;
            // Every spot before this one had negative room, or the search would have ended there,
            // so this spot is also the best so far and the outer loop stops as well.
            if (room >= 0.0) break;
        }
        if (bestRoom >= 0.0) break;
    }
    const Vec centre = upright ? Vec{best.x + bestSide * size * 0.8, best.y} : Vec{best.x, best.y + bestSide * size * 0.8};
    // Recorded even when no clear spot was found, so that later calls with the same list avoid it.
    // Which labels get the best spots therefore depends on the order of the calls.
    if (placed) placed->push_back({centre, half});
    // The anchor is nearer the line than the centre used in the search, and the alignment makes
    // the text grow away from the line: bottom aligned on side -1, top aligned on side 1.
    if (upright)
        d.add(Role::Dimension, text({best.x + bestSide * size * 0.3, best.y}, label, size, kDimensionColour,
                                    HAlign::Centre, bestSide < 0 ? VAlign::Bottom : VAlign::Top, 90.0));
    else
        d.add(Role::Dimension, text({best.x, best.y + bestSide * size * 0.2}, label, size, kDimensionColour,
                                    HAlign::Centre, bestSide < 0 ? VAlign::Bottom : VAlign::Top));
}

// A wall's length: a line with end marks outside the wall, the length in
// its middle.
void wallLength(Drawing& d, Vec a, Vec b, const std::string& label, double size, double lineWidth, bool upright) {
    const Pen pen{kInk, lineWidth, {}};
    d.line(Role::Dimension, a, b, pen);
    // The label starts where the end marks stop, left of an upright line or below a level one, so
    // text and marks do not meet. The direction comes from the caller and is not worked out from
    // the points.
    const double tick = size * 0.35;
    if (upright) {
        d.line(Role::Dimension, {a.x - tick, a.y}, {a.x + tick, a.y}, pen);
        d.line(Role::Dimension, {b.x - tick, b.y}, {b.x + tick, b.y}, pen);
        d.add(Role::Dimension, text({a.x - tick, (a.y + b.y) / 2.0}, label, size, kInk, HAlign::Centre, VAlign::Bottom,
                                    90.0));
    } else {
        d.line(Role::Dimension, {a.x, a.y - tick}, {a.x, a.y + tick}, pen);
        d.line(Role::Dimension, {b.x, b.y - tick}, {b.x, b.y + tick}, pen);
        d.add(Role::Dimension,
              text({(a.x + b.x) / 2.0, a.y + tick}, label, size, kInk, HAlign::Centre, VAlign::Top));
    }
}

std::string boundaryLabel(const FloorPlan& plan, room::Boundary b, const char* name) {
    // The enum value is the index, so boundaryText must keep the order of room::Boundary. A back
    // wall with the text "carpet" becomes "back wall: carpet"; an empty text leaves the name
    // alone.
    const std::string& what = plan.boundaryText[size_t(b)];
    return what.empty() ? std::string(name) : std::string(name) + ": " + what;
}

std::string degrees(double v) {
    char t[32];
    std::snprintf(t, sizeof t, "%.1f\u00B0", v);
    return t;
}

// The room from above at a view: walls, lengths and what they are, the
// speakers and the stereo triangle; for the plan (not under a map) the seats
// too, and every position's distances to the walls.
void drawViewFromAbove(Drawing& d, const FloorPlan& plan, const PlanView& v, const Sizes& s, bool seats) {
    const double X = plan.size.x_m, Y = plan.size.y_m;
    const Vec tl = v.at(0, 0), br = v.at(X, Y);
    // Follows the picture's size but never goes below 2 canvas units, so walls stay visible in
    // small pictures.
    const double wall = std::max(2.0, 4.0 * s.unit);
    const Pen wallPen{kWallColour, wall, {}};
    d.rect(Role::Wall, tl.x, tl.y, br.x - tl.x, br.y - tl.y, &wallPen, nullptr);
    // Laid over the top edge of the outline and 2.2 times as wide, so that it hides the grey
    // there.
    d.line(Role::Wall, tl, {br.x, tl.y}, Pen{kFrontWallColour, wall * 2.2, {}});

    // What each wall is, outside it; the lengths farther out.
    const double gap = s.pad * 0.8;
    d.add(Role::Wall, text({(tl.x + br.x) / 2.0, tl.y - wall - gap}, boundaryLabel(plan, room::Boundary::Front,
                                                                                  "FRONT WALL"),
                           s.label, kFrontWallColour, HAlign::Centre, VAlign::Bottom, 0.0, true));
    d.add(Role::Wall, text({(tl.x + br.x) / 2.0, br.y + wall + gap}, boundaryLabel(plan, room::Boundary::Back,
                                                                                  "back wall"),
                           s.label, kInk, HAlign::Centre, VAlign::Top));
    d.add(Role::Wall, text({tl.x - wall - gap, (tl.y + br.y) / 2.0}, boundaryLabel(plan, room::Boundary::Left,
                                                                                  "left wall"),
                           s.label, kInk, HAlign::Centre, VAlign::Bottom, 90.0));
    d.add(Role::Wall, text({br.x + wall + gap, (tl.y + br.y) / 2.0}, boundaryLabel(plan, room::Boundary::Right,
                                                                                  "right wall"),
                           s.label, kInk, HAlign::Centre, VAlign::Bottom, -90.0));
    // Clears the row of wall labels: with a label size of 10, a wall of 4 and a gap of 8, the
    // length lines run 33 units outside the room.
    const double lengthsAt = s.label * 1.3 + wall + gap * 2.0;
    wallLength(d, {tl.x, br.y + lengthsAt}, {br.x, br.y + lengthsAt}, plan.lengthText(X), s.label, s.line * 0.5,
               false);
    wallLength(d, {tl.x - lengthsAt, tl.y}, {tl.x - lengthsAt, br.y}, plan.lengthText(Y), s.label, s.line * 0.5,
               true);

    // Each position's distance to the nearest side wall and to the nearer of
    // the front and back walls.
    std::vector<room::Point> positions = plan.speakers;
    if (seats) positions.insert(positions.end(), plan.seats.begin(), plan.seats.end());
    // Symbols stand for 0.3 m but stay between 16 and 40 units. With a unit of 1, a scale of 100
    // gives 30, a scale of 200 is held at 40 and a scale of 30 is raised to 16.
    const double symbol = std::max(16.0 * s.unit, std::min(0.3 * v.scale, 40.0 * s.unit));
    std::vector<Vec> symbols;
    symbols.reserve(positions.size());
    // Collected for all positions before the first distance is drawn, so that labels also keep off
    // symbols which are drawn later.
    for (const room::Point& p : positions) symbols.push_back(v.at(p.x_m, p.y_m));
    std::vector<PlacedLabel> placed;
    for (const room::Point& p : positions) {
        if (!seats) break;
        const Vec at = v.at(p.x_m, p.y_m);
        // A position exactly in the middle measures to the left and front walls. In a room 4 m
        // wide, a seat at x = 3 is nearer the right wall and shows 1 m.
        const bool nearLeft = p.x_m <= X - p.x_m, nearFront = p.y_m <= Y - p.y_m;
        const double toSide = nearLeft ? p.x_m : X - p.x_m, toEnd = nearFront ? p.y_m : Y - p.y_m;
        dimension(d, at, v.at(nearLeft ? 0.0 : X, p.y_m), plan.lengthText(toSide), s.small, s.line * 0.4, symbols,
                  symbol * 1.5, &placed);
        dimension(d, at, v.at(p.x_m, nearFront ? 0.0 : Y), plan.lengthText(toEnd), s.small, s.line * 0.4, symbols,
                  symbol * 1.5, &placed);
    }

    // The stereo triangle of a pair, its angle at the main seat.
    const size_t mains = plan.speakers.size() - std::min(plan.subwoofers, plan.speakers.size());
    if (seats && mains == 2 && !plan.seats.empty()) {
        const Pen pen{Colour::hex(0x0072B2, 0.8), s.line * 0.6, {6.0 * s.unit, 4.0 * s.unit}};
        const Vec a = v.at(plan.speakers[0].x_m, plan.speakers[0].y_m);
        const Vec b = v.at(plan.speakers[1].x_m, plan.speakers[1].y_m);
        const Vec c = v.at(plan.seats[0].x_m, plan.seats[0].y_m);
        PathShape tri;
        tri.points = {a, b, c};
        tri.closed = true;
        tri.pen = pen;
        d.add(Role::Decoration, tri);
        // Below the seat, away from the speakers.
        const double away = c.y >= (a.y + b.y) / 2.0 ? 1.0 : -1.0;
        d.add(Role::Decoration, text({c.x + symbol * 0.5, c.y + away * (symbol * 0.5 + s.pad * 0.3)},
                                     degrees(planAngle_deg(plan.speakers[0], plan.speakers[1], plan.seats[0])),
                                     s.label, Colour::hex(0x0072B2), HAlign::Left,
                                     away > 0 ? VAlign::Top : VAlign::Bottom, 0.0, true));
    }
    // Without seats the speakers turn toward the middle of the back wall.
    const Vec mainSeat = plan.seats.empty() ? v.at(X / 2.0, Y) : v.at(plan.seats[0].x_m, plan.seats[0].y_m);
    // Subwoofers come last in the list, so an index from mains on is one. The symbols follow the
    // lines and the triangle, to cover their ends.
    for (size_t k = 0; k < plan.speakers.size(); ++k)
        drawSpeaker(d, v.at(plan.speakers[k].x_m, plan.speakers[k].y_m), mainSeat, symbol, k >= mains);
    // Counted down so that the main seat is added last and lies on top where seats overlap.
    // Testing before the decrement lets the unsigned index end at zero and copes with an empty
    // list.
    if (seats)
        for (size_t i = plan.seats.size(); i-- > 0;)
            drawSeat(d, v.at(plan.seats[i].x_m, plan.seats[i].y_m), symbol * 0.5, i, s.small);
}

// The canvas room the walls' labels and lengths take around a view.
struct Margins {
    double left, right, top, bottom;
};
Margins viewMargins(const Sizes& s) {
    // The wide line's width, as used for the front wall and the floor, is reserved on all four
    // sides, so one set of margins fits both views.
    const double wall = std::max(2.0, 4.0 * s.unit) * 2.2;
    const double band = s.label * 1.3 + wall + s.pad * 0.8;
    // Left and bottom get more because the length lines and their texts stand on those sides.
    return {band + s.label * 2.2, band + s.pad, band + s.pad, band + s.label * 2.4};
}

// Ticks for a colour scale: about five round values from lo to hi.
std::vector<double> scaleTicks(double lo, double hi) {
    std::vector<double> ticks;
    const double span = hi - lo;
    // A single value, or a span that is not a number, gives one tick; the logarithm below needs a
    // positive span.
    if (!(span > 0.0)) return {lo};
    // The step is the first of 1, 2, 5 or 10 times a power of ten that is not below a fifth of the
    // span. From 2.3 to 9.1 a fifth is 1.36, the step becomes 2 and the ticks are 4, 6 and 8.
    const double raw = span / 5.0, decade = std::pow(10.0, std::floor(std::log10(raw)));
    double step = decade;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= raw) {
            step = m * decade;
            break;
        }
    // The small slack at both ends keeps a tick that falls on lo or hi from being lost to
    // rounding.
    for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9; t += step) ticks.push_back(t);
    return ticks;
}

std::string scaleLabel(double v, double step) {
    char t[32];
    // Decimals follow the step, not the value, so all labels of one scale match: a step of 2
    // writes "4", a step of 0.5 writes "4.5".
    const int decimals = step >= 1.0 ? 0 : step >= 0.1 ? 1 : 2;
    std::snprintf(t, sizeof t, "%.*f", decimals, v);
    return t;
}

} // namespace

double planAngle_deg(const room::Point& a, const room::Point& b, const room::Point& seat) {
    // The vectors from the seat to the speakers give the cross and dot products, whose atan2 is
    // the signed angle; dropping the sign makes the order of the speakers irrelevant. A seat at
    // (0, 0) with speakers at (-1, 2) and (1, 2) gives -4 and 3, about 53.1 degrees.
    const double ax = a.x_m - seat.x_m, ay = a.y_m - seat.y_m, bx = b.x_m - seat.x_m, by = b.y_m - seat.y_m;
    return std::fabs(std::atan2(ax * by - ay * bx, ax * bx + ay * by)) * 180.0 / std::numbers::pi;
}

FloorPlanViews floorPlanViews(const FloorPlan& plan, double width, double height) {
    const Sizes s = sizesOf(width, height);
    const double X = plan.size.x_m, Y = plan.size.y_m, Z = plan.size.z_m;
    const double titleBottom = s.pad + s.title * 1.4;
    const Margins m = viewMargins(s);
    const double caption = s.label * 1.6;
    const double gap = s.pad * 3.0;
    // Both views share one scale, so the room's width looks the same in each. The width holds X
    // twice, and the height must hold the larger of depth and height. With 1000 by 600 units free
    // and a room 5 by 4 by 2.5 m, the limits are 100 and 150, and 100 is used.
    const double scale = std::min((width - 2.0 * (m.left + m.right) - gap) / (2.0 * X),
                                  (height - titleBottom - m.top - m.bottom - caption) / std::max(Y, Z));
    const double usedWidth = 2.0 * (m.left + m.right + X * scale) + gap;
    const double left = std::max(0.0, (width - usedWidth) / 2.0);
    FloorPlanViews views;
    views.above = PlanView{left + m.left, titleBottom + m.top, scale};
    // Past the first view's room and right margin, the gap, and then this view's own left margin.
    views.behind = PlanView{views.above.left + X * scale + m.right + gap + m.left, views.above.top, scale};
    return views;
}

Drawing layoutFloorPlan(const FloorPlan& plan, double width, double height, TextWidth measure) {
    (void)measure;
    const Sizes s = sizesOf(width, height);
    Drawing d;
    d.width = width;
    d.height = height;
    const double X = plan.size.x_m, Y = plan.size.y_m, Z = plan.size.z_m;
    const Margins m = viewMargins(s);
    // Taken from the same function callers use, so the positions it reports are the ones drawn
    // here.
    const FloorPlanViews views = floorPlanViews(plan, width, height);
    const double scale = views.above.scale;
    d.add(Role::Title, text({views.above.left, s.pad}, plan.title, s.title, kInk, HAlign::Left, VAlign::Top, 0.0, true));

    const PlanView& above = views.above;
    drawViewFromAbove(d, plan, above, s, true);
    d.add(Role::Title, text({above.left, above.top + Y * scale + m.bottom}, "From above, the front wall at the top",
                            s.label, kMutedInk, HAlign::Left, VAlign::Top));

    // From behind the seats: across and up, the floor at the bottom.
    const double sideLeft = views.behind.left, sideTop = views.behind.top;
    // PlanView::at does not fit here, since height grows upward and canvas y downward. In a room
    // 2.5 m high at a scale of 100, a point 1.2 m up lies 130 units below the ceiling.
    const auto side = [&](double x_m, double z_m) { return Vec{sideLeft + x_m * scale, sideTop + (Z - z_m) * scale}; };
    const double wall = std::max(2.0, 4.0 * s.unit);
    const Pen wallPen{kWallColour, wall, {}};
    d.rect(Role::Wall, sideLeft, sideTop, X * scale, Z * scale, &wallPen, nullptr);
    d.line(Role::Wall, side(0, 0), side(X, 0), Pen{kWallColour, wall * 2.2, {}});
    const double g = s.pad * 0.8;
    d.add(Role::Wall, text({sideLeft + X * scale / 2.0, sideTop - wall - g},
                           boundaryLabel(plan, room::Boundary::Ceiling, "ceiling"), s.label, kInk, HAlign::Centre,
                           VAlign::Bottom));
    d.add(Role::Wall, text({sideLeft + X * scale / 2.0, sideTop + Z * scale + wall * 2.2 + g},
                           boundaryLabel(plan, room::Boundary::Floor, "floor"), s.label, kInk, HAlign::Centre,
                           VAlign::Top));
    // Allows for the wide floor line. The height's line on the left is moved back in by one label
    // size, as this view has no wall label there to clear.
    const double lengthsAt = s.label * 1.3 + wall * 2.2 + g * 2.0;
    wallLength(d, {sideLeft, sideTop + Z * scale + lengthsAt}, {sideLeft + X * scale, sideTop + Z * scale + lengthsAt},
               plan.lengthText(X), s.label, s.line * 0.5, false);
    wallLength(d, {sideLeft - lengthsAt + s.label, sideTop}, {sideLeft - lengthsAt + s.label, sideTop + Z * scale},
               plan.lengthText(Z), s.label, s.line * 0.5, true);
    const double symbol = std::max(16.0 * s.unit, std::min(0.3 * scale, 40.0 * s.unit));
    std::vector<Vec> symbols;
    for (const room::Point& p : plan.speakers) symbols.push_back(side(p.x_m, p.z_m));
    for (const room::Point& p : plan.seats) symbols.push_back(side(p.x_m, p.z_m));
    std::vector<PlacedLabel> placed;
    // A height once for each place seen from behind: a seat behind another
    // stands where it does.
    std::vector<Vec> heightsAt;
    const auto heightOf = [&](const room::Point& p) {
        const Vec at = side(p.x_m, p.z_m);
        // Less than half a canvas unit apart counts as the same place, and the first one there
        // keeps the height. Speakers come first, so a seat seen at a speaker's place adds none.
        for (const Vec& h : heightsAt)
            if (std::hypot(h.x - at.x, h.y - at.y) < 0.5) return;
        heightsAt.push_back(at);
        dimension(d, at, side(p.x_m, 0.0), plan.lengthText(p.z_m), s.small, s.line * 0.4, symbols, symbol * 0.9,
                  &placed);
    };
    for (const room::Point& p : plan.speakers) {
        // Before the speaker's box, so that the box covers the upper end of the line.
        heightOf(p);
        const Vec c = side(p.x_m, p.z_m);
        const Pen edge{Colour::hex(0xFFFFFF), std::max(1.0, symbol * 0.06), {}};
        d.rect(Role::Source, c.x - symbol * 0.5, c.y - symbol * 0.6, symbol, symbol * 1.2, &edge, &kSpeakerColour);
    }
    for (size_t i = plan.seats.size(); i-- > 0;) {
        const room::Point& p = plan.seats[i];
        heightOf(p);
        drawSeat(d, side(p.x_m, p.z_m), symbol * 0.5, i, s.small);
    }
    d.add(Role::Title, text({sideLeft, sideTop + Z * scale + m.bottom}, "From behind the seats: width and height",
                            s.label, kMutedInk, HAlign::Left, VAlign::Top));
    return d;
}

namespace {

// The seat map's layout: the scores' range and ticks, and where the view
// from above lies.
struct SeatMapFrame {
    double lo = 0.0, hi = 0.0;
    std::vector<double> ticks;
    // Here left is the edge of the whole picture with its margins; the room's own left wall is at
    // view.left.
    double tickStep = 1.0, tickWidth = 0.0, barWidth = 0.0, left = 0.0;
    PlanView view;
};

SeatMapFrame seatMapFrame(const FloorPlan& plan, const SeatMapLayer& map, double width, double height,
                          TextWidth measure) {
    const Sizes s = sizesOf(width, height);
    const double X = plan.size.x_m, Y = plan.size.y_m;
    const double titleBottom = s.pad + s.title * 1.4 + s.label * 1.4;
    const Margins m = viewMargins(s);
    SeatMapFrame f;
    // Starting from infinities turned the wrong way, lo stays above hi when no score is finite or
    // the list is empty; the test below then sets both to 0.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double v : map.score_db)
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    if (!(lo <= hi)) lo = hi = 0.0;
    const std::vector<double> ticks = scaleTicks(lo, hi);
    const double tickStep = ticks.size() > 1 ? ticks[1] - ticks[0] : 1.0;
    double tickWidth = 0.0;
    // The widest tick label must be known before the scale, because the strip kept for the colour
    // scale takes width from the room.
    for (double t : ticks) tickWidth = std::max(tickWidth, measure(scaleLabel(t, tickStep), s.label, false));
    const double barWidth = s.label * 1.6;
    const double scaleWidth = s.pad * 3.0 + barWidth + s.pad + tickWidth + s.label * 2.0;
    const double caption = s.label * 1.6;
    const double scale = std::min((width - m.left - m.right - scaleWidth) / X,
                                  (height - titleBottom - m.top - m.bottom - caption) / Y);
    const double usedWidth = m.left + m.right + X * scale + scaleWidth;
    f.left = std::max(0.0, (width - usedWidth) / 2.0);
    f.lo = lo;
    f.hi = hi;
    f.ticks = ticks;
    f.tickStep = tickStep;
    f.tickWidth = tickWidth;
    f.barWidth = barWidth;
    f.view = PlanView{f.left + m.left, titleBottom + m.top, scale};
    return f;
}

} // namespace

PlanView seatMapView(const FloorPlan& plan, const SeatMapLayer& map, double width, double height, TextWidth measure) {
    // Pass the same measure as to layoutSeatMap: another one changes the tick widths, and with
    // them the scale and the place of the view.
    return seatMapFrame(plan, map, width, height, measure).view;
}

Drawing layoutSeatMap(const FloorPlan& plan, const SeatMapLayer& map, double width, double height,
                      TextWidth measure) {
    const Sizes s = sizesOf(width, height);
    Drawing d;
    d.width = width;
    d.height = height;
    const double X = plan.size.x_m, Y = plan.size.y_m;
    const Margins m = viewMargins(s);
    const SeatMapFrame f = seatMapFrame(plan, map, width, height, measure);
    const double lo = f.lo, hi = f.hi, tickStep = f.tickStep, tickWidth = f.tickWidth, barWidth = f.barWidth;
    const double left = f.left, scale = f.view.scale;
    const std::vector<double>& ticks = f.ticks;
    d.add(Role::Title, text({left + m.left, s.pad}, plan.title, s.title, kInk, HAlign::Left, VAlign::Top, 0.0, true));
    d.add(Role::Title, text({left + m.left, s.pad + s.title * 1.3}, map.scoreTitle, s.label, kMutedInk, HAlign::Left,
                            VAlign::Top));
    const PlanView& v = f.view;

    // The cells, each a step square about its position, a hair larger so
    // no seam shows between them.
    const double cell = map.step_m * scale;
    // When all scores are equal this gives 0, the low end's colour, instead of dividing by zero.
    // Cells and ticks both use it, which keeps them in step.
    const auto tOf = [&](double score) { return hi > lo ? (score - lo) / (hi - lo) : 0.0; };
    // Stops at the shorter list, so positions without a score are left out.
    for (size_t i = 0; i < map.positions.size() && i < map.score_db.size(); ++i) {
        if (!std::isfinite(map.score_db[i])) continue;
        const Vec c = v.at(map.positions[i].x_m, map.positions[i].y_m);
        const Colour fill = heatColour(tOf(map.score_db[i]));
        // Adds 0.35 on each side whatever the scale, so a cell of 10 units is drawn 10.7 wide.
        const double half = cell / 2.0 + 0.35;
        d.rect(Role::MapCell, c.x - half, c.y - half, 2.0 * half, 2.0 * half, nullptr, &fill);
    }
    drawViewFromAbove(d, plan, v, s, false);

    // A negative best means no mark; the sign is tested before the cast to unsigned.
    if (map.best >= 0 && size_t(map.best) < map.positions.size()) {
        const Vec c = v.at(map.positions[size_t(map.best)].x_m, map.positions[size_t(map.best)].y_m);
        const double r = std::max(9.0 * s.unit, std::min(cell * 0.9, 22.0 * s.unit));
        CircleShape ring;
        ring.centre = c;
        ring.radius = r;
        ring.pen = Pen{Colour::hex(0xFFFFFF), s.line * 1.6, {}};
        // Added twice, a wide white ring under a narrow black one, so that the mark shows on dark
        // and light cells alike.
        d.add(Role::Seat, ring);
        ring.pen = Pen{Colour::hex(0x000000), s.line * 0.7, {}};
        d.add(Role::Seat, ring);
        d.line(Role::Seat, {c.x - r * 0.5, c.y}, {c.x + r * 0.5, c.y}, Pen{Colour::hex(0x000000), s.line * 0.7, {}});
        d.line(Role::Seat, {c.x, c.y - r * 0.5}, {c.x, c.y + r * 0.5}, Pen{Colour::hex(0x000000), s.line * 0.7, {}});
        d.add(Role::Legend, text({left + m.left, v.top + Y * scale + m.bottom}, map.bestText, s.label, kInk,
                                 HAlign::Left, VAlign::Top, 0.0, true));
    }

    // The colour scale: low (best) at the bottom.
    const double barLeft = v.left + X * scale + m.right + s.pad * 3.0, barTop = v.top, barHeight = Y * scale;
    constexpr int kSteps = 64;
    for (int i = 0; i < kSteps; ++i) {
        // Each strip takes the colour at its middle, and strip 0 lies at the bottom. With a bar
        // 640 high it starts 630 below the top and is 10 high, plus a small overlap against seams.
        const Colour fill = heatColour((double(i) + 0.5) / kSteps);
        const double y0 = barTop + barHeight * (1.0 - double(i + 1) / kSteps);
        d.rect(Role::ColourScale, barLeft, y0 - 0.35, barWidth, barHeight / kSteps + 0.7, nullptr, &fill);
    }
    const Pen edge{kInk, s.line * 0.4, {}};
    // Drawn after the strips, so the outline lies over their overlapping ends.
    d.rect(Role::ColourScale, barLeft, barTop, barWidth, barHeight, &edge, nullptr);
    for (double t : ticks) {
        // For scores from 2.3 to 9.1 the tick at 4 gives 0.25, so it sits three quarters of the
        // way down, beside the colour its cells have.
        const double y = barTop + barHeight * (1.0 - tOf(t));
        d.line(Role::ColourScale, {barLeft + barWidth, y}, {barLeft + barWidth + s.pad * 0.5, y}, edge);
        d.add(Role::ColourScale, text({barLeft + barWidth + s.pad * 0.8, y}, scaleLabel(t, tickStep), s.label, kInk,
                                      HAlign::Left, VAlign::Middle));
    }
    d.add(Role::ColourScale, text({barLeft + barWidth + s.pad + tickWidth + s.label * 1.5, barTop + barHeight / 2.0},
                                  "dB, lower is better", s.label, kInk, HAlign::Centre, VAlign::Bottom, -90.0));
    return d;
}

} // namespace muravel::plot
