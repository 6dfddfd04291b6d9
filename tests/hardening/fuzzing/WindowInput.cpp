// The window's input and picture without a display: key presses and typed
// text through its key table, the full-screen keys, and window sizes (the
// full-screen toggle among them) through the picture's placement and the
// scaler. What must hold: no fault; a full-screen key gives the PC nothing;
// typed text gives at most a key per character; the picture is the largest
// 4:3 rectangle in the window, centred, inside it; the scaler fills it from
// the screen's pixels alone (the nearest pixel for graphics, in between two
// neighbours for smoothed text), and the area that shows a part of the
// screen lies in the picture.
//
// Input: events, each a byte choosing its kind, then its bytes: a key press
// (scancode, key code, modifiers), typed text (up to a NUL), a window size
// (two bytes each way), the full-screen toggle (the size of the desktop), or
// a screen mode (which of the PC's picture sizes, smoothed or not).
#include "hardening/fuzzing/FuzzInputs.h"

#ifdef MURAVEL_HAVE_WINDOW
#include <algorithm>
#include <map>
#include <vector>

#include "host/window/KeyTable.h"
#include "host/window/Picture.h"
#include "host/window/PictureScaler.h"
#include "host/window/ScreenImage.h"
#endif

namespace muravel::hardening {

#ifdef MURAVEL_HAVE_WINDOW
namespace {

using namespace host::window;

struct Source {
    int width, height;
    bool smooth;
};
// The PC's pictures: the text screen's 9x16 cells, the graph modes.
constexpr Source kSources[] = {{720, 400, true}, {640, 400, true}, {640, 350, false},
                               {640, 200, false}, {720, 348, false}, {320, 200, false}};

// A screen whose pixels tell where they came from: red and green the
// column and the row, blue set, so a nearest pixel names its source.
const ScreenImage& sourceImage(const Source& source) {
    static std::map<std::pair<int, int>, ScreenImage> made;
    ScreenImage& image = made[{source.width, source.height}];
    if (!image.pixels.empty()) return image;
    image.width = source.width;
    image.height = source.height;
    image.pixels.resize(size_t(source.width) * size_t(source.height));
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            image.at(x, y) = uint32_t(x % 256) << 16 | uint32_t(y % 256) << 8 | 0xFF;
    return image;
}

std::string pictureProblem(int width, int height, const Source& source) {
    const PictureRect rect = pictureRect(width, height);
    const std::string where = "a window of " + std::to_string(width) + "x" + std::to_string(height);
    if (rect.w <= 0 || rect.h <= 0) {
        // Smaller than the window's least size: a window of 4x3 pixels or
        // more shows a picture.
        if (width >= 4 && height >= 3) return where + " shows no picture";
        return {};
    }
    if (rect.x < 0 || rect.y < 0 || rect.x + rect.w > width || rect.y + rect.h > height)
        return where + " puts the picture outside it";
    if (std::abs(rect.w * 3 - rect.h * 4) > 4) return where + ": the picture is not 4:3";
    if (rect.w + 2 < width && rect.h + 2 < height) return where + ": the picture could be larger";
    if (std::abs(2 * rect.x + rect.w - width) > 1 || std::abs(2 * rect.y + rect.h - height) > 1)
        return where + ": the picture is not centred";
    PictureScaler scaler;
    scaler.setUp(source.width, source.height, rect, source.smooth);
    const ScreenImage& image = sourceImage(source);
    // A part of the picture at most 48 pixels each way, where the window's
    // size puts it: the scaler fills any part as it fills the whole.
    const PictureRect area{(width * 13) % rect.w, (height * 11) % rect.h, 48, 48};
    const int areaW = std::min(area.w, rect.w - area.x), areaH = std::min(area.h, rect.h - area.y);
    std::vector<uint32_t> out(size_t(areaW) * size_t(areaH), 0);
    scaler.scale(image, area, out.data(), areaW);
    for (int y = area.y; y < area.y + areaH; ++y)
        for (int x = area.x; x < area.x + areaW; ++x) {
            const uint32_t rgb = out[size_t(y - area.y) * size_t(areaW) + size_t(x - area.x)];
            if ((rgb & 0xFF) != 0xFF) return where + ": a pixel not made of the screen's";
            if (!source.smooth) {
                const int sx = int(rgb >> 16), sy = int(rgb >> 8 & 0xFF);
                // The nearest column and row of the screen, within a pixel.
                const int wantX = int((int64_t(x) * 2 + 1) * source.width / (int64_t(rect.w) * 2)) % 256;
                const int wantY = int((int64_t(y) * 2 + 1) * source.height / (int64_t(rect.h) * 2)) % 256;
                const auto near = [](int a, int b) { return std::min((a - b + 256) % 256, (b - a + 256) % 256) <= 1; };
                if (!near(sx, wantX) || !near(sy, wantY)) return where + ": a pixel far from the nearest one";
            }
        }
    const int cellX = (width * 7) % source.width, cellY = (height * 5) % source.height;
    const PictureRect shown = scaler.areaShowing(cellX, cellY, 9, 16);
    if (shown.w > 0 && (shown.x < 0 || shown.y < 0 || shown.x + shown.w > rect.w + rect.x + 1 ||
                        shown.y + shown.h > rect.h + rect.y + 1))
        return where + ": the area showing a cell lies outside the picture";
    return {};
}

} // namespace
#endif

std::string windowInput(FuzzInput input) {
#ifdef MURAVEL_HAVE_WINDOW
    KeyInput keys;
    const auto& table = keyTable();
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < input.size() ? input[at++] : 0; };
    int width = 960, height = 720;
    int windowedWidth = width, windowedHeight = height;
    bool fullScreen = false;
    Source source = kSources[0];
    int pictures = 0;
    while (at < input.size()) {
        switch (next() % 6) {
        case 0:
        case 1: {
            SDL_Keysym key{};
            const uint8_t pick = next();
            key.scancode = (pick & 0x80) ? SDL_Scancode(next()) : table[pick % table.size()].scancode;
            key.sym = SDL_Keycode(next());
            key.mod = Uint16(next() | next() << 8);
            const auto given = keys.keyDown(key);
            if (togglesFullScreen(key)) {
                if (!given.empty()) return "a full-screen key gave the PC a key";
                fullScreen = !fullScreen;
                if (fullScreen) {
                    windowedWidth = width, windowedHeight = height;
                    width = 1920, height = 1080;
                } else {
                    width = windowedWidth, height = windowedHeight;
                }
            }
            break;
        }
        case 2: {
            std::string text;
            while (at < input.size() && input[at] != 0 && text.size() < 32) text += char(input[at++]);
            if (at < input.size()) ++at;
            const auto given = keys.textInput(text);
            size_t characters = 0;
            for (const char c : text) characters += (uint8_t(c) & 0xC0) != 0x80;
            if (given.size() > characters) return "typed text gave more keys than it has characters";
            for (const auto& key : given)
                if (key.character < 0x20 && key.character != 0) return "typed text gave a control key";
            break;
        }
        case 3:
            width = 1 + (next() | next() << 8) % 2000;
            height = 1 + (next() | next() << 8) % 1500;
            break;
        case 4: {
            const uint8_t pick = next();
            source = kSources[pick % std::size(kSources)];
            source.smooth = (pick & 0x80) ? !source.smooth : source.smooth;
            break;
        }
        default:
            // The picture at the size the window has now; a few per input
            // keep each input cheap.
            if (++pictures > 3) break;
            if (std::string problem = pictureProblem(width, height, source); !problem.empty()) return problem;
        }
    }
    if (pictures == 0) return pictureProblem(width, height, source);
    return {};
#else
    (void)input;
    return {};
#endif
}

} // namespace muravel::hardening
