#pragma once
#include <memory>

#include "host/HostFrontend.h"

namespace muravel::host::window {

// The PC's screen in a resizable window of its own, through SDL2: the text
// mode drawn from video memory with the code page 437 font and the blinking
// hardware cursor, the graphics modes pixel for pixel, both filling a 4:3
// picture; keys from the window's keyboard as (character, scan code) pairs.
// Closing the window ends the program as the menu's EXIT does.
//
// Answers nullptr, after saying why on stderr, where no window can be
// opened (no display).
std::unique_ptr<HostFrontend> makeWindowFrontend();

} // namespace muravel::host::window
