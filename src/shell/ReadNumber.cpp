#include "shell/ReadNumber.h"

#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/Pc.h"

namespace muravel::shell {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool isTypeMark(char c) { return c == '%' || c == '&' || c == '!' || c == '#'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Nearest integer, a half to the even neighbour, whatever the rounding mode
// of the floating-point environment.
double roundHalfEven(double value) {
    const double down = std::floor(value);
    const double fraction = value - down;
    if (fraction > 0.5) return down + 1.0;
    if (fraction < 0.5) return down;
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

std::optional<int16_t> fitted(double value) {
    if (!(value >= -32768.0 && value <= 32767.0)) return std::nullopt;
    return int16_t(value);
}

// A cursor over the text that skips blanks before every look, as the decimal
// form allows them anywhere.
struct Reader {
    std::string_view text;
    std::size_t at = 0;

    char peek() {
        while (at < text.size() && isBlank(text[at])) ++at;
        return at < text.size() ? text[at] : '\0';
    }
    bool take(char c) {
        if (peek() != c || at >= text.size()) return false;
        ++at;
        return true;
    }
};

// "&H...", "&O..." or "&" and an octal digit; `at` is just after the "&".
NumberScan scanRadix(std::string_view text, std::size_t at) {
    NumberScan scan;
    int radix = 0;
    if (at < text.size() && (text[at] == 'H' || text[at] == 'h')) {
        radix = 16;
        ++at;
    } else if (at < text.size() && (text[at] == 'O' || text[at] == 'o')) {
        radix = 8;
        ++at;
    } else if (at < text.size() && isOctalDigit(text[at])) {
        radix = 8;
    }
    if (radix == 0) {
        scan.value = 0;
        scan.end = at;
        return scan;
    }
    // Saturates beyond 32 bits: every such pattern overflows either way.
    uint64_t pattern = 0;
    for (; at < text.size(); ++at) {
        const int digit = radix == 16 ? hexValue(text[at]) : (isOctalDigit(text[at]) ? text[at] - '0' : -1);
        if (digit < 0) break;
        scan.sawDigit = true;
        if (pattern <= 0xFFFFFFFFu) pattern = pattern * uint64_t(radix) + uint64_t(digit);
    }
    bool longMark = false;
    if (at < text.size() && isTypeMark(text[at])) {
        longMark = text[at] == '&';
        ++at;
    }
    scan.end = at;
    if (longMark) {
        if (pattern > 0xFFFFFFFFu) return scan;
        scan.value = fitted(double(int32_t(uint32_t(pattern))));
    } else {
        if (pattern > 0xFFFFu) return scan;
        scan.value = int16_t(uint16_t(pattern));
    }
    return scan;
}

// The magnitude from its digits: `digits` without leading zeros, the decimal
// point `pointAt` digits from their left, times ten to `exponent`.
double magnitudeOf(const std::string& digits, int64_t pointAt, int64_t exponent) {
    if (digits.empty()) return 0.0;
    // The leading digit stands for ten to `lead`. Below 0.1 the value rounds
    // to 0; from 100000 on it overflows; only the range between is formed.
    const int64_t lead = pointAt - 1 + exponent;
    if (lead < -1) return 0.0;
    if (lead > 5) return HUGE_VAL;
    const std::string formed = digits + "e" + std::to_string(lead + 1 - int64_t(digits.size()));
    // strtod rounds correctly in every C library this builds with (the web
    // build's C++ library reads no reals with from_chars); the text holds no
    // decimal point, so the locale cannot change what it reads.
    return std::strtod(formed.c_str(), nullptr);
}

} // namespace

NumberScan scanNumber(std::string_view text) {
    Reader in{text};
    if (in.peek() == '&') return scanRadix(text, in.at + 1);

    NumberScan scan;
    bool negative = false;
    if (in.take('-')) negative = true;
    else in.take('+');

    std::string digits;   // significant digits, leading zeros dropped
    int64_t pointAt = 0;  // digits of `digits` before the decimal point
    bool point = false;
    for (;;) {
        const char c = in.peek();
        if (isDigit(c)) {
            ++in.at;
            scan.sawDigit = true;
            if (digits.empty() && c == '0') {
                if (point) --pointAt;
                continue;
            }
            digits.push_back(c);
            if (!point) ++pointAt;
        } else if (c == '.' && !point) {
            ++in.at;
            point = true;
        } else {
            break;
        }
    }

    int64_t exponent = 0;
    const char letter = in.peek();
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
        ++in.at;
        bool negativeExponent = false;
        if (in.take('-')) negativeExponent = true;
        else in.take('+');
        while (isDigit(in.peek())) {
            // Far beyond any 16-bit value already; keep the count bounded.
            if (exponent < 100000) exponent = exponent * 10 + (in.text[in.at] - '0');
            ++in.at;
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (isTypeMark(in.peek())) ++in.at;
    scan.end = in.at;

    const double magnitude = magnitudeOf(digits, pointAt, exponent);
    if (std::isinf(magnitude)) return scan;
    const double rounded = roundHalfEven(magnitude);
    scan.value = fitted(negative ? -rounded : rounded);
    return scan;
}

std::optional<int16_t> readNumberChecked(std::string_view text) { return scanNumber(text).value; }

int16_t readNumber(std::string_view text) {
    const std::optional<int16_t> value = readNumberChecked(text);
    if (!value) throw platform::FatalError("Overflow");
    return *value;
}

} // namespace muravel::shell
