#pragma once
#include <charconv>
#include <cstdio>
#include <string>

// The text of reals, for what the commands write. Apart from NumberText.h
// because the C++ library of the web build lacks to_chars for reals.
namespace muravel::numbers {

// The shortest decimal text that reads back as the same value: a float as a
// float, a double as a double.
inline std::string shortest(float value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}
inline std::string shortest(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The value with a fixed number of decimals, rounded as printf rounds.
inline std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace muravel::numbers
