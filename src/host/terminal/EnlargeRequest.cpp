/*
 * Fills each line with as many whole words as fit, and starts every paragraph on a new line.
 */
#include "host/terminal/EnlargeRequest.h"

#include <sstream>

namespace muravel::host::terminal {

std::vector<std::string> enlargeRequest(int terminalColumns, int terminalRows, int width) {
    const std::string paragraphs[] = {
        "MURAVEL needs a terminal of 80 columns by 24 rows or more.",
        "This one has " + std::to_string(terminalColumns) + " by " + std::to_string(terminalRows) + ".",
        "Please enlarge the window; the program goes on when it fits.",
    };
    std::vector<std::string> lines;
    for (const auto& paragraph : paragraphs) {
        std::istringstream words(paragraph);
        std::string word, line;
        while (words >> word) {
            // The 1 is the joining space: at width 20, "MURAVEL needs a" (15) and "terminal" (8)
            // would make 24, so the word starts the next line. A word longer than the width stays
            // whole on its own line.
            if (!line.empty() && int(line.size() + 1 + word.size()) > width) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

} // namespace muravel::host::terminal
