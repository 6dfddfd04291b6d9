#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace muravel::platform {

class Pc;

// One cell of the text screen as the display shows it.
struct TextCell {
    uint8_t character = 0x20;
    uint8_t attribute = 0x07;
    friend bool operator==(const TextCell&, const TextCell&) = default;
};

// The 80x25 cells of the active page, as the display shows them.
std::vector<TextCell> visibleTextCells(const Pc& pc);
// The text screen as 25 lines of UTF-8 (code page 437 shown as Unicode).
std::string screenText(const Pc& pc);
// One row (1-based) as UTF-8, trailing blanks kept.
std::string screenRowText(const Pc& pc, int row);
// The attributes as 25 lines of 80 two-digit hexadecimal bytes.
std::string screenAttributes(const Pc& pc);

} // namespace muravel::platform
