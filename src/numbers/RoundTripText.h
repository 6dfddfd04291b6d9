#pragma once
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// The text of reals without std::to_chars and std::from_chars for floating
// point, which the web build's C++ library lacks: the same texts from the C
// library's printf and strtod. The native build uses the standard functions
// (RealText.h); its tests hold these to them.
namespace muravel::numbers {

namespace detail {

template <class Real>
Real readBack(const char* text) {
    if constexpr (sizeof(Real) == sizeof(float)) return std::strtof(text, nullptr);
    else return std::strtod(text, nullptr);
}

// The digits of `text` ("d.ddde+XX" as %e writes it) moved one unit of the
// last place up (+1) or down (-1), as %e would write that decimal; empty when
// the step leaves the digits' length (9.99 up, 1.00 down).
inline std::string stepLastDigit(const std::string& text, int step) {
    std::string s = text;
    const size_t e = s.find('e');
    size_t i = e;
    while (i-- > 0) {
        if (s[i] == '.' || s[i] == '-') continue;
        if (step > 0 && s[i] < '9') {
            ++s[i];
            return s;
        }
        if (step < 0 && s[i] > '0') {
            --s[i];
            if (i == size_t(s[0] == '-') && s[i] == '0') return {};
            return s;
        }
        s[i] = step > 0 ? '0' : '9';
    }
    return {};
}

// "1.25e+02", the digits of `value`, as fixed or scientific text, whichever
// is shorter (fixed on a tie), as to_chars writes a real without a format: a
// whole number written fixed past its digits has its exact digits.
inline std::string shortestForm(const std::string& scientific, double value) {
    const size_t e = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    const bool negative = scientific[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (scientific[i] != '.') digits += scientific[i];
    // The scientific form as to_chars writes it: no point for one digit.
    std::string science = negative ? "-" : "";
    science += digits.substr(0, 1);
    if (digits.size() > 1) science += "." + digits.substr(1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    science += tail;
    std::string fixedText = negative ? "-" : "";
    const int count = int(digits.size());
    if (exponent < 0) {
        fixedText += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= count) {
        fixedText += digits + std::string(size_t(exponent + 1 - count), '0');
        if (fixedText.size() <= science.size()) {
            char exact[320];
            std::snprintf(exact, sizeof exact, "%.0f", value);
            return exact;
        }
    } else {
        fixedText += digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
    }
    return fixedText.size() <= science.size() ? fixedText : science;
}

// The decimal text of `digits` digits nearest the value ("%.*e") that reads
// back as it, or empty: the nearest, or where the values that read back lie
// lopsided about it (at a power of two) a neighbour.
template <class Real>
std::string readingBack(Real value, int digits) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, double(value));
    if (readBack<Real>(text) == value) return text;
    for (int step : {-1, 1}) {
        std::string near = stepLastDigit(text, step);
        if (!near.empty() && readBack<Real>(near.c_str()) == value) return near;
    }
    return {};
}

} // namespace detail

// The shortest decimal text that reads back as the same value, the one
// nearest the value among those of that length, written as to_chars writes
// it: fixed or scientific, whichever is shorter. Every decimal of some
// digits is one of a digit more, so once a length reads back every longer
// one does: the shortest is found by halving the lengths.
template <class Real>
std::string roundTripText(Real value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    constexpr int kMostDigits = sizeof(Real) == sizeof(float) ? 9 : 17;
    int lo = 1, hi = kMostDigits;  // the shortest lies in [lo, hi]; hi reads back
    std::string found = detail::readingBack(value, hi);
    while (lo < hi) {
        const int middle = (lo + hi) / 2;
        std::string text = detail::readingBack(value, middle);
        if (text.empty()) {
            lo = middle + 1;
        } else {
            hi = middle;
            found = std::move(text);
        }
    }
    return detail::shortestForm(found, double(value));
}

// The decimal number at the start of text as from_chars reads it in its
// general format (an optional '-', digits with an optional point, an
// optional exponent; no '+', no blank, no hexadecimal): how many characters
// it took, 0 for none or a value beyond the doubles' range, and the value.
inline size_t readLeadingReal(std::string_view text, double& value) {
    size_t i = 0;
    const auto digitAt = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    if (i < text.size() && text[i] == '-') ++i;
    const size_t mantissaStart = i;
    size_t digits = 0;
    while (digitAt(i)) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (digitAt(i)) ++i, ++digits;
    }
    if (digits == 0) {
        // inf, infinity, nan as from_chars reads them.
        const std::string_view rest = text.substr(mantissaStart);
        const auto startsWith = [&](std::string_view word) {
            if (rest.size() < word.size()) return false;
            for (size_t k = 0; k < word.size(); ++k)
                if ((rest[k] | 0x20) != word[k]) return false;
            return true;
        };
        const bool negative = mantissaStart > 0;
        if (startsWith("infinity") || startsWith("inf")) {
            value = negative ? -HUGE_VAL : HUGE_VAL;
            return mantissaStart + (startsWith("infinity") ? 8 : 3);
        }
        if (startsWith("nan")) {
            value = negative ? -NAN : NAN;
            return mantissaStart + 3;
        }
        return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (digitAt(j)) {
            while (digitAt(j)) ++j;
            i = j;
        }
    }
    const std::string number(text.substr(0, i));
    errno = 0;
    const double read = std::strtod(number.c_str(), nullptr);
    // Out of range: beyond the largest double or below the least; a subnormal
    // value is read.
    if (errno == ERANGE && (read == 0.0 || std::isinf(read))) return 0;
    value = read;
    return i;
}

} // namespace muravel::numbers
