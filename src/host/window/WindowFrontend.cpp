#include "host/window/WindowFrontend.h"

#include "host/window/SdlLibrary.h"
#include <poll.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/Signals.h"
#include "host/window/DisplayConnection.h"
#include "host/window/KeyTable.h"
#include "host/window/Picture.h"
#include "host/window/PictureScaler.h"
#include "host/window/ScreenImage.h"
#include "host/window/TextFont.h"
#include "platform/TextScreen.h"

namespace muravel::host::window {

namespace {

// The CRT controller turns the cursor on and off every 8 frames: about
// 133 ms at 60 Hz.
constexpr uint32_t kCursorBlink_ms = 133;
// Where the wait cannot watch the signal pipe, it wakes this often to see
// signals.
constexpr int kSignalCheck_ms = 250;
// While the program works it polls the keyboard; the window shows its
// progress at most this often.
constexpr uint32_t kProgressFrame_ms = 40;

class WindowFrontend final : public HostFrontend {
public:
    explicit WindowFrontend(SDL_Window* window) : window_(window) {}
    ~WindowFrontend() override { stop(); }

    void start() override;
    void stop() override;
    void waitForKey(platform::Pc& pc) override;
    void pollKeys(platform::Pc& pc) override;
    // What the host did (where a print went) shows in the window's title.
    void showStatus(const std::string& message) override {
        if (window_) sdl().SDL_SetWindowTitle(window_, ("MURAVEL: " + message).c_str());
    }

private:
    // Handles every event waiting; with a timeout (-1: none), then waits up
    // to that long for more, or a signal, and handles what came.
    void pump(platform::Pc& pc, int timeout_ms);
    void handle(const SDL_Event& event, platform::Pc& pc);
    void checkSignals();
    int waitTimeout(const platform::Pc& pc) const;
    bool cursorBlinkOn() const { return (sdl().SDL_GetTicks() / kCursorBlink_ms) % 2 == 0; }

    void present(platform::Pc& pc);
    // The source rectangles of the image the cursor's blink or move changed.
    void updateCursor(const platform::Pc& pc, std::vector<PictureRect>& changed);
    // Scales a part of the picture into the window's surface.
    void paint(SDL_Surface* surface, PictureRect area);

    SDL_Window* window_ = nullptr;
    PictureScaler scaler_;
    int scaledWidth_ = 0, scaledHeight_ = 0;  // the image size the scaler is set up for
    bool scaledSmooth_ = false;
    std::vector<uint32_t> staging_;
    int displayFd_ = -1;
    bool started_ = false;
    bool fullScreen_ = false;
    bool closeRequested_ = false;
    bool needsDraw_ = true;
    uint32_t lastFrame_ = 0;
    KeyInput keys_;

