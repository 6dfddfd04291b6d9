/*
 * Lays out a text table: each column is as wide as its longest text, and the heading, unit and
 * cell rows all go through one lambda that pads, joins and trims them.
 */
#include "host/cli/TextColumns.h"

#include <algorithm>
#include <ostream>

namespace muravel::host {

void writeColumns(std::ostream& out, const std::vector<Column>& columns) {
    std::vector<size_t> width;
    for (const Column& c : columns) {
        size_t w = std::max(c.heading.size(), c.unit.size());
        for (const std::string& cell : c.cells) w = std::max(w, cell.size());
        width.push_back(w);
    }
    auto line = [&](auto cellOf) {
        std::string text;
        for (size_t i = 0; i < columns.size(); ++i) {
            const std::string cell = cellOf(columns[i]);
            if (i > 0) text += "  ";
            text += columns[i].left ? padRight(cell, width[i]) : padLeft(cell, width[i]);
        }
        // On a line of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
        // text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << '\n';
    };
    line([](const Column& c) { return c.heading; });
    line([](const Column& c) { return c.unit; });
    // The first column sets the number of rows, so every other column needs at least as many
    // cells.
    for (size_t row = 0; !columns.empty() && row < columns.front().cells.size(); ++row)
        line([row](const Column& c) { return c.cells[row]; });
}

std::string padLeft(std::string text, size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string padRight(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

} // namespace muravel::host
