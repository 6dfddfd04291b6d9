#pragma once
#include <charconv>
#include <cstdio>
#include <string>

#include "numbers/RoundTripText.h"

// The text of reals, for what the commands write. Apart from NumberText.h
// because the C++ library of the web build lacks to_chars for reals: there
// the same text comes from the C library (RoundTripText.h).
namespace muravel::numbers {

// The shortest decimal text that reads back as the same value: a float as a
// float, a double as a double.
#if defined(__EMSCRIPTEN__)
inline std::string shortest(float value) { return roundTripText(value); }
inline std::string shortest(double value) { return roundTripText(value); }
#else
inline std::string shortest(float value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}
inline std::string shortest(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}
#endif

// The value with a fixed number of decimals, rounded as printf rounds.
inline std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace muravel::numbers