    // What the picture shows now.
    ScreenImage image_;
    std::vector<platform::TextCell> cells_;
    const GlyphSource* glyphs_ = nullptr;
    uint64_t shownVersion_ = ~uint64_t{0};
    bool shownGraphics_ = false;
    bool cursorDrawn_ = false;
    int cursorRow_ = 0, cursorColumn_ = 0;
    CursorLines cursorLines_;
};

void WindowFrontend::start() {
    if (started_) return;
    started_ = true;
    installSignalHandlers();
    sdl().SDL_ShowWindow(window_);
    sdl().SDL_RaiseWindow(window_);
    sdl().SDL_StartTextInput();
    displayFd_ = displayConnectionFd(window_);
}

void WindowFrontend::stop() {
    if (!window_) return;
    sdl().SDL_StopTextInput();
    sdl().SDL_DestroyWindow(window_);
    window_ = nullptr;
    sdl().SDL_Quit();
}

void WindowFrontend::checkSignals() {
    while (int sig = takeSignal()) {
        if (isTerminating(sig)) throw TerminatedBySignal{sig};
        if (sig == SIGTSTP) stopProcess();
        if (sig == SIGCONT) needsDraw_ = true;
    }
}

int WindowFrontend::waitTimeout(const platform::Pc& pc) const {
    const int idle = displayFd_ >= 0 ? -1 : kSignalCheck_ms;
    if (pc.inGraphicsMode() || !cursorLines_.visible) return idle;
    const int toToggle = int(kCursorBlink_ms - sdl().SDL_GetTicks() % kCursorBlink_ms);
    return idle < 0 || toToggle < idle ? toToggle : idle;
}

void WindowFrontend::waitForKey(platform::Pc& pc) {
    for (;;) {
        pump(pc, 0);
        checkSignals();
        // Closing the window is the menu's EXIT without its last screen; it
        // is taken only here, where the program waits and holds no file.
        if (closeRequested_) throw platform::ProgramExit{0};
        if (pc.keyWaiting()) return;
        present(pc);
        pump(pc, waitTimeout(pc));
    }
}

void WindowFrontend::pollKeys(platform::Pc& pc) {
    pump(pc, 0);
    checkSignals();
    if (sdl().SDL_GetTicks() - lastFrame_ >= kProgressFrame_ms) present(pc);
}

void WindowFrontend::pump(platform::Pc& pc, int timeout_ms) {
    SDL_Event event;
    while (sdl().SDL_PollEvent(&event)) handle(event, pc);
    if (timeout_ms == 0) return;
    if (displayFd_ >= 0) {
        // The queue is empty and the X connection read to its end, so what
        // comes next arrives on its socket. (SDL's own wait would also send
        // wake-up messages to the window over a second connection, which can
        // reach the server after the window is gone at exit and end the
        // process with an X error.)
        pollfd fds[2] = {{displayFd_, POLLIN, 0}, {signalPipe(), POLLIN, 0}};
        if (poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms) < 0 && errno != EINTR)
            throw std::runtime_error("cannot wait for the window's events");
    } else if (sdl().SDL_WaitEventTimeout(&event, timeout_ms)) {
        handle(event, pc);
    }
    while (sdl().SDL_PollEvent(&event)) handle(event, pc);
}

void WindowFrontend::handle(const SDL_Event& event, platform::Pc& pc) {
    std::vector<platform::PcKey> typed;
    switch (event.type) {
    case SDL_QUIT: closeRequested_ = true; break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: needsDraw_ = true; break;
        default: break;
        }
        break;
    case SDL_KEYDOWN:
        typed = keys_.keyDown(event.key.keysym);
        if (togglesFullScreen(event.key.keysym) && !event.key.repeat) {
            fullScreen_ = !fullScreen_;
            sdl().SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            needsDraw_ = true;
        }
        break;
    case SDL_TEXTINPUT: typed = keys_.textInput(event.text.text); break;
    default: break;
    }
    // A full buffer drops the key, as the PC's did.
    for (const auto& key : typed) pc.pushKey(key.character, key.scan);
}

void WindowFrontend::present(platform::Pc& pc) {
    if (!window_) return;
    const bool graphics = pc.inGraphicsMode();
    const bool changed = pc.screenVersion() != shownVersion_ || graphics != shownGraphics_;
    if (changed) {
        if (graphics) {
            renderGraphics(pc.graphics(), image_);
        } else {
            glyphs_ = &textModeGlyphs(pc.profile().monochromeController());
            cells_ = platform::visibleTextCells(pc);
            renderText(cells_, *glyphs_, image_);
        }
        cursorDrawn_ = false;
        shownVersion_ = pc.screenVersion();
        shownGraphics_ = graphics;
    }
    std::vector<PictureRect> cursorCells;
    if (!graphics) updateCursor(pc, cursorCells);
    if (!changed && cursorCells.empty() && !needsDraw_) return;

    SDL_Surface* surface = sdl().SDL_GetWindowSurface(window_);
    if (!surface || image_.width == 0) return;
    const PictureRect picture = pictureRect(surface->w, surface->h);
    // Text is smoothed where a pixel's edge falls inside a window pixel, so
    // the glyphs stay even at any size; graphics stay pixel-exact.
    const bool whole = changed || needsDraw_ || picture != scaler_.picture() || image_.width != scaledWidth_ ||
                       image_.height != scaledHeight_ || scaledSmooth_ == graphics;
    if (picture != scaler_.picture() || image_.width != scaledWidth_ || image_.height != scaledHeight_ ||
        scaledSmooth_ == graphics) {
        scaler_.setUp(image_.width, image_.height, picture, !graphics);
        scaledWidth_ = image_.width;
        scaledHeight_ = image_.height;
        scaledSmooth_ = !graphics;
    }
    if (whole) {
        sdl().SDL_FillRect(surface, nullptr, sdl().SDL_MapRGB(surface->format, 0, 0, 0));
        paint(surface, {0, 0, picture.w, picture.h});
        sdl().SDL_UpdateWindowSurface(window_);
    } else {
        std::vector<SDL_Rect> rects;
        for (const auto& cell : cursorCells) {
            const PictureRect area = scaler_.areaShowing(cell.x, cell.y, cell.w, cell.h);
            if (area.w <= 0 || area.h <= 0) continue;
            paint(surface, area);
            rects.push_back({picture.x + area.x, picture.y + area.y, area.w, area.h});
        }
        if (!rects.empty()) sdl().SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
    }
    needsDraw_ = false;
    lastFrame_ = sdl().SDL_GetTicks();
}

