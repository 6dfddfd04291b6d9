#pragma once
#include <string>

#include "host/terminal/PictureScaling.h"
#include "host/terminal/TerminalCapabilities.h"
#include "platform/PixelScreen.h"

namespace muravel::host::terminal {

// The terminal as the graph is placed on it.
struct TerminalView {
    int rows = 25, cols = 80;
    CellSize cell;
    int sixelMaxWidth = 0, sixelMaxHeight = 0;  // 0: no limit known
    // The PC rows shown: all 25, or rows 1 to 24 on a terminal of 24 rows
    // (row 25 holds only the maker's notice on the menu, nothing on the graph).
    int shownRows() const { return rows >= 25 ? 25 : 24; }
};

// The largest cell a picture is made for: a terminal that reports more
// (a misreport, or an absurd font) gets a picture no larger than this.
inline constexpr int kMaxCellWidth = 64, kMaxCellHeight = 128;

// The picture's bytes for the terminal and the text rows it covers from the
// top; rows below it show the graph in characters.
struct PictureOutput {
    std::string bytes;
    int coveredRows = 25;
};

// The canvas scaled to the 80x25 cell area (so the graph's text rows fall on
// the terminal's), or at its own size when the cell size is unknown, and
// kept within the largest image the terminal takes. On a terminal of 24 rows
// only the canvas's top 24 text rows are shown.
IndexedImage pictureImage(const platform::PixelScreen& screen, const TerminalView& view, int maxWidth = 0,
                          int maxHeight = 0);

// Sixel at the top left. A sixel image moves the cursor below itself, and
// one that reaches the last row scrolls the screen, whatever DECSDM says in
// this terminal (its meaning has been read both ways), so on a terminal of
// exactly 25 rows the image stops at row 24; the graph never draws in row
// 25, which then shows in characters. The cursor is saved and restored
// around it, so curses' idea of the screen holds.
PictureOutput sixelPicture(const platform::PixelScreen& screen, const TerminalView& view);

// The id the graph's kitty image is sent under, so it can be replaced and deleted.
inline constexpr uint32_t kGraphImageId = 28021;

// The canvas as a PNG placed at the top left over the 80x25 cells: sent at
// the cell area's pixel size where that is known (scaled here, so no
// smoothing blurs a line), at its own size otherwise, which the terminal then
// stretches to the cells. An earlier picture is deleted first.
PictureOutput kittyPicture(const platform::PixelScreen& screen, const TerminalView& view);
std::string kittyRemoval();

} // namespace muravel::host::terminal
