#pragma once
#include <charconv>
#include <string>

namespace muravel::host {

// The shortest decimal text that reads back as the same value, for every
// real a command writes to a CSV file: a float as a float, a double as a double.
inline std::string shortestText(float value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}
inline std::string shortestText(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

} // namespace muravel::host
