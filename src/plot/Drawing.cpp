#include "plot/Drawing.h"

namespace muravel::plot {

double textWidthEstimate(const std::string& text, double size, bool bold) {
    // Characters, not bytes: a UTF-8 continuation byte adds none.
    size_t characters = 0;
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    return double(characters) * size * (bold ? 0.68 : 0.62);
}

} // namespace muravel::plot
