#include "host/terminal/GraphPresenter.h"

#include <curses.h>

#include "platform/CodePage437.h"

namespace muravel::host::terminal {

namespace {

// Shows the graph's text cells only, until pictures arrive.
class TextCellPresenter : public GraphPresenter {
public:
    void show(const platform::PixelScreen& screen, bool) override {
        erase();
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                const auto& cell = screen.cell(row, col);
                if (!cell.printed) continue;
                mvaddstr(row - 1, col - 1, platform::utf8(platform::cp437ToUnicode(cell.character)).c_str());
            }
    }
    void hide() override { erase(); }
};

} // namespace

std::unique_ptr<GraphPresenter> makeGraphPresenter() { return std::make_unique<TextCellPresenter>(); }

} // namespace muravel::host::terminal
