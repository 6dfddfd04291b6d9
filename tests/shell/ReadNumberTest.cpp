/*
 * Pins down how typed text becomes a 16-bit number. scanNumber reports the value, where the number
 * ended and whether it had digits; readNumberChecked gives an empty optional on overflow, and
 * readNumber throws a FatalError instead. The tables cover decimal, hexadecimal and octal forms,
 * and the single checks look at the end position and the digit flag, which the value alone does
 * not show.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Pc.h"
#include "shell/ReadNumber.h"

using muravel::shell::readNumber;
using muravel::shell::readNumberChecked;
using muravel::shell::scanNumber;

namespace {

struct Case {
    const char* text;
    std::optional<int16_t> value;  // empty: overflow
};

// Comparing the described forms keeps an overflow apart from every number and makes a failure
// readable, for instance "overflow" against "32767".
std::string describe(const std::optional<int16_t>& v) { return v ? std::to_string(*v) : "overflow"; }

void expectReadings(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(describe(readNumberChecked(c.text)), describe(c.value)) << "text \"" << c.text << "\"";
}

// What the entry field hands over: six cells, letters in capitals.
TEST(ReadNumber, TheEntryExamplesAsTheFieldHoldsThem) {
    // Blanks between digits are skipped, so "1 2" is 12. D and E both begin an exponent: "3D2" is
    // 300, while "45D" has no exponent digits and stays 45. Halves go to the even neighbour, 12.5
    // to 12 and 13.5 to 14.
    expectReadings({
        {"33C   ", 33},
        {"45D   ", 45},
        {"33 C  ", 33},
        {"      ", 0},
        {"-5    ", -5},
        {"12.6  ", 13},
        {"12.5  ", 12},
        {"13.5  ", 14},
        {"-2.5  ", -2},
        {"ABC   ", 0},
        {"C33   ", 0},
        {"1 2   ", 12},
        {"4E2   ", 400},
        {"3D2   ", 300},
        {"32767 ", 32767},
        {"32768 ", std::nullopt},
    });
}

TEST(ReadNumber, DecimalFormsAndTheEdgesOfTheRange) {
    // The range is tested on the rounded value and not on the typed one. The exponent counts
    // before rounding as well: "0.05E1" is 0.5 and gives 0, and the 24 digits with E-23 are 1.23
    // and give 1.
    expectReadings({
        {"", 0},
        {"-32768", -32768},
        {"-32769", std::nullopt},
        {"32767.4", 32767},
        {"32767.5", std::nullopt},   // rounds to the even 32768
        {"-32768.5", -32768},        // rounds to the even -32768
        {"-32768.6", std::nullopt},
        {"32766.5", 32766},
        {"40000", std::nullopt},
        {"1E9", std::nullopt},
        {"1E99999999999999999999", std::nullopt},
        {"1E-99999999999999999999", 0},
        {"0.5", 0},
        {"1.5", 2},
        {".5", 0},
        {".51", 1},
        {"0.05E1", 0},
        {"000000000000000000000123", 123},
        {"123000000000000000000000E-23", 1},
        {"3.2767E4", 32767},
        {"327670E-1", 32767},
        {"+7", 7},
        {" \t\n- 1 2 . 5 e 1", -125},
        {"4e2", 400},
        {"3d2", 300},
        {"1E+2", 100},
        {"25E-1", 2},
        {"1E", 1},
        {"1E-", 1},
        {"E5", 0},
        {"1.2.3", 1},
        {"1E2.9", 100},
        {"+-5", 0},
        {"5-3", 5},
        {"-", 0},
        {".", 0},
        {"1,5", 1},
        {"\xB3" "12", 0},
    });
}

TEST(ReadNumber, TypeMarksBelongToTheNumberAndEndIt) {
    // Whatever follows a mark is ignored, so "1E2#5" is 100 and not 1E25.
    expectReadings({
        {"12%", 12},
        {"12&", 12},
        {"12.5!", 12},
        {"13.5#", 14},
        {"1E2#5", 100},
        {"12 %3", 12},
        {"-&H10", 0},
        {"%", 0},
    });
    // The end is an index into the text. In "12% C" it is just past the mark, at the blank; in "12
    // C" the blank has been skipped while looking for more digits, so the end is at the C.
    EXPECT_EQ(scanNumber("12% C").end, 3u);
    EXPECT_EQ(scanNumber("12 C").end, 3u);
}

TEST(ReadNumber, HexadecimalAndOctalAsSixteenBitPatterns) {
    // Without a trailing "&" the digits are a 16-bit pattern, so &HFFFF is -1. With it they are a
    // 32-bit pattern whose value must still fit 16 bits: &HFFFF7FFF& is -32769 and overflows,
    // while &HFFFF8000& is -32768 and fits. Leading zeros do not count towards the width.
    expectReadings({
        {"&H1F", 31},
        {"&h1f", 31},
        {"  &HFF", 255},
        {"&H7FFF", 32767},
        {"&H8000", -32768},
        {"&HFFFF", -1},
        {"&H0000FFFF", -1},
        {"&H10000", std::nullopt},
        {"&HFFFFFFFFFFFFFFFFFFFF", std::nullopt},
        {"&HFFFF%", -1},
        {"&HFFFF&", std::nullopt},  // a long 65535
        {"&HFFFFFFFF&", -1},
        {"&HFFFF8000&", -32768},
        {"&HFFFF7FFF&", std::nullopt},
        {"&H100000000&", std::nullopt},
        {"&HG", 0},
        {"&H", 0},
        {"&H 1F", 0},   // no blanks skipped after the "&"
        {"&H1 F", 1},
        {"&HFFG1", 255},
        {"&O17", 15},
        {"&o17", 15},
        {"&17", 15},
        {"&O77777", 32767},
        {"&O100000", -32768},
        {"&O177777", -1},
        {"&O200000", std::nullopt},
        {"&78", 7},
        {"&8", 0},
        {"&", 0},
        {"& 17", 0},
        {"&X1", 0},
    });
    // Both texts read as 0; only sawDigit tells a prefix without digits from a zero that was
    // typed.
    EXPECT_FALSE(scanNumber("&H").sawDigit);
    EXPECT_TRUE(scanNumber("&H0").sawDigit);
    EXPECT_EQ(scanNumber("&HFFFF& rest").end, 7u);
}

TEST(ReadNumber, ScanTellsWhereTheNumberEndedAndWhetherItHadDigits) {
    const auto floor = scanNumber("33C   ");
    EXPECT_EQ(floor.value, std::optional<int16_t>(33));
    EXPECT_EQ(floor.end, 2u);
    EXPECT_TRUE(floor.sawDigit);
    // D is an exponent letter, so it is part of the number.
    EXPECT_EQ(scanNumber("33D").end, 3u);
    EXPECT_FALSE(scanNumber("ABC").sawDigit);
    EXPECT_EQ(scanNumber("ABC").end, 0u);
    EXPECT_TRUE(scanNumber(".0").sawDigit);
    // An overflow still says where the number ended.
    const auto big = scanNumber("40000 X");
    EXPECT_FALSE(big.value);
    EXPECT_EQ(big.end, 6u);
}

TEST(ReadNumber, TheSixteenBitFormEndsWithOverflowOutsideTheRange) {
    EXPECT_EQ(readNumber("55D   "), 55);
    EXPECT_EQ(readNumber("&HFFFF"), -1);
    try {
        readNumber("40000");
        // Reached only when readNumber returned, so a missing error fails the test instead of
        // passing unnoticed.
        FAIL() << "no error for 40000";
    } catch (const muravel::platform::FatalError& error) {
        EXPECT_STREQ(error.what(), "Overflow");
    }
}

} // namespace
