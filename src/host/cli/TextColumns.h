#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace muravel::host {

// The commands' tables: each column a heading, a unit under it and its cells,
// right-aligned unless `left`, two blanks apart, no blanks at a line's end.
struct Column {
    std::string heading, unit;
    bool left = false;
    std::vector<std::string> cells;
};

void writeColumns(std::ostream& out, const std::vector<Column>& columns);

// The text made `width` wide by blanks before or after it; a longer text
// stays whole.
std::string padLeft(std::string text, size_t width);
std::string padRight(std::string text, size_t width);

} // namespace muravel::host
