#include "room/BesselI0.h"

#include <gtest/gtest.h>

#include <cmath>

namespace muravel::room {
namespace {

// The series the web build takes for I0 agrees with the C++ library's over
// the Kaiser window's arguments (up to 9.25) and beyond, within 1e-14 of the
// value (against I0 to 40 digits the series is within 2e-15 from 0 to 30,
// the library's a little further off); and it has I0's closed values:
// I0(0) = 1, and I0(x) = 1 + x^2/4 + x^4/64 for a small x.
TEST(BesselI0, TheSeriesIsTheLibrarysFunction) {
    for (double x = 0.0; x <= 30.0; x += 0.01)
        EXPECT_NEAR(besselI0Series(x), std::cyl_bessel_i(0.0, x), 1e-14 * std::cyl_bessel_i(0.0, x)) << x;
    EXPECT_EQ(besselI0Series(0.0), 1.0);
    const double x = 1e-3;
    EXPECT_DOUBLE_EQ(besselI0Series(x), 1.0 + x * x / 4.0 + x * x * x * x / 64.0);
}

} // namespace
} // namespace muravel::room
