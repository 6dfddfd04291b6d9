/*
 * Chooses a curses colour for each of the PC's 16 colours and turns text attribute bytes into
 * curses pairs. setup() fills the table according to what the terminal offers, and pairFor() reads
 * it, so setup() has to come first. Palette sequences are only collected here as strings, not
 * sent.
 */
#include "host/terminal/TerminalColours.h"

#include <curses.h>
#include <term.h>

#include <climits>

#include "host/terminal/StringCapability.h"
#include "platform/PixelScreen.h"

namespace muravel::host::terminal {

namespace {
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// Holds for index 16 to 255; a lower one makes i negative and could read before the table. Index
// 208 gives i = 192, so levels 5, 2 and 0: red 255, green 135, blue 0.
uint32_t xterm256Rgb(int index) {
    if (index >= 232) {
        const int v = 8 + 10 * (index - 232);
        return uint32_t(v << 16 | v << 8 | v);
    }
    const int i = index - 16;
    return uint32_t(kCubeLevels[i / 36] << 16 | kCubeLevels[(i / 6) % 6] << 8 | kCubeLevels[i % 6]);
}
} // namespace

int nearestXterm256(uint32_t rgb) {
    const int r = int(rgb >> 16) & 255, g = int(rgb >> 8) & 255, b = int(rgb) & 255;
    int best = 16;
    long bestDistance = LONG_MAX;
    // Entries below 16 are left out because users commonly redefine them, so their RGB is not
    // known.
    for (int index = 16; index < 256; ++index) {
        const uint32_t c = xterm256Rgb(index);
        const long dr = r - int(c >> 16 & 255), dg = g - int(c >> 8 & 255), db = b - int(c & 255);
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
    }
    return best;
}

void TerminalColours::setup() {
    available_ = has_colors();
    palette_.clear();
    paletteReset_.clear();
    if (!available_) return;
    const std::string setColour = stringCapability("initc");
    if (COLORS >= 256 && can_change_color() && !setColour.empty()) {
        // Palette entries 16 to 31 become the PC's colours exactly; the
        // terminal's own palette is put back when the program ends or is
        // suspended.
        for (int i = 0; i < 16; ++i) {
            const uint32_t rgb = platform::kPcPalette[size_t(i)];
            // initc takes components from 0 to 1000, hence the scaling: 170 becomes 666.
            const char* entry = tiparm(setColour.c_str(), 16 + i, int((rgb >> 16 & 255) * 1000 / 255),
                                       int((rgb >> 8 & 255) * 1000 / 255), int((rgb & 255) * 1000 / 255));
            if (entry) palette_ += entry;
            map_[i] = 16 + i;
        }
        paletteReset_ = stringCapability("oc");
    } else if (COLORS >= 256) {
        for (int i = 0; i < 16; ++i) map_[i] = nearestXterm256(platform::kPcPalette[size_t(i)]);
    } else if (COLORS >= 16) {
        for (int i = 0; i < 16; ++i) map_[i] = kPcToAnsi[i];
    } else {
        boldForBright_ = true;
        // Colours 8 to 15 fold onto 0 to 7, and pairFor() adds bold to tell them apart: 12 uses
        // entry 4, ANSI 1, in bold.
        for (int i = 0; i < 16; ++i) map_[i] = kPcToAnsi[i & 7];
    }
}

void TerminalColours::pairFor(uint8_t attribute, int& pair, unsigned& attrs) {
    attrs = 0;
    if (!available_) {
        pair = 0;
        // Without colours, a light background shows reversed.
        if (((attribute >> 4) & 7) >= 1 && (attribute & 0x0F) < 8) attrs = A_REVERSE;
        return;
    }
    // The top bit is dropped, so 0x1E and 0x9E both give foreground 14 on background 1.
    const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    if (boldForBright_ && fg >= 8) attrs = A_BOLD;
    pair = alloc_pair(map_[fg], map_[bg]);
    if (pair < 0) pair = 0;
}

} // namespace muravel::host::terminal
