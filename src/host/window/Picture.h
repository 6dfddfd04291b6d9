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

// The window's first size: 960x720, or the largest 4:3 size that fits the
// desktop's usable area when that is smaller (0 for an unknown desktop).
void initialWindowSize(int desktopWidth, int desktopHeight, int& width, int& height);

} // namespace muravel::host::window
