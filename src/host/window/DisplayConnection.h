#pragma once

struct SDL_Window;

namespace muravel::host::window {

// The file descriptor of the window system connection a window's events
// arrive on, to wait on with poll() beside the signal pipe; -1 where the
// window system does not have one SDL hands out (then SDL's own wait is used).
int displayConnectionFd(SDL_Window* window);

} // namespace muravel::host::window
