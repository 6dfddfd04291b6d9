#include "host/window/DisplayConnection.h"

// Kept apart: the X11 headers SDL_syswm.h brings define macros (None, Bool,
// Status) that clash with ordinary names elsewhere.
#include <SDL.h>
#include <SDL_syswm.h>

namespace muravel::host::window {

int displayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

} // namespace muravel::host::window
