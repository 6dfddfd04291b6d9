#pragma once
#include <memory>

#include "platform/PixelScreen.h"

namespace muravel::host::terminal {

// Shows the graph screen in the terminal while the PC is in a graphics mode.
class GraphPresenter {
public:
    virtual ~GraphPresenter() = default;
    // Draws the screen; `changed` is false when only a repaint is asked for.
    virtual void show(const platform::PixelScreen& screen, bool changed) = 0;
    // The graph is left: no trace of the picture may remain.
    virtual void hide() = 0;
};

// The best presenter this terminal supports.
std::unique_ptr<GraphPresenter> makeGraphPresenter();

} // namespace muravel::host::terminal
