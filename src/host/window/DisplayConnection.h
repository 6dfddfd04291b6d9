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

// The time a display has to answer the connection before the program gives
// up on it: a display that takes the connection and then says nothing (a
// port that is not an X server, a server that hangs) would hold the start for
// ever. Its refusal is the same as that of no display.
inline constexpr int kDisplayDeadline_s = 5;

// While it lives, a watch over the start of the display: when the deadline
// passes first, it says that the display did not answer, naming the displays
// the environment gives, and ends the program with exit code 1. Nothing has
// been written or changed by then that the end would leave behind.
class DisplayDeadline {
public:
    DisplayDeadline(const char* x11Display, const char* waylandDisplay);
    ~DisplayDeadline();
    DisplayDeadline(const DisplayDeadline&) = delete;
    DisplayDeadline& operator=(const DisplayDeadline&) = delete;

private:
    struct Watch;
    Watch* watch_;
};

// The refusal the watch gives, without the program's name.
std::string displayTimeoutRefusal(const char* x11Display, const char* waylandDisplay);

} // namespace muravel::host::window
