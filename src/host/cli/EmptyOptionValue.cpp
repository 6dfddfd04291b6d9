/*
 * Scans the argument words in order and reports the first long option whose only equals sign is
 * its last character.
 */
#include "host/cli/EmptyOptionValue.h"

#include <string_view>

namespace muravel::host {

std::optional<std::string> emptyOptionValue(int argc, const char* const* argv) {
    for (int n = 1; n < argc; ++n) {
        const std::string_view word = argv[n];
        if (word == "--") break;
        // --csv= is caught. --compare=floor= has an earlier equals sign, so it does carry a value
        // and passes.
        if (word.size() > 3 && word.starts_with("--") && word.ends_with('=') && word.find('=') == word.size() - 1)
            return std::string(word) + " gives the option no value; write " +
                   std::string(word.substr(0, word.size() - 1)) + " VALUE";
    }
    return std::nullopt;
}

} // namespace muravel::host
