/*
 * Fits the 4:3 picture into the output, centred, and chooses a first window size that the desktop
 * can hold.
 */
#include "host/window/Picture.h"

#include <algorithm>

namespace muravel::host::window {

PictureRect pictureRect(int outputWidth, int outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) return {};
    int w = outputWidth, h = outputWidth * 3 / 4;
    // Too tall at full width, so the height decides: 1920 x 1080 gives 1440 x 1080 at x 240.
    if (h > outputHeight) {
        h = outputHeight;
        w = outputHeight * 4 / 3;
    }
    return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

void initialWindowSize(int desktopWidth, int desktopHeight, int& width, int& height) {
    width = 960;
    height = 720;
    if (desktopWidth <= 0 || desktopHeight <= 0) return;
    // Leave room for the window's frame and the desktop's panels.
    const PictureRect fit = pictureRect(desktopWidth * 9 / 10, desktopHeight * 9 / 10);
    // A 1024 x 768 desktop gives 921 x 690.
    if (fit.w < width) {
        width = std::max(320, fit.w);
        height = std::max(240, fit.h);
    }
}

} // namespace muravel::host::window
