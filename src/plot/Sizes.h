#pragma once
#include <algorithm>

namespace muravel::plot {

// Type and spacing of every picture: they grow with the canvas from the
// 1600 x 1000 design size, never below what a phone's screen still shows
// legibly at 800 x 500.
struct Sizes {
    double unit;    // canvas units per design pixel
    double title;   // the title's type
    double label;   // tick labels, axis titles, wall labels
    double legend;
    double small;   // mode labels, distances
    double pad;     // the gap between parts
    double line;    // a curve's width
};

inline Sizes sizesOf(double width, double height) {
    const double u = std::min(width / 1600.0, height / 1000.0);
    return {u, std::max(14.0, 28.0 * u), std::max(11.0, 21.0 * u), std::max(11.0, 21.0 * u),
            std::max(10.0, 17.0 * u), std::max(4.0, 14.0 * u), std::max(1.5, 3.0 * u)};
}

} // namespace muravel::plot