void WindowFrontend::updateCursor(const platform::Pc& pc, std::vector<PictureRect>& changed) {
    // The adapter's own character cell: 14 lines on the monochrome adapters,
    // 8 on the colour ones, whose BIOS shapes are set for it.
    const int adapterCell = pc.profile().monochromeController() ? 14 : 8;
    const CursorLines lines = cursorLines(pc.cursorStartLine(), pc.cursorEndLine(), adapterCell, glyphs_->cellHeight());
    const int row = pc.cursorRow(), column = pc.cursorColumn();
    const bool on = lines.visible && cursorBlinkOn();
    const bool moved = row != cursorRow_ || column != cursorColumn_ || lines.first != cursorLines_.first ||
                       lines.last != cursorLines_.last;
    const int cw = glyphs_->cellWidth(), ch = glyphs_->cellHeight();
    if (cursorDrawn_ && (!on || moved)) {
        renderCell(cells_, *glyphs_, cursorRow_, cursorColumn_, image_);
        changed.push_back({cursorColumn_ * cw, cursorRow_ * ch, cw, ch});
        cursorDrawn_ = false;
    }
    cursorRow_ = row;
    cursorColumn_ = column;
    cursorLines_ = lines;
    if (on && !cursorDrawn_ && row < kTextRows && column < kTextColumns) {
        drawCursor(cells_, *glyphs_, row, column, lines, image_);
        changed.push_back({column * cw, row * ch, cw, ch});
        cursorDrawn_ = true;
    }
}

void WindowFrontend::paint(SDL_Surface* surface, PictureRect area) {
    const PictureRect picture = scaler_.picture();
    staging_.resize(size_t(area.w) * size_t(area.h));
    scaler_.scale(image_, area, staging_.data(), area.w);
    if (SDL_MUSTLOCK(surface) && sdl().SDL_LockSurface(surface) != 0) return;
    auto* target = static_cast<uint8_t*>(surface->pixels) + size_t(picture.y + area.y) * size_t(surface->pitch) +
                   size_t(picture.x + area.x) * surface->format->BytesPerPixel;
    sdl().SDL_ConvertPixels(area.w, area.h, SDL_PIXELFORMAT_RGB888, staging_.data(), area.w * 4, surface->format->format,
                      target, surface->pitch);
    if (SDL_MUSTLOCK(surface)) sdl().SDL_UnlockSurface(surface);
}

} // namespace

std::unique_ptr<HostFrontend> makeWindowFrontend() {
    std::string why;
    if (!loadSdl(why)) {
        std::fprintf(stderr, "muravel: the window needs SDL2, which cannot be loaded (%s); run it in the terminal\n",
                     why.c_str());
        return nullptr;
    }
    // Signals are the host's to answer (they end the run with the display
    // given back), not SDL's.
    sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The picture is scaled here and a blink updates one cell's pixels; the
    // window system's own buffer does that with no GPU (or GL emulation) work.
    sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int initialised = 0;
    {
        const DisplayDeadline deadline(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
        initialised = sdl().SDL_Init(SDL_INIT_VIDEO);
    }
    if (initialised != 0) {
        std::fprintf(stderr,
                     "muravel: cannot open a window: %s\n"
                     "muravel: is there a display (DISPLAY or WAYLAND_DISPLAY)? Without one, run muravel without "
                     "--window to use the terminal\n",
                     sdl().SDL_GetError());
        return nullptr;
    }
    const std::string refusal =
        displayRefusal(sdl().SDL_GetCurrentVideoDriver(), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (!refusal.empty()) {
        std::fprintf(stderr, "muravel: cannot open a window: %s\nmuravel: run muravel without --window to use the terminal\n",
                     refusal.c_str());
        sdl().SDL_Quit();
        return nullptr;
    }
    SDL_Rect usable{};
    int width = 0, height = 0;
    if (sdl().SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {};
    initialWindowSize(usable.w, usable.h, width, height);
    SDL_Window* window = sdl().SDL_CreateWindow("MURAVEL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "muravel: cannot open a window: %s\nmuravel: run muravel without --window to use the terminal\n",
                     sdl().SDL_GetError());
        sdl().SDL_Quit();
        return nullptr;
    }
    sdl().SDL_SetWindowMinimumSize(window, 320, 240);
    return std::make_unique<WindowFrontend>(window);
}

} // namespace muravel::host::window
