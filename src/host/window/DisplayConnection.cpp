#include "host/window/DisplayConnection.h"

// Kept apart: the X11 headers SDL_syswm.h brings define macros (None, Bool,
// Status) that clash with ordinary names elsewhere.
#include <SDL_syswm.h>

#include <cstring>

#include "host/window/SdlLibrary.h"

namespace muravel::host::window {

std::string displayRefusal(const char* driver, const char* x11Display, const char* waylandDisplay) {
    const bool shows = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
                       std::strcmp(driver, "evdev") != 0;
    if (shows) return {};
    auto named = [](const char* name, const char* value) {
        return std::string(name) + (value && *value ? "=" + std::string(value) : std::string(" is not set"));
    };
    return std::string("no display answered (") + named("DISPLAY", x11Display) + ", " +
           named("WAYLAND_DISPLAY", waylandDisplay) + ")" +
           (driver ? std::string("; SDL fell back to its '") + driver + "' driver, which shows no window" : "");
}

int displayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl().SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

} // namespace muravel::host::window
