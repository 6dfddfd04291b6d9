/*
 * Builds the character and scan code pairs of the PC keyboard from characters, function key
 * numbers and Alt or Ctrl combinations, and turns a written key script into a list of them. The
 * character table is the base: the plain, Alt and Ctrl builders find their scan codes through it,
 * apart from the keys that have codes of their own. The script reader sits on top, sending each
 * element to a builder or to the table of named keys. Nothing here keeps state between calls.
 */
#include "platform/Keys.h"

#include <array>
#include <cctype>
#include <cstring>

namespace muravel::platform {

namespace {

// Character -> scan code of the key that types it, US layout, set 1.
//                       key row    unshifted               shifted
struct KeyRow {
    uint8_t scan;
    char plain;
    char shifted;
};
constexpr KeyRow kKeyRows[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
};

struct NamedKey {
    const char* name;
    PcKey key;
};
// Names are matched exactly, case included. "lt" is needed because a bare '<' in a script opens a
// name.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", keys::Enter}, {"Esc", keys::Esc},   {"Tab", keys::Tab},     {"S-Tab", keys::ShiftTab},
    {"BS", keys::Backspace}, {"Up", keys::Up},    {"Down", keys::Down},   {"Left", keys::Left},
    {"Right", keys::Right}, {"Home", keys::Home}, {"End", keys::End},     {"PgUp", keys::PgUp},
    {"PgDn", keys::PgDn},   {"Ins", keys::Ins},   {"Del", keys::Del},     {"lt", {'<', 0x33}},
};

} // namespace

// These four are control characters too, so they must be tested before the Ctrl range below: 08h
// gives the Backspace key here, not H.
uint8_t scanCodeOfAscii(uint8_t character) {
    switch (character) {
    case 0x0D: return scan::Enter;
    case 0x1B: return scan::Esc;
    case 0x09: return scan::Tab;
    case 0x08: return scan::Backspace;
    default: break;
    }
    // Control characters map back to their letter's key: 03h becomes 'c', which gives 2Eh. The
    // nested call passes a letter, so it goes no deeper.
    if (character >= 1 && character <= 26) return scanCodeOfAscii(uint8_t('a' + character - 1));
    for (const auto& row : kKeyRows)
        if (row.plain == char(character) || row.shifted == char(character)) return row.scan;
    return 0;
}

PcKey asciiKey(uint8_t character) { return {character, scanCodeOfAscii(character)}; }

PcKey functionKey(int n) {
    // Only F1 to F10 have consecutive codes, so F10 is 3Bh + 9 = 44h, while F11 and F12 lie apart.
    // A number outside 1 to 12 ends up as F12, so callers check the range first.
    if (n >= 1 && n <= 10) return {0, uint8_t(scan::F1 + n - 1)};
    if (n == 11) return {0, scan::F11};
    return {0, scan::F12};
}

PcKey altKey(char letterOrDigit) {
    // The BIOS gives Alt with the top-row keys scan codes of their own,
    // 78h for Alt+1 up to 81h for Alt+0, then 82h and 83h for Alt+- and Alt+=.
    if (letterOrDigit >= '1' && letterOrDigit <= '9') return {0, uint8_t(0x78 + letterOrDigit - '1')};
    // Zero stands after 9 on the top row, so its code follows Alt+9's 80h and cannot come from the
    // formula above.
    if (letterOrDigit == '0') return {0, 0x81};
    if (letterOrDigit == '-') return {0, 0x82};
    if (letterOrDigit == '=') return {0, 0x83};
    return {0, scanCodeOfAscii(uint8_t(std::tolower(static_cast<unsigned char>(letterOrDigit))))};
}

// The argument must be a letter, as nothing checks it. The scan code is looked up from the letter,
// not from the control character: Ctrl+H gives 08h with H's 23h, where asciiKey(8) gives 08h with
// Backspace's 0Eh.
PcKey ctrlKey(char letter) {
    const int lower = std::tolower(static_cast<unsigned char>(letter));
    return {uint8_t(lower - 'a' + 1), scanCodeOfAscii(uint8_t(lower))};
}

// An empty script gives an empty list, not a failure. Any bad name discards the keys read so far.
std::optional<std::vector<PcKey>> parseKeyScript(std::string_view script) {
    std::vector<PcKey> result;
    for (size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c != '<') {
            // A character that no key of the table types is still accepted, with scan code 0. A
            // '>' outside a name is an ordinary character.
            result.push_back(asciiKey(uint8_t(c)));
            continue;
        }
        const size_t close = script.find('>', i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view name = script.substr(i + 1, close - i - 1);
        // Leaves i on the '>', so the loop's own step moves on to the character after it.
        i = close;
        bool found = false;
        for (const auto& named : kNamedKeys)
            if (name == named.name) {
                result.push_back(named.key);
                found = true;
            }
        if (found) continue;
        // A lone "F" is too short for this branch and fails below as an unknown name.
        if (name.size() >= 2 && name[0] == 'F') {
            int n = 0;
            for (char d : name.substr(1)) {
                if (!std::isdigit(static_cast<unsigned char>(d))) return std::nullopt;
                n = n * 10 + (d - '0');
            }
            if (n < 1 || n > 12) return std::nullopt;
            result.push_back(functionKey(n));
        } else if (name.size() == 3 && name[1] == '-' && std::isalnum(static_cast<unsigned char>(name[2]))) {
            if (name[0] == 'A') result.push_back(altKey(name[2]));
            else if (name[0] == 'C' && std::isalpha(static_cast<unsigned char>(name[2]))) result.push_back(ctrlKey(name[2]));
            else return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return result;
}

} // namespace muravel::platform
