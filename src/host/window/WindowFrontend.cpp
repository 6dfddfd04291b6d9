#include "host/window/WindowFrontend.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

#include "host/Signals.h"
#include "host/window/KeyTable.h"
#include "host/window/Picture.h"
#include "host/window/ScreenImage.h"
#include "host/window/TextFont.h"
#include "platform/TextScreen.h"

namespace muravel::host::window {

namespace {

// The CRT controller turns the cursor on and off every 8 frames: about
// 133 ms at 60 Hz.
constexpr uint32_t kCursorBlinkMs = 133;
// With nothing blinking, the wait still wakes this often to see signals.
constexpr int kSignalCheckMs = 250;
// While the program works it polls the keyboard; the window shows its
// progress at most this often.
constexpr uint32_t kProgressFrameMs = 40;

class WindowFrontend final : public HostFrontend {
public:
    WindowFrontend(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}
    ~WindowFrontend() override { stop(); }

    void start() override;
    void stop() override;
    void waitForKey(platform::Pc& pc) override;
    void pollKeys(platform::Pc& pc) override;

private:
    // Handles every event waiting; with a timeout, first waits up to that
    // long for one to arrive.
    void pump(platform::Pc& pc, int timeoutMs);
    void handle(const SDL_Event& event, platform::Pc& pc);
    void checkSignals();
    int waitTimeout(const platform::Pc& pc) const;
    bool cursorBlinkOn() const { return (SDL_GetTicks() / kCursorBlinkMs) % 2 == 0; }

    void present(platform::Pc& pc);
    void updateCursor(const platform::Pc& pc, std::vector<SDL_Rect>& dirty);
    bool upload(bool whole, const std::vector<SDL_Rect>& dirty);
    void draw();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;  // the picture at the adapter's resolution
    SDL_Texture* enlarged_ = nullptr;  // text enlarged by whole pixels
    int enlargedWidth_ = 0, enlargedHeight_ = 0;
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
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    SDL_StartTextInput();
}

void WindowFrontend::stop() {
    if (!window_) return;
    SDL_StopTextInput();
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    enlarged_ = texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
}

void WindowFrontend::checkSignals() {
    while (int sig = takeSignal())
        if (isTerminating(sig)) throw TerminatedBySignal{sig};
}

int WindowFrontend::waitTimeout(const platform::Pc& pc) const {
    if (pc.inGraphicsMode() || !cursorLines_.visible) return kSignalCheckMs;
    const uint32_t now = SDL_GetTicks();
    const int toToggle = int(kCursorBlinkMs - now % kCursorBlinkMs);
    return toToggle < kSignalCheckMs ? toToggle : kSignalCheckMs;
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
    if (SDL_GetTicks() - lastFrame_ >= kProgressFrameMs) present(pc);
}

void WindowFrontend::pump(platform::Pc& pc, int timeoutMs) {
    SDL_Event event;
    if (timeoutMs > 0 && SDL_WaitEventTimeout(&event, timeoutMs)) handle(event, pc);
    while (SDL_PollEvent(&event)) handle(event, pc);
}

void WindowFrontend::handle(const SDL_Event& event, platform::Pc& pc) {
    std::vector<platform::PcKey> typed;
    switch (event.type) {
    case SDL_QUIT: closeRequested_ = true; break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
        else needsDraw_ = true;  // exposed, resized, shown: draw the picture anew
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        shownVersion_ = ~uint64_t{0};  // the textures' contents are gone
        needsDraw_ = true;
        break;
    case SDL_KEYDOWN:
        typed = keys_.keyDown(event.key.keysym);
        if (togglesFullScreen(event.key.keysym) && !event.key.repeat) {
            fullScreen_ = !fullScreen_;
            SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            needsDraw_ = true;
        }
        break;
    case SDL_TEXTINPUT: typed = keys_.textInput(event.text.text); break;
    default: break;
    }
    // A full buffer drops the key, as the PC's did (with a beep).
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
    std::vector<SDL_Rect> dirty;
    if (!graphics) updateCursor(pc, dirty);
    if (!changed && dirty.empty() && !needsDraw_) return;
    if (!upload(changed, dirty)) return;
    draw();
}

void WindowFrontend::updateCursor(const platform::Pc& pc, std::vector<SDL_Rect>& dirty) {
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
        dirty.push_back({cursorColumn_ * cw, cursorRow_ * ch, cw, ch});
        cursorDrawn_ = false;
    }
    cursorRow_ = row;
    cursorColumn_ = column;
    cursorLines_ = lines;
    if (on && !cursorDrawn_ && row < kTextRows && column < kTextColumns) {
        drawCursor(cells_, *glyphs_, row, column, lines, image_);
        dirty.push_back({column * cw, row * ch, cw, ch});
        cursorDrawn_ = true;
    }
}

bool WindowFrontend::upload(bool whole, const std::vector<SDL_Rect>& dirty) {
    int w = 0, h = 0;
    if (texture_) SDL_QueryTexture(texture_, nullptr, nullptr, &w, &h);
    if (!texture_ || w != image_.width || h != image_.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, image_.width,
                                     image_.height);
        if (!texture_) return false;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        whole = true;
    }
    const int pitch = image_.width * 4;
    if (whole) return SDL_UpdateTexture(texture_, nullptr, image_.pixels.data(), pitch) == 0;
    for (const auto& rect : dirty)
        SDL_UpdateTexture(texture_, &rect, &image_.pixels[size_t(rect.y) * size_t(image_.width) + size_t(rect.x)], pitch);
    return true;
}

void WindowFrontend::draw() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const PictureRect to = pictureRect(ow, oh);
    const SDL_Rect dest{to.x, to.y, to.w, to.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const Prescale k = prescaleFor(image_.width, image_.height, to);
    const bool exact = k.x * image_.width == to.w && k.y * image_.height == to.h;
    // The graphics modes are shown pixel for pixel without smoothing; text
    // is enlarged by whole pixels and smoothed only for the rest.
    if (shownGraphics_ || exact || !SDL_RenderTargetSupported(renderer_)) {
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    } else {
        const int ew = k.x * image_.width, eh = k.y * image_.height;
        if (!enlarged_ || ew != enlargedWidth_ || eh != enlargedHeight_) {
            if (enlarged_) SDL_DestroyTexture(enlarged_);
            enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, ew, eh);
            if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
            enlargedWidth_ = ew;
            enlargedHeight_ = eh;
        }
        if (enlarged_ && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, enlarged_, nullptr, &dest);
        } else {
            SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
        }
    }
    SDL_RenderPresent(renderer_);
    needsDraw_ = false;
    lastFrame_ = SDL_GetTicks();
}

} // namespace

std::unique_ptr<HostFrontend> makeWindowFrontend() {
    // Signals are the host's to answer (they end the run with the display
    // given back), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr,
                     "muravel: cannot open a window: %s\n"
                     "muravel: is there a display (DISPLAY or WAYLAND_DISPLAY)? Without one, run muravel without "
                     "--window to use the terminal\n",
                     SDL_GetError());
        return nullptr;
    }
    SDL_Rect usable{};
    int width = 0, height = 0;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {};
    initialWindowSize(usable.w, usable.h, width, height);
    SDL_Window* window = SDL_CreateWindow("MURAVEL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "muravel: cannot open a window: %s\nmuravel: run muravel without --window to use the terminal\n",
                     SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    return std::make_unique<WindowFrontend>(window, renderer);
}

} // namespace muravel::host::window
