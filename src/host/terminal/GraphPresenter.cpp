/*
 * Shows the graph by one of three methods behind the same calls. drawCells has to come first: it
 * fills the curses screen and, for sixel and kitty, builds the picture and keeps it. writePicture
 * then sends the kept bytes straight to the descriptor, so they can be sent again without another
 * drawCells. The text method does all its work in curses cells.
 */
#include "host/terminal/GraphPresenter.h"

#include <curses.h>

#include "host/terminal/TerminalColours.h"
#include "host/terminal/TerminalOutput.h"
#include "host/terminal/TextPicture.h"

namespace muravel::host::terminal {

namespace {

// Rows `fromRow` to the last shown of the graph in characters, rows above it
// blank.
void drawTextRows(const platform::PixelScreen& screen, TerminalColours& colours, int fromRow, int lastRow) {
    // The erase stands before the range check because a picture covering all the shown rows
    // (coveredRows 25, so fromRow 26) still needs blank cells under it.
    erase();
    if (fromRow > lastRow) return;
    const TextPicture picture = textPicture(screen);
    for (int row = fromRow; row <= lastRow; ++row)
        for (int column = 1; column <= 80; ++column) {
            // Rows and columns count from 1 and the picture is a flat list of 80 cells a row: row
            // 2, column 3 is cell 82.
            const PictureCell& cell = picture[size_t((row - 1) * 80 + (column - 1))];
            if (cell.character == U' ') continue;
            int pair = 0;
            unsigned attrs = 0;
            colours.pairFor(cell.colour, pair, attrs);
            const wchar_t text[2] = {wchar_t(cell.character), 0};
            cchar_t cc;
            // The pair travels as an int through the last argument, the ncurses form for extended
            // pairs, so the short pair argument is left at 0.
            setcchar(&cc, text, attrs, 0, &pair);
            mvadd_wch(row - 1, column - 1, &cc);
        }
}

class TextPresenter : public GraphPresenter {
public:
    explicit TextPresenter(TerminalColours& colours) : colours_(colours) {}
    void drawCells(const platform::PixelScreen& screen, const TerminalView& view) override {
        drawTextRows(screen, colours_, 1, view.shownRows());
    }
    void writePicture() override {}
    void hide() override {}

private:
    TerminalColours& colours_;
};

class SixelPresenter : public GraphPresenter {
public:
    SixelPresenter(TerminalColours& colours, int outFd) : colours_(colours), outFd_(outFd) {}
    void drawCells(const platform::PixelScreen& screen, const TerminalView& view) override {
        picture_ = sixelPicture(screen, view);
        drawTextRows(screen, colours_, picture_.coveredRows + 1, view.shownRows());
    }
    void writePicture() override { writeAll(outFd_, picture_.bytes); }
    // The image lives in the terminal's cells: the frontend's full repaint clears it.
    void hide() override { picture_ = {}; }

private:
    TerminalColours& colours_;
    int outFd_;
    PictureOutput picture_;
};

class KittyPresenter : public GraphPresenter {
public:
    explicit KittyPresenter(int outFd) : outFd_(outFd) {}
    void drawCells(const platform::PixelScreen& screen, const TerminalView& view) override {
        picture_ = kittyPicture(screen, view);
        erase();
    }
    void writePicture() override {
        writeAll(outFd_, picture_.bytes);
        shown_ = true;
    }
    // The image lies above the cells, where a clear of the screen may not reach.
    void hide() override {
        // The deletion is sent only if a picture was written since the last hide, so hiding twice
        // sends it once.
        if (shown_) writeAll(outFd_, kittyRemoval());
        shown_ = false;
        picture_ = {};
    }

private:
    int outFd_;
    PictureOutput picture_;
    bool shown_ = false;
};

} // namespace

// The text and sixel presenters keep a reference to colours, which must outlive them. outFd is
// kept as a plain number and not closed here, so it must stay open while pictures are written or
// removed.
std::unique_ptr<GraphPresenter> makeGraphPresenter(GraphicsMethod method, TerminalColours& colours, int outFd) {
    switch (method) {
    case GraphicsMethod::Sixel: return std::make_unique<SixelPresenter>(colours, outFd);
    case GraphicsMethod::Kitty: return std::make_unique<KittyPresenter>(outFd);
    case GraphicsMethod::Text: break;
    }
    return std::make_unique<TextPresenter>(colours);
}

} // namespace muravel::host::terminal
