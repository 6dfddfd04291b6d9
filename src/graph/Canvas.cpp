#include "graph/Canvas.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "graph/GraphState.h"
#include "platform/Font.h"
#include "platform/Pc.h"
#include "numbers/Rounding.h"
#include "textui/TextColours.h"

namespace muravel::graph {

using platform::FatalError;
using platform::pc;
using platform::PixelScreen;
using numbers::roundHalfEven;

namespace {

constexpr int kTextRows = 25;
constexpr int kTextColumns = 80;

GraphState* current = nullptr;

// A pixel row or column beyond the 80 by 25 grid (the bottom of the 720x348
// mode's last row is cut) maps to no cell.
constexpr uint16_t kNoCell = 0xFFFF;

[[noreturn]] void illegalFunctionCall() { throw FatalError("Illegal function call"); }

PixelScreen& screen() { return pc().graphics(); }

bool twoColour() { return screen().colourCount == 2; }

void startCanvas();

// The canvas's own state (text colour and cursor, last point, clip) belongs to
// the screen the PC shows, which it reads from the machine itself: a screen
// set up since (power-on, a mode switch behind the canvas's back) starts the
// state afresh, so no operation can reach past the pixel memory.
CanvasState& canvas() {
    if (current->canvasScreen != pc().screenSetups()) startCanvas();
    return current->canvas;
}

bool graphicsShown() { return pc().inGraphicsMode(); }

// The colour number a pixel gets: in the two-colour modes every non-zero
// number is the one foreground colour.
uint8_t pixelColour(int colour) {
    if (colour < 0 || colour > 15) illegalFunctionCall();
    if (twoColour()) return colour != 0 ? 1 : 0;
    return uint8_t(colour);
}

void startCanvas() {
    current->canvas = CanvasState{};
    current->canvasScreen = pc().screenSetups();
    const PixelScreen& s = screen();
    current->canvas.textColour = uint8_t(s.colourCount == 2 ? 1 : 15);
    current->canvas.clipRight = s.width - 1;
    current->canvas.clipBottom = s.height - 1;
    // Before anything is drawn the last point is the middle of the screen.
    current->canvas.lastX = s.width / 2;
    current->canvas.lastY = s.height / 2;
    for (int x = 0; x < int(current->cells.columnOfX.size()); ++x) {
        const int column = x / std::max(s.cellWidth, 1);
        current->cells.columnOfX[size_t(x)] = x < s.width && column < kTextColumns ? uint16_t(column) : kNoCell;
    }
    for (int y = 0; y < int(current->cells.baseOfY.size()); ++y) {
        const int row = y / std::max(s.cellHeight, 1);
        current->cells.baseOfY[size_t(y)] = y < s.height && row < kTextRows ? uint16_t(row * kTextColumns) : kNoCell;
    }
}

// Sets one pixel that lies inside the clip rectangle; a printed text cell it
// falls in is marked as crossed by a line.
inline void putPixel(PixelScreen& s, int x, int y, uint8_t colour) {
    s.pixels[size_t(y) * size_t(s.width) + size_t(x)] = colour;
    const uint16_t column = current->cells.columnOfX[size_t(x)], base = current->cells.baseOfY[size_t(y)];
    if (column != kNoCell && base != kNoCell) {
        platform::GraphTextCell& cell = s.textCells[size_t(base + column)];
        if (cell.printed) cell.crossed = true;
    }
}

bool insideClip(int x, int y) {
    return x >= current->canvas.clipLeft && x <= current->canvas.clipRight && y >= current->canvas.clipTop && y <= current->canvas.clipBottom;
}

// Cohen-Sutherland: cuts the line to the clip rectangle, each cut point
// rounded to the nearest pixel. False when nothing of it is inside.
enum : unsigned { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };

unsigned outcode(int64_t x, int64_t y) {
    unsigned code = 0;
    if (x < current->canvas.clipLeft) code |= kLeft;
    else if (x > current->canvas.clipRight) code |= kRight;
    if (y < current->canvas.clipTop) code |= kAbove;
    else if (y > current->canvas.clipBottom) code |= kBelow;
    return code;
}

bool cutToClip(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2) {
    if (current->canvas.clipRight < current->canvas.clipLeft || current->canvas.clipBottom < current->canvas.clipTop) return false;
    unsigned code1 = outcode(x1, y1), code2 = outcode(x2, y2);
    while (true) {
        if ((code1 | code2) == 0) return true;
        if (code1 & code2) return false;
        const unsigned out = code1 ? code1 : code2;
        const double dx = double(x2 - x1), dy = double(y2 - y1);
        int64_t x = 0, y = 0;
        if (out & kAbove) {
            y = current->canvas.clipTop;
            x = x1 + roundHalfEven(dx * double(y - y1) / dy);
        } else if (out & kBelow) {
            y = current->canvas.clipBottom;
            x = x1 + roundHalfEven(dx * double(y - y1) / dy);
        } else if (out & kRight) {
            x = current->canvas.clipRight;
            y = y1 + roundHalfEven(dy * double(x - x1) / dx);
        } else {
            x = current->canvas.clipLeft;
            y = y1 + roundHalfEven(dy * double(x - x1) / dx);
        }
        if (out == code1) {
            x1 = x;
            y1 = y;
            code1 = outcode(x1, y1);
        } else {
            x2 = x;
            y2 = y;
            code2 = outcode(x2, y2);
        }
    }
}

inline uint16_t rotateLeft(uint16_t mask) { return uint16_t(mask << 1 | mask >> 15); }

// Bresenham from (x1, y1): one pixel per step along the longer axis. Both
// ends lie inside the clip rectangle.
void strokeLine(int x1, int y1, int x2, int y2, uint8_t colour, uint16_t style) {
    PixelScreen& s = screen();
    uint16_t mask = style;
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    int x = x1, y = y1;
    if (dx >= dy) {
        int d = 2 * dy - dx;
        for (int i = 0; i <= dx; ++i) {
            if (mask & 0x8000u) putPixel(s, x, y, colour);
            mask = rotateLeft(mask);
            if (d > 0) {
                y += sy;
                d -= 2 * dx;
            }
            d += 2 * dy;
            x += sx;
        }
    } else {
        int d = 2 * dx - dy;
        for (int i = 0; i <= dy; ++i) {
            if (mask & 0x8000u) putPixel(s, x, y, colour);
            mask = rotateLeft(mask);
            if (d > 0) {
                x += sx;
                d -= 2 * dy;
            }
            d += 2 * dx;
            y += sy;
        }
    }
}

void line(int x1, int y1, int x2, int y2, uint8_t colour, uint16_t style) {
    CanvasState& state = canvas();
    int64_t ax = x1, ay = y1, bx = x2, by = y2;
    if (cutToClip(ax, ay, bx, by)) {
        // From the end with the smaller x; a vertical line keeps its order.
        if (bx < ax) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        strokeLine(int(ax), int(ay), int(bx), int(by), colour, style);
        pc().markScreenChanged();
    }
    state.lastX = x2;
    state.lastY = y2;
}

// Repaints one text cell with a glyph and records it as printed.
void paintCell(int row, int column, uint8_t code) {
    PixelScreen& s = screen();
    const platform::CharacterSet& font = platform::characterSetOf(s.mode);
    const int x0 = (column - 1) * s.cellWidth, y0 = (row - 1) * s.cellHeight;
    const uint8_t colour = current->canvas.textColour;
    for (int y = 0; y < s.cellHeight && y0 + y < s.height; ++y) {
        const uint16_t bits = font.row(code, y);
        uint8_t* out = &s.at(x0, y0 + y);
        for (int x = 0; x < s.cellWidth && x0 + x < s.width; ++x)
            out[x] = (bits >> (s.cellWidth - 1 - x)) & 1u ? colour : 0;
    }
    platform::GraphTextCell& cell = s.cell(row, column);
    cell.character = code;
    cell.colour = colour;
    cell.printed = true;
    cell.crossed = false;
}

// The screen moves up one text row, the bottom row comes in blank.
void scrollUp() {
    PixelScreen& s = screen();
    const size_t rowBytes = size_t(s.width) * size_t(s.cellHeight);
    if (s.pixels.size() > rowBytes) {
        std::memmove(s.pixels.data(), s.pixels.data() + rowBytes, s.pixels.size() - rowBytes);
        std::fill(s.pixels.end() - long(rowBytes), s.pixels.end(), uint8_t(0));
    }
    std::copy(s.textCells.begin() + kTextColumns, s.textCells.end(), s.textCells.begin());
    std::fill(s.textCells.end() - kTextColumns, s.textCells.end(), platform::GraphTextCell{});
}

void nextRow() {
    current->canvas.textColumn = 1;
    if (current->canvas.textRow < kTextRows) ++current->canvas.textRow;
    else scrollUp();
}

} // namespace

GraphState& graphState() { return *current; }
void useGraphState(GraphState& state) { current = &state; }

const CanvasState& canvasState() { return canvas(); }

void setScreenMode(platform::GraphMode mode) {
    if (!pc().setGraphicsMode(mode)) illegalFunctionCall();
    startCanvas();
}

void setScreenMode(MenuTextMode) {
    pc().setTextMode();
    startCanvas();
}

void clearScreen() {
    CanvasState& state = canvas();
    if (!graphicsShown()) {
        textui::clearTextScreen();
        return;
    }
    PixelScreen& s = screen();
    for (int y = state.clipTop; y <= state.clipBottom; ++y)
        std::fill_n(&s.at(state.clipLeft, y), state.clipRight - state.clipLeft + 1, uint8_t(0));
    // A cell wholly cleared holds nothing any more; one cleared in part
    // no longer shows its character as printed.
    for (int row = 1; row <= kTextRows; ++row) {
        for (int column = 1; column <= kTextColumns; ++column) {
            platform::GraphTextCell& cell = s.cell(row, column);
            if (!cell.printed) continue;
            const int left = (column - 1) * s.cellWidth, top = (row - 1) * s.cellHeight;
            const int right = std::min(left + s.cellWidth, s.width) - 1;
            const int bottom = std::min(top + s.cellHeight, s.height) - 1;
            const bool overlaps = left <= state.clipRight && right >= state.clipLeft && top <= state.clipBottom &&
                                  bottom >= state.clipTop;
            const bool covered = left >= state.clipLeft && right <= state.clipRight && top >= state.clipTop &&
                                 bottom <= state.clipBottom;
            if (covered) cell = platform::GraphTextCell{};
            else if (overlaps) cell.crossed = true;
        }
    }
    pc().markScreenChanged();
}

void setTextColour(int foreground, std::optional<int> background) {
    CanvasState& state = canvas();
    if (!graphicsShown() || twoColour()) illegalFunctionCall();
    if (foreground < 0 || foreground > 15 || (background && (*background < 0 || *background > 15)))
        illegalFunctionCall();
    state.textColour = uint8_t(foreground);
    if (background) screen().background = uint8_t(*background);
    pc().markScreenChanged();
}

void locate(int row, int column) {
    CanvasState& state = canvas();
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) illegalFunctionCall();
    state.textRow = row;
    state.textColumn = column;
}

