/*
 * Holds the project's own conversions between reals and text to the standard library's:
 * roundTripText against to_chars, readLeadingReal against from_chars. Expected results are not
 * written down but asked of the library for each input, so new inputs can be added without working
 * out an answer. Edge values are listed by hand, and seeded random bits and ranges fill in the
 * rest.
 */
#include "numbers/RoundTripText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace muravel::numbers {
namespace {

// Without a precision, to_chars writes the shortest text that reads back as the same value. It
// adds no terminating zero, so the string is built from the range up to the returned end.
template <class Real>
std::string standardText(Real value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Copies the raw bytes, where a cast would convert the number. Bits must be at least as wide as
// Real, or the copy would read past it.
template <class Real, class Bits>
Real fromBits(Bits bits) {
    Real value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The web build's text of a real is to_chars' text, for values of every kind:
// the edges, powers of two (where the values that read back lie lopsided),
// whole numbers, the program's own frequencies and levels, and random bits.
TEST(RoundTripText, DoublesAreWrittenAsToCharsWritesThem) {
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.1 + 0.2, 1e21, 1e22, 1e23, 123456.0, 1234567.0,
                                  1e-5, 1e-7, 5e-324, std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                  9007199254740993.0, 299.99999999999994, 20.0, 343.0, -3.0103, 2.5e-5};
    // From the smallest subnormal, 2^-1074, to the largest power of two a double can hold.
    for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));
    for (int n = 1; n <= 2000; ++n) values.push_back(20.0 * std::pow(2.0, double(n) / 24.0));
    for (int n = -300; n <= 300; ++n) values.push_back(std::pow(10.0, double(n)));
    std::mt19937_64 random(29);
    for (int n = 0; n < 30000; ++n) {
        // Random bits spread the values over all exponents, which a uniform range would not.
        // Patterns with the top exponent are infinities or NaN and are left out.
        const double v = fromBits<double>(random());
        if (std::isfinite(v)) values.push_back(v);
    }
    std::uniform_real_distribution<double> level(-60.0, 30.0);
    for (int n = 0; n < 20000; ++n) values.push_back(level(random));
    size_t differing = 0;
    for (double v : values) {
        // The count goes up only when the texts differ, and it goes on past ten, so the log stays
        // short while the final check sees the full number. Comparing texts also catches a lost
        // sign on -0.
        if (roundTripText(v) != standardText(v) && differing++ < 10)
            ADD_FAILURE() << standardText(v) << " written as " << roundTripText(v);
    }
    EXPECT_EQ(differing, 0u);
}

TEST(RoundTripText, FloatsAreWrittenAsToCharsWritesThem) {
    // 16777217 is 2^24 + 1, one more than a float can hold exactly, so it is stored as 16777216.
    std::vector<float> values = {0.0f, -0.0f, 1.0f, 0.1f, 1e10f, 16777217.0f, std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::denorm_min(), 3.4028235e38f};
    for (int e = -149; e <= 127; ++e) values.push_back(std::ldexp(1.0f, e));
    std::mt19937 random(29);
    for (int n = 0; n < 30000; ++n) {
        // The generator's result type may be wider than 32 bits; the cast hands over just the four
        // bytes of a float.
        const float v = fromBits<float>(uint32_t(random()));
        if (std::isfinite(v)) values.push_back(v);
    }
    size_t differing = 0;
    for (float v : values) {
        if (roundTripText(v) != standardText(v) && differing++ < 10)
            ADD_FAILURE() << standardText(v) << " written as " << roundTripText(v);
    }
    EXPECT_EQ(differing, 0u);
}

// The web build's reading of a length's number takes what from_chars takes,
// no more: no '+', no blank, no hexadecimal, an exponent only when whole.
TEST(RoundTripText, LeadingRealsAreReadAsFromCharsReadsThem) {
    const char* const texts[] = {"2.6",   "-2.6",  ".5",    "5.",     "1e3",    "1e",    "1e+",   "1e-3m",
                                 "2.4m",  "0x10",  "+5",    " 5",     "-",      ".",     "-.",    "1.5e+2x",
                                 "96in",  "8'6\"", "1e400", "1e-400", "inf",    "-inf",  "nan",   "infinity",
                                 "INF",   "12abc", "007",   "1E5",    "3.0.1",  "-0",    "",      "e5",
                                 "1e-310", "4.9e-324", "2.2250738585072014e-308", "179769313486231570000e288"};
    for (const char* text : texts) {
        double standard = -7.0, ours = -7.0;
        const std::string_view view(text);
        const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), standard,
                                               std::chars_format::general);
        // An error, such as 1e400 being out of range, counts as nothing read. Otherwise the length
        // is what was used: 3 for "2.4m", 1 for "0x10", where reading stops at the x.
        const size_t standardUsed = ec == std::errc() ? size_t(end - view.data()) : 0;
        const size_t used = readLeadingReal(view, ours);
        EXPECT_EQ(used, standardUsed) << text;
        // NaN never equals itself, so for "nan" only the length is compared.
        if (used && standardUsed && !std::isnan(standard)) {
            EXPECT_EQ(ours, standard) << text;
        }
    }
}

} // namespace
} // namespace muravel::numbers
