// The number reader of the entry fields on any text. Beyond "no fault": the
// scan ends inside the text; the checked reading, the scan and the reading
// that ends the program agree on overflow; and a text in the plain decimal
// form (sign, digits, one point, exponent, blanks anywhere) reads as the
// nearest integer, halves to even, of what the C library makes of the same
// characters, or overflows exactly when that lies outside 16 bits.
//
// Input: the text.
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "hardening/fuzzing/FuzzInputs.h"
#include "platform/Pc.h"
#include "shell/ReadNumber.h"

namespace muravel::hardening {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What a text in the decimal form reads as, by strtod: the blanks taken out,
// the exponent letter D made E. Empty for the "&" forms, which strtod does
// not know. `overflow` is set for a value beyond 16 bits.
std::optional<long> decimalOracle(std::string_view text, bool& overflow) {
    std::string plain;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') plain += c;
    if (!plain.empty() && plain[0] == '&') return std::nullopt;
    size_t at = 0;
    std::string number;
    if (at < plain.size() && (plain[at] == '+' || plain[at] == '-')) number += plain[at++];
    bool digit = false;
    bool point = false;
    for (; at < plain.size(); ++at) {
        if (isDigit(plain[at])) {
            digit = true;
        } else if (plain[at] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number += plain[at];
    }
    overflow = false;
    if (!digit) return 0;
    std::string exponent;
    if (at < plain.size() && std::string_view("EeDd").find(plain[at]) != std::string_view::npos) {
        ++at;
        if (at < plain.size() && (plain[at] == '+' || plain[at] == '-')) exponent += plain[at++];
        std::string digits;
        for (; at < plain.size() && isDigit(plain[at]); ++at) digits += plain[at];
        // Beyond a few digits an exponent only says "zero" or "overflow".
        while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
        if (digits.size() > 6) digits = "999999";
        exponent += digits.empty() ? "0" : digits;
    }
    const std::string formed = exponent.empty() ? number : number + "e" + exponent;
    errno = 0;
    const double value = std::strtod(formed.c_str(), nullptr);
    // std::nearbyint rounds halves to even in the default rounding mode.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) {
        overflow = true;
        return std::nullopt;
    }
    return long(rounded);
}

} // namespace

std::string readNumberInput(FuzzInput input) {
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    const shell::NumberScan scan = shell::scanNumber(text);
    if (scan.end > text.size()) return "the number ends beyond the text";
    if (scan.value != shell::readNumberChecked(text)) return "the checked reading differs from the scan";
    bool threw = false;
    try {
        if (shell::readNumber(text) != scan.value) return "the reading differs from the scan";
    } catch (const platform::FatalError& error) {
        threw = true;
        if (std::string(error.what()) != "Overflow") return std::string("the reading failed with ") + error.what();
    }
    if (threw != !scan.value) return "the reading ends the program other than exactly on overflow";

    if (std::fegetround() != FE_TONEAREST) return "the rounding mode changed";
    bool overflow = false;
    const std::optional<long> expected = decimalOracle(text, overflow);
    if (overflow && scan.value) return "a value beyond 16 bits was read as " + std::to_string(*scan.value);
    if (expected && (!scan.value || *scan.value != *expected))
        return "read as " + (scan.value ? std::to_string(*scan.value) : std::string("overflow")) + ", the C library makes it " +
               std::to_string(*expected);
    return {};
}

} // namespace muravel::hardening
