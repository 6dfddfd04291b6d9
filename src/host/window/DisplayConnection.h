#pragma once

#include <string>

struct SDL_Window;

namespace muravel::host::window {

// The file descriptor of the window system connection a window's events
// arrive on, to wait on with poll() beside the signal pipe; -1 where the
// window system does not have one SDL hands out (then SDL's own wait is used).
int displayConnectionFd(SDL_Window* window);

// Why no window can be shown through the video driver SDL chose (its name,
// or null for none), with the displays the environment names; empty when it
// can. SDL falls back to drivers that draw into memory (offscreen, dummy)
// when no display answers: a window there would never be seen.
std::string displayRefusal(const char* driver, const char* x11Display, const char* waylandDisplay);

} // namespace muravel::host::window
