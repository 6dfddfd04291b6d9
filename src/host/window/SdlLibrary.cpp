/*
 * Loads SDL2 at run time and fills a table of function pointers through which the window code
 * calls it. loadSdl must succeed before sdl() is used, because the pointers are null until then.
 */
#include "host/window/SdlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace muravel::host::window {

namespace {

SdlLibrary library;
std::string failure;

void load() {
    // Kept for the rest of the run: SDL registers handlers of its own.
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        // The text must not be empty, since loadSdl takes an empty failure for success.
        failure = reason ? reason : "libSDL2-2.0.so.0 cannot be loaded";
        return;
    }
#define MURAVEL_SDL_FIND(name)                                                                                        \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                                    \
    if (!library.name) {                                                                                              \
        failure = "libSDL2-2.0.so.0 has no " #name;                                                                   \
        return;                                                                                                       \
    }
    MURAVEL_SDL_FUNCTIONS(MURAVEL_SDL_FIND)
    MURAVEL_SDL_FIND(SDL_GetWindowWMInfo)
#undef MURAVEL_SDL_FIND
}

} // namespace

const SdlLibrary* loadSdl(std::string& why) {
    static std::once_flag once;
    // The load is tried only once; later calls repeat its result and reason, even after a failure.
    std::call_once(once, load);
    why = failure;
    return failure.empty() ? &library : nullptr;
}

const SdlLibrary& sdl() { return library; }

} // namespace muravel::host::window
