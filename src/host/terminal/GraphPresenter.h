#pragma once
#include <memory>

#include "host/terminal/GraphPicture.h"
#include "host/terminal/TerminalCapabilities.h"
#include "platform/PixelScreen.h"

namespace muravel::host::terminal {

class TerminalColours;

// Shows the graph screen in the terminal while the PC is in a graphics mode.
// The same verbs for every method: the frontend has the presenter fill the
// curses screen, refreshes it, and then has the picture written past curses.
class GraphPresenter {
public:
    virtual ~GraphPresenter() = default;
    // Fills the curses screen: blank cells where the picture will lie, the
    // graph in characters elsewhere.
    virtual void drawCells(const platform::PixelScreen& screen, const TerminalView& view) = 0;
    // After curses has written its cells: the picture itself, needed when the
    // screen changed or curses repainted it.
    virtual void writePicture() = 0;
    // The graph is left: removes what curses does not know of. The frontend
    // then has curses clear and repaint the whole screen.
    virtual void hide() = 0;
};

// The presenter of a method, writing its pictures to `outFd`.
std::unique_ptr<GraphPresenter> makeGraphPresenter(GraphicsMethod method, TerminalColours& colours, int outFd);

} // namespace muravel::host::terminal
