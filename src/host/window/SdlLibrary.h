#pragma once
#include <SDL.h>

#include <string>

// SDL_syswm.h brings the window systems' own headers and their macros, so
// the one function of it is declared below as it stands there.
struct SDL_SysWMinfo;

namespace muravel::host::window {

// The SDL2 functions the window frontend calls. The program does not link
// SDL2: the library and what it pulls in (the audio servers, X11, Wayland)
// are loaded at run time, and only when a window is asked for, so the
// terminal program and the commands start without them.
#define MURAVEL_SDL_FUNCTIONS(F)                                                                                      \
    F(SDL_ConvertPixels)                                                                                              \
    F(SDL_CreateWindow)                                                                                               \
    F(SDL_DestroyWindow)                                                                                              \
    F(SDL_FillRect)                                                                                                   \
    F(SDL_GetCurrentVideoDriver)                                                                                      \
    F(SDL_GetDisplayUsableBounds)                                                                                      \
    F(SDL_GetError)                                                                                                   \
    F(SDL_GetTicks)                                                                                                   \
    F(SDL_GetWindowSurface)                                                                                           \
    F(SDL_Init)                                                                                                       \
    F(SDL_LockSurface)                                                                                                \
    F(SDL_MapRGB)                                                                                                     \
    F(SDL_PollEvent)                                                                                                  \
    F(SDL_Quit)                                                                                                       \
    F(SDL_RaiseWindow)                                                                                                \
    F(SDL_SetHint)                                                                                                    \
    F(SDL_SetWindowFullscreen)                                                                                        \
    F(SDL_SetWindowMinimumSize)                                                                                       \
    F(SDL_SetWindowTitle)                                                                                             \
    F(SDL_ShowWindow)                                                                                                 \
    F(SDL_StartTextInput)                                                                                             \
    F(SDL_StopTextInput)                                                                                              \
    F(SDL_UnlockSurface)                                                                                              \
    F(SDL_UpdateWindowSurface)                                                                                        \
    F(SDL_UpdateWindowSurfaceRects)                                                                                   \
    F(SDL_WaitEventTimeout)

struct SdlLibrary {
// The argument is a function's name, which parentheses would not leave one.
#define MURAVEL_SDL_POINTER(name) decltype(&::name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
    MURAVEL_SDL_FUNCTIONS(MURAVEL_SDL_POINTER)
#undef MURAVEL_SDL_POINTER
    SDL_bool (*SDL_GetWindowWMInfo)(SDL_Window* window, SDL_SysWMinfo* info) = nullptr;
};

// Loads SDL2 (libSDL2-2.0.so.0) at the first call and finds every function
// above in it. Null where it cannot, with the loader's reason in `why`.
const SdlLibrary* loadSdl(std::string& why);

// The library once loadSdl has answered it; only for code that runs after.
const SdlLibrary& sdl();

} // namespace muravel::host::window
