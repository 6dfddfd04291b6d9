// Lengths written back in the user's unit: the tape measure's forms for
// people, the shortest exact text for files and command lines.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "room/LengthText.h"
#include "room/Units.h"

using namespace muravel::room;

namespace {

// Lengths are turned into text and parsed again, with fixed tables for the exact wording and
// seeded random lengths for the round trip. The tape forms may lose up to half their step, while
// the exact forms must return the same double. Both rely on one helper that parses the text in the
// unit it was written for, so a form the parser refuses fails the test as well.
constexpr double kInch_m = 0.0254;

// A refused text is reported with the parser's message and comes back as NaN. NaN fails both <=
// and ==, so the caller's own check fails too and the loop goes on.
double readBack(const std::string& text, LengthUnit unit) {
    std::string error;
    const std::optional<double> v = parseLength(text, unit, error);
    EXPECT_TRUE(v.has_value()) << text << ": " << error;
    return v.value_or(NAN);
}

} // namespace

TEST(LengthText, TapeMeasureFormsInEachUnit) {
    struct Case {
        double metres;
        LengthUnit unit;
        const char* text;
    };
    // Imperial lengths round to sixteenths: 0.2 m is 7.874 inches, or 125.98 sixteenths, so 126 of
    // them give 7 7/8. Feet appear from 12 inches up, with the inches kept even when zero.
    // Negative lengths are in decimal inches for both units, and one that rounds to zero loses its
    // minus sign.
    const Case cases[] = {
        {1.382, LengthUnit::Metre, "1.382"},
        {2.5, LengthUnit::Metre, "2.5"},
        {3.0, LengthUnit::Metre, "3"},
        {0.0004, LengthUnit::Metre, "0"},
        {-0.0004, LengthUnit::Metre, "0"},
        {-0.6, LengthUnit::Metre, "-0.6"},
        {1.38430000003, LengthUnit::Metre, "1.384"},
        {1.382, LengthUnit::Centimetre, "138.2"},
        {0.9, LengthUnit::Centimetre, "90"},
        {1.382, LengthUnit::Millimetre, "1382"},
        {102.5 * kInch_m, LengthUnit::Foot, "8'6 1/2\""},
        {102.5 * kInch_m, LengthUnit::Inch, "102 1/2\""},
        {205 * kInch_m, LengthUnit::Foot, "17'1\""},
        {96 * kInch_m, LengthUnit::Foot, "8'0\""},
        {0.2, LengthUnit::Foot, "7 7/8\""},   // 7.874 inches
        {0.2, LengthUnit::Inch, "7 7/8\""},
        {kInch_m / 16, LengthUnit::Inch, "1/16\""},
        {kInch_m / 40, LengthUnit::Inch, "0\""},
        {1.3843000000000003, LengthUnit::Foot, "4'6 1/2\""},
        {-0.6, LengthUnit::Foot, "-23.625\""},  // 23.622 inches
        {-0.0254, LengthUnit::Inch, "-1\""},
    };
    for (const Case& c : cases) EXPECT_EQ(tapeLength(c.metres, c.unit), c.text) << c.metres;
    EXPECT_EQ(tapeLengthWithUnit(1.382, LengthUnit::Metre), "1.382 m");
    EXPECT_EQ(tapeLengthWithUnit(1.382, LengthUnit::Centimetre), "138.2 cm");
    EXPECT_EQ(tapeLengthWithUnit(102.5 * kInch_m, LengthUnit::Foot), "8'6 1/2\"");
}

// Every form printed reads back as a length, to within half its step.
TEST(LengthText, TapeFormsReadBackToTheirRounding) {
    // The fixed seed gives the same lengths on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> length(-5.0, 30.0);
    for (int i = 0; i < 2000; ++i) {
        const double m = length(random);
        // The three metric units share a step of one millimetre, shown as three, one or no
        // decimals.
        for (const auto& [unit, step_m] : {std::pair{LengthUnit::Metre, 0.001}, {LengthUnit::Centimetre, 0.001},
                                           {LengthUnit::Millimetre, 0.001}, {LengthUnit::Foot, kInch_m / 16},
                                           {LengthUnit::Inch, kInch_m / 16}}) {
            const std::string text = tapeLength(m, unit);
            // The factor just above 1 leaves room for rounding in the parse and the subtraction
            // when a length lies almost midway between two steps.
            EXPECT_LE(std::fabs(readBack(text, unit) - m), step_m / 2 * (1 + 1e-9)) << m << " as " << text;
        }
    }
}

// The exact form reads back to the very same double, and is the shortest
// decimal that does.
TEST(LengthText, ExactFormsReadBackToTheSameDouble) {
    struct Case {
        const char* typed;
        LengthUnit unit;
        const char* exact;
    };
    // 42 inches is exactly 3.5 feet and is written so, but 38 inches is 3.1666... feet and keeps
    // its inches with a suffix.
    const Case cases[] = {
        {"0.1", LengthUnit::Metre, "0.1"},       {"2.6035", LengthUnit::Metre, "2.6035"},
        {"0.1", LengthUnit::Foot, "0.1"},        {"8.5", LengthUnit::Foot, "8.5"},
        {"102", LengthUnit::Inch, "102"},        {"33.3", LengthUnit::Centimetre, "33.3"},
        {"1e3mm", LengthUnit::Metre, "1"},       {"42in", LengthUnit::Foot, "3.5"},
        {"38in", LengthUnit::Foot, "38in"},      {"90cm", LengthUnit::Inch, "35.43307086614173"},
    };
    for (const Case& c : cases) {
        const double m = readBack(c.typed, c.unit);
        const ExactLength exact = exactLength(m, c.unit);
        EXPECT_EQ(exact.text, c.exact) << c.typed;
        // Bare means that no unit is written after the number. An m or an i occurs only in a
        // suffix here, never in the digits.
        EXPECT_EQ(exact.bare, std::string(c.exact).find_first_of("mi") == std::string::npos) << c.typed;
        EXPECT_EQ(readBack(exact.text, c.unit), m) << c.typed;
    }
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> length(-30.0, 30.0);
    for (int i = 0; i < 5000; ++i) {
        const double m = length(random);
        for (LengthUnit unit : {LengthUnit::Metre, LengthUnit::Centimetre, LengthUnit::Millimetre, LengthUnit::Foot,
                                LengthUnit::Inch}) {
            const std::string text = exactLength(m, unit).text;
            // Compared with == and no tolerance, since a change in the last bit is already a
            // failure.
            EXPECT_EQ(readBack(text, unit), m) << m << " as " << text;
        }
    }
}