void printText(std::string_view text, bool newLine) {
    CanvasState& state = canvas();
    if (graphicsShown()) {
        if (!text.empty() && state.textColumn != 1 && state.textColumn - 1 + int(text.size()) > kTextColumns) nextRow();
        for (const char c : text) {
            // The cursor stays past the last column until a character needs
            // the next row, so text reaching column 80 does not scroll.
            if (state.textColumn > kTextColumns) nextRow();
            paintCell(state.textRow, state.textColumn, uint8_t(c));
            ++state.textColumn;
        }
        if (newLine) nextRow();
        pc().markScreenChanged();
    }
}

void drawLine(float x1, float y1, float x2, float y2, int colour, uint16_t style) {
    line(roundHalfEven(x1), roundHalfEven(y1), roundHalfEven(x2), roundHalfEven(y2), pixelColour(colour), style);
}

void drawBox(float x1, float y1, float x2, float y2, int colour, uint16_t style) {
    const int left = roundHalfEven(x1), top = roundHalfEven(y1), right = roundHalfEven(x2), bottom = roundHalfEven(y2);
    const uint8_t c = pixelColour(colour);
    line(left, top, right, top, c, style);
    line(right, top, right, bottom, c, style);
    line(right, bottom, left, bottom, c, style);
    line(left, bottom, left, top, c, style);
    current->canvas.lastX = right;
    current->canvas.lastY = bottom;
}

