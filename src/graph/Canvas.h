#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/AdapterProfile.h"

namespace muravel::graph {

// The pixel canvas the graph screen, the curve and the screen dump draw on,
// in one of the three graphics modes of the PC (its pixels live in
// platform::pc().graphics()). Coordinates are pixels from the top left;
// real coordinates are rounded to the nearest integer, halves to even.
// Every refusal ends the program with platform::FatalError
// "Illegal function call", as the PC's graphics package did.

// The text mode of the menu, as opposed to a GraphMode.
struct MenuTextMode {};

// A 16-bit line-style mask: each pixel of a line takes the top bit (1 draws,
// 0 leaves the pixel), then the mask rotates left by one.
constexpr uint16_t kSolid = 0xFFFF;

// What the canvas keeps between its operations on one screen; whether the PC
// shows graphics, and in which mode, the canvas reads from the machine.
struct CanvasState {
    uint8_t textColour = 15;
    int textRow = 1;     // 1 to 25
    int textColumn = 1;  // 1 to 80, or 81 after a character in column 80
    int lastX = 0;       // the last point referenced
    int lastY = 0;
    bool clipSet = false;  // false: the clip rectangle is the whole screen
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;  // inclusive
};
const CanvasState& canvasState();

// Switches to a graphics mode (refused where the adapter cannot show it) or
// back to the menu's text mode. The screen is cleared to colour 0, the clip
// becomes the whole screen, the text cursor goes to row 1 column 1, and the
// text colour to the mode's highest colour number.
void setScreenMode(platform::GraphMode mode);
void setScreenMode(MenuTextMode);

// Colour 0 on every pixel inside the clip rectangle; in text mode, the text
// screen cleared in the current text colours.
void clearScreen();

// The 16-colour mode only: the text colour and, when given, the palette
// colour shown for colour number 0 (left as it was otherwise). Refused in the
// two-colour modes and for colours outside 0 to 15.
void setTextColour(int foreground, std::optional<int> background = std::nullopt);

// Moves the text cursor; rows 1 to 25 and columns 1 to 80, others refused.
void locate(int row, int column);

// Writes code page 437 text at the cursor, each character repainting its
// whole cell (glyph in the text colour, the rest colour 0). A text that does
// not fit on the rest of the row starts on column 1 of the next row, unless
// the cursor is in column 1 already; one that reaches column 80 goes on at
// the next row. With `newLine` the cursor then goes to column 1 of the next
// row. A row past 25 scrolls the screen up one text row.
void printText(std::string_view text, bool newLine);

// A line cut to the clip rectangle, drawn from its end with the smaller x (a
// vertical line from its first-given end) in `style`. Colours: 0 to 15 in the
// 16-colour mode, and in the two-colour modes any non-zero number draws the
// foreground; others are refused.
void drawLine(float x1, float y1, float x2, float y2, int colour, uint16_t style = kSolid);
// The outline of the rectangle with corners (x1, y1) and (x2, y2): the four
// sides, each a line of its own.
void drawBox(float x1, float y1, float x2, float y2, int colour, uint16_t style = kSolid);
void setPixel(float x, float y, int colour);
// A solid line from the last point referenced to (x, y).
void lineFromLastPoint(float x, float y, int colour);

// The clip rectangle in absolute screen pixels, edges included; the corners
// may come in any order. Refused when they share an x or a y or reach beyond
// the screen. It limits lines, boxes and pixels, never text.
void setClip(float x1, float y1, float x2, float y2);

// The colour number of a pixel; -1 for one off the screen.
int readPixel(int x, int y);

} // namespace muravel::graph
