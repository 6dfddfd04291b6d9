#pragma once
#include <string>

namespace muravel::numbers {

// The decimal text of an integer as the screens show it: a leading blank,
// or a minus sign for a negative value.
inline std::string decimalText(int value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

} // namespace muravel::numbers
