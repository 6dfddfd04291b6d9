/*
 * Guards the start of the window against a display that is missing or silent, and finds the
 * descriptor its events arrive on. displayRefusal judges the driver SDL ended up with, while
 * DisplayDeadline runs a thread beside the start that ends the process if the object is not
 * destroyed in time. Both word their message through displaysNamed.
 */
#include "host/window/DisplayConnection.h"

// Kept apart: the X11 headers SDL_syswm.h brings define macros (None, Bool,
// Status) that clash with ordinary names elsewhere.
#include <SDL_syswm.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/window/SdlLibrary.h"

namespace muravel::host::window {

namespace {

// An empty value counts as not set: ":0" and "" give "DISPLAY=:0, WAYLAND_DISPLAY is not set".
std::string displaysNamed(const char* x11Display, const char* waylandDisplay) {
    auto named = [](const char* name, const char* value) {
        return std::string(name) + (value && *value ? "=" + std::string(value) : std::string(" is not set"));
    };
    return named("DISPLAY", x11Display) + ", " + named("WAYLAND_DISPLAY", waylandDisplay);
}

} // namespace

std::string displayRefusal(const char* driver, const char* x11Display, const char* waylandDisplay) {
    // A null driver counts as showing nothing, and is tested first because strcmp needs a string.
    const bool shows = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
                       std::strcmp(driver, "evdev") != 0;
    if (shows) return {};
    return std::string("no display answered (") + displaysNamed(x11Display, waylandDisplay) + ")" +
           (driver ? std::string("; SDL fell back to its '") + driver + "' driver, which shows no window" : "");
}

std::string displayTimeoutRefusal(const char* x11Display, const char* waylandDisplay) {
    return "no display answered within " + std::to_string(kDisplayDeadline_s) + " seconds (" +
           displaysNamed(x11Display, waylandDisplay) + ")";
}

// Shared by the owner and the thread; started is written and read under mutex.
struct DisplayDeadline::Watch {
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    std::string message;
    std::thread thread;
};

DisplayDeadline::DisplayDeadline(const char* x11Display, const char* waylandDisplay) : watch_(new Watch) {
    // Composed before the thread starts, so that at the deadline it has only to be written out.
    watch_->message = "muravel: cannot open a window: " + displayTimeoutRefusal(x11Display, waylandDisplay) +
                      "\nmuravel: run muravel without --window to use the terminal\n";
    watch_->thread = std::thread([watch = watch_] {
        std::unique_lock lock(watch->mutex);
        // The predicate covers a start that finished before this wait began, as well as spurious
        // wake-ups.
        if (watch->done.wait_for(lock, std::chrono::seconds(kDisplayDeadline_s), [&] { return watch->started; }))
            return;
        // The display's library is still waiting inside its connection:
        // nothing to hand back, the process ends here.
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, watch->message.data(), watch->message.size());
        // Unlike exit, this runs no exit handlers or static destructors while another thread may
        // still be inside the display's library.
        _exit(1);
    });
}

DisplayDeadline::~DisplayDeadline() {
    {
        std::lock_guard lock(watch_->mutex);
        watch_->started = true;
    }
    watch_->done.notify_all();
    // The thread uses watch_ until it returns, so the join must come before the delete.
    watch_->thread.join();
    delete watch_;
}

int displayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL needs the version filled in before the call, to know the layout of the structure.
    SDL_VERSION(&info.version);
    if (sdl().SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

} // namespace muravel::host::window