void setPixel(float x, float y, int colour) {
    CanvasState& state = canvas();
    const int px = roundHalfEven(x), py = roundHalfEven(y);
    const uint8_t c = pixelColour(colour);
    if (insideClip(px, py)) {
        putPixel(screen(), px, py, c);
        pc().markScreenChanged();
    }
    state.lastX = px;
    state.lastY = py;
}

void lineFromLastPoint(float x, float y, int colour) {
    CanvasState& state = canvas();
    line(state.lastX, state.lastY, roundHalfEven(x), roundHalfEven(y), pixelColour(colour), kSolid);
}

void setClip(float x1, float y1, float x2, float y2) {
    CanvasState& state = canvas();
    const PixelScreen& s = screen();
    int left = roundHalfEven(x1), top = roundHalfEven(y1), right = roundHalfEven(x2), bottom = roundHalfEven(y2);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (!graphicsShown() || left == right || top == bottom || left < 0 || top < 0 || right >= s.width ||
        bottom >= s.height)
        illegalFunctionCall();
    state.clipSet = true;
    state.clipLeft = left;
    state.clipTop = top;
    state.clipRight = right;
    state.clipBottom = bottom;
}

int readPixel(int x, int y) {
    const PixelScreen& s = screen();
    if (!graphicsShown() || !s.contains(x, y)) return -1;
    return s.at(x, y);
}

} // namespace muravel::graph
