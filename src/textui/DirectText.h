#pragma once
#include <cstdint>
#include <string_view>

namespace muravel::textui {

// Given as the attribute, a text operation writes only the characters and
// leaves every cell's colours as they were.
inline constexpr int16_t KeepAttribute = 0xFF;

// The text operations write straight into the first page of the text video
// memory; none moves the cursor. Texts are code page 437 bytes. Of style and
// attribute only the low byte counts.
void printAt(std::string_view text, int16_t row, int16_t column, int16_t attribute);
// Box border styles 1 single, 2 double, 3 double horizontal, 4 double
// vertical; any other low byte draws the border in that character.
void drawTextBox(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style, int16_t attribute);
void clearRegion(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attribute);

} // namespace muravel::textui
