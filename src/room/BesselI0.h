#pragma once
#include <cmath>

namespace muravel::room {

// The modified Bessel function of the first kind and order 0, I0(x), by its
// power series: the sum over k of (x/2)^2k / k!^2, until a term no longer
// changes the sum. Every term is positive, so the sum is as accurate as its
// terms (a few units in the last place for the window's arguments).
inline double besselI0Series(double x) {
    const double quarterSquare = x * x / 4.0;
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 500; ++k) {
        term *= quarterSquare / (double(k) * double(k));
        const double next = sum + term;
        if (next == sum) break;
        sum = next;
    }
    return sum;
}

// I0 of the late reflections' Kaiser window: the C++ library's where it has
// one, else the series (the web build's library has none).
inline double besselI0(double x) {
#if defined(__EMSCRIPTEN__)
    return besselI0Series(x);
#else
    return std::cyl_bessel_i(0.0, x);
#endif
}

} // namespace muravel::room
