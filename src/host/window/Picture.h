#pragma once

namespace muravel::host::window {

struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// Where the picture goes in a window's drawable area: the largest 4:3
// rectangle that fits, centred, as the tube of a monitor of the time showed
// every mode (640x400 text, 640x350 and 640x200 graphics alike).
PictureRect pictureRect(int outputWidth, int outputHeight);

// Whole-number enlargement of a `width` x `height` image towards `into`: the
// largest factor per axis that does not overshoot it, at least 1. Text is
// enlarged this far pixel by pixel and only the remainder is smoothed, so
// the glyphs stay sharp and even at any window size.
struct Prescale {
    int x = 1, y = 1;
    friend bool operator==(const Prescale&, const Prescale&) = default;
};
Prescale prescaleFor(int width, int height, PictureRect into);

// The window's first size: 960x720, or the largest 4:3 size that fits the
// desktop's usable area when that is smaller (0 for an unknown desktop).
void initialWindowSize(int desktopWidth, int desktopHeight, int& width, int& height);

} // namespace muravel::host::window
