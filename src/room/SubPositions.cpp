#include "room/SubPositions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace muravel::room {

namespace {

constexpr std::array<std::string_view, 4> kNames = {"corners", "midwalls", "both", "grid"};

// The lengths from `wall` up to `length - wall`, `step` apart; the last one
// counted where it misses the end by rounding only.
std::vector<double> along(double length_m, double wall_m, double step_m) {
    std::vector<double> at;
    const double span = length_m - 2.0 * wall_m;
    if (!(span >= 0.0) || !(step_m > 0.0)) return at;
    const auto count = size_t(std::floor(span / step_m * (1.0 + 1e-12))) + 1;
    for (size_t i = 0; i < count; ++i) at.push_back(wall_m + double(i) * step_m);
    return at;
}

} // namespace

std::optional<SubLayout> subLayoutOf(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return SubLayout(i);
    return std::nullopt;
}

std::string_view subLayoutName(SubLayout layout) { return kNames[size_t(layout)]; }

std::vector<Point> subPositions(const RoomSize& size, SubLayout layout, double wall_m, double height_m,
                                double step_m) {
    const double left = wall_m, right = size.x_m - wall_m, front = wall_m, back = size.y_m - wall_m;
    std::vector<Point> at;
    if (layout == SubLayout::Corners || layout == SubLayout::Both)
        at.insert(at.end(), {{left, front, height_m}, {right, front, height_m}, {left, back, height_m},
                             {right, back, height_m}});
    if (layout == SubLayout::Midwalls || layout == SubLayout::Both)
        at.insert(at.end(), {{size.x_m / 2.0, front, height_m}, {size.x_m / 2.0, back, height_m},
                             {left, size.y_m / 2.0, height_m}, {right, size.y_m / 2.0, height_m}});
    if (layout == SubLayout::Grid) {
        const std::vector<double> xs = along(size.x_m, wall_m, step_m), ys = along(size.y_m, wall_m, step_m);
        for (double y : {front, back})
            for (double x : xs) at.push_back({x, y, height_m});
        // The side walls between the front and the back lines.
        for (double x : {left, right})
            for (size_t i = 1; i < ys.size(); ++i)
                if (ys[i] < back - 1e-9 * size.y_m) at.push_back({x, ys[i], height_m});
    }
    // A room only twice `wall` across puts two candidates on one point: one is kept.
    std::vector<Point> distinct;
    for (const Point& p : at)
        if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
    return distinct;
}

} // namespace muravel::room
