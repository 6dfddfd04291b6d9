#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace muravel::shell {

// Reading a 16-bit setting from the start of a text, the way the menu's entry
// fields are read ("33C" is 33, "4E2" is 400, "abc" is 0).
//
// Decimal form. Blanks, tabs and line feeds are skipped wherever they occur
// ("1 2" is 12). Then an optional "+" or "-", decimal digits with at most one
// decimal point, and an optional exponent: the letter E or D in either case,
// an optional sign and decimal digits (no digits after the letter means an
// exponent of 0, so "33D" is 33). The value is formed in double precision and
// rounded to the nearest integer, halves to the even neighbour ("12.5" is 12,
// "13.5" is 14, "-2.5" is -2). The first character that fits none of this
// ends the number and the rest is ignored; with no digit before it the value
// is 0. A second sign or decimal point ends the number too.
//
// Whole-number notations, only where the text starts (after blanks) with "&":
//   "&H" or "&h" and hexadecimal digits:      "&H1F" is 31;
//   "&O" or "&o" and octal digits, or "&" followed directly by an octal digit:
//                                             "&O17" and "&17" are 15.
// No blank is skipped from the "&" on ("&H 1F" is 0). A "&" followed by
// anything else, or a notation without digits, is 0. The digits are a 16-bit
// pattern in two's complement, as the PC's BASIC read them: "&H7FFF" is
// 32767, "&H8000" -32768, "&HFFFF" and "&O177777" -1; a pattern beyond 16
// bits ("&H10000") overflows. With the long-integer mark "&" after the digits
// they are a 32-bit pattern instead, so "&HFFFF&" is 65535 and overflows,
// while "&HFFFFFFFF&" is -1.
//
// Type marks: one of "%", "&", "!" or "#" right after a number (blanks
// allowed before it) belongs to the number and ends it; only the long mark
// after a hexadecimal or octal number changes the value, as said above.
// A "&" directly after a sign is such a mark, so "-&H10" is 0.
//
// Overflow: a value whose rounded result lies outside -32768..32767 ("32768",
// "40000", "1E9", "32767.5") is reported, never wrapped.

struct NumberScan {
    std::optional<int16_t> value;  // empty when the number overflows 16 bits
    bool sawDigit = false;         // a digit was part of the number
    std::size_t end = 0;           // index of the first character not taken
};

// The full reading: value or overflow, and where the number ended, so that a
// caller can check what follows it (the letter C or D of a distance, say).
NumberScan scanNumber(std::string_view text);

// The value, or empty when it overflows.
std::optional<int16_t> readNumberChecked(std::string_view text);

// The value; an overflow is the run-time error "Overflow"
// (platform::FatalError). Callers that must go on use readNumberChecked.
int16_t readNumber(std::string_view text);

} // namespace muravel::shell
