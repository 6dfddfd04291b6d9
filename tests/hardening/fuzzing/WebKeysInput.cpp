// The web page's key mapping on any press the browser may report: the
// physical key's code (one of the table's, or any text), what the layout
// makes of it (a character, a composed one, a name, any text) and the
// modifiers. What must hold: no fault; a press gives at most one PC key, the
// same each time it is asked; a key the browser keeps gives the PC nothing;
// a plain press of a letter, digit or space key that types a printable ASCII
// character gives that character on that key.
//
// Input: presses, each a byte choosing the code (a high bit: the code as
// text up to a NUL instead), a byte of the modifiers, then the key's text up
// to a NUL.
#include <string>

#include "hardening/fuzzing/FuzzInputs.h"
#include "host/web/KeyTable.h"

namespace muravel::hardening {

namespace {

std::string textUpToNul(FuzzInput input, size_t& at, size_t longest) {
    std::string text;
    while (at < input.size() && input[at] != 0 && text.size() < longest) text += char(input[at++]);
    if (at < input.size() && input[at] == 0) ++at;
    return text;
}

bool typesItsCharacter(std::string_view code) {
    return code.starts_with("Key") || code.starts_with("Digit") || code == "Space";
}

} // namespace

std::string webKeysInput(FuzzInput input) {
    using host::web::Modifiers;
    const auto& table = host::web::keyTable();
    size_t at = 0;
    while (at + 2 <= input.size()) {
        const uint8_t selector = input[at++];
        const uint8_t bits = input[at++];
        std::string code;
        if (selector & 0x80) code = textUpToNul(input, at, 40);
        else code = std::string(table[selector % table.size()].code);
        const std::string key = textUpToNul(input, at, 40);
        const Modifiers modifiers{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
        const auto keys = host::web::keysOfPress(code, key, modifiers);
        std::string press = "the press of ";
        press.append(code).append(" as '").append(key).append("' with modifiers ").append(std::to_string(bits & 31));
        if (keys.size() > 1) return press + " gave " + std::to_string(keys.size()) + " keys";
        if (host::web::keysOfPress(code, key, modifiers) != keys) return press + " gave another key when asked again";
        if (host::web::browserKeepsKey(code, modifiers) && !keys.empty())
            return press + " is the browser's and gave the PC a key";
        const bool plain = (bits & 31) == 0 && key.size() == 1 && key[0] >= 0x20 && key[0] < 0x7F;
        if (plain && typesItsCharacter(code) && host::web::findKeyRow(code)) {
            if (keys.size() != 1 || keys[0].character != uint8_t(key[0]))
                return press + " did not type its character";
            if (keys[0].scan != host::web::findKeyRow(code)->pcScan) return press + " typed it on another key";
        }
    }
    return {};
}

} // namespace muravel::hardening
